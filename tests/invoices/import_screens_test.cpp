// The import path on real screens against the SW21 simulator: the invoice
// date, the import with its progress, the error report and its printout.
#include "app/base_screen.h"
#include "app/data_module.h"
#include "invoices/error_list.h"
#include "invoices/import_screen.h"
#include "invoices/invoice_date_screen.h"
#include "invoices/invoice_import.h"
#include "invoices/memory_table.h"
#include "invoices/profile_invoices.h"
#include "platform/atomic_file.h"
#include "platform/widget_dialog_service.h"
#include "settings/app_settings.h"
#include "settings/profile.h"
#include "sw21_sim_process.h"
#include "test_platform.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <memory>

namespace {

} // namespace

// PrintTo sits in Qt's namespace, beside QString, so googletest finds it by argument-dependent
// lookup and prints failing QString values in quotes.
QT_BEGIN_NAMESPACE
// Readable failures.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// Waits ms milliseconds while still handling events, so timers, queued signals and the modal
// reports keep running. Each event slice is capped at 10 ms, and the 5 ms sleep stops the loop
// from spinning.
void wait(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

// sendEvent delivers both events directly and synchronously, so the screen has acted on Return by
// the time this returns, whatever has the focus.
void pressEnter(QWidget *widget)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

// A host with nothing to restore, so screens can be attached without a main window.
class NoHost final : public ScreenHost
{
public:
    void RestoreButtonFonts() override {}
};

// What an error report showed while it was open; it is then closed as the
// user would, with its Close button.
struct ShownReport
{
    // Taken from the report itself, while gridRows comes from its grid, so a mismatch between the
    // two shows.
    int entries = 0;
    int gridRows = 0;
    QStringList headers;
    QStringList cells; // row by row, both columns
    QString title;
    QSize size;
};

// Watches for the error report to come up modally and closes it.
class ReportCloser
{
public:
    // The report is modal and blocks whoever opened it, so only a timer firing inside its loop can
    // see and close it. Polling every 20 ms records it only while it is the active modal widget.
    ReportCloser()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *report = qobject_cast<TfErrorList *>(QApplication::activeModalWidget());
            // Ticks with no report up do nothing.
            if (!report)
                return;
            auto *grid = report->findChild<QTableWidget *>(QStringLiteral("sgErrors"));
            // Each showing is recorded once, because closing it means later ticks no longer find
            // it active.
            ShownReport seen{report->EntryCount(), grid->rowCount(), {}, {}, report->windowTitle(), report->size()};
            for (int c = 0; c < grid->columnCount(); ++c)
                seen.headers.append(grid->horizontalHeaderItem(c)->text());
            for (int r = 0; r < grid->rowCount(); ++r)
                for (int c = 0; c < grid->columnCount(); ++c)
                    seen.cells.append(grid->item(r, c) ? grid->item(r, c)->text() : QString());
            shown.append(seen);
            report->findChild<QPushButton *>(QStringLiteral("bClose"))->click();
        });
        m_timer.start(20);
    }
    QList<ShownReport> shown;

private:
    // A member, so destroying the closer stops the polling.
    QTimer m_timer;
};

// Two days: the first with one valid invoice and two that are not, the
// second with valid invoices only.
QByteArray smallDataset()
{
    // Day one holds three invoices. 700001 is valid. 700002 has a zero amount and a past expiry,
    // which gives two problems. 700003 has a name of its own, but its account's first and last
    // names are blank. Day two has one invoice, with no expiry fields. Accounts match invoices by
    // location and billing customer.
    return R"({"credentials": {"agentName": "Pellucan", "agentPassword": "sim-agent", "masterId": "21001",
                  "companyNo": "1", "userName": "demo", "userPassword": "demo-pass"},
      "invoices": {
        "2026-12-01": [
          {"InvoiceNo": 700001, "LocationID": 11, "AR_BillingCustomerID": 21, "PaymentAmount": "19.95",
           "CustomerName": "Lee, Ann", "CreditCardName": "Ann Lee", "CreditCardNumber": "4111111111111111",
           "CreditCardExpireMonth": 12, "CreditCardExpireYear": 2027},
          {"InvoiceNo": 700002, "LocationID": 12, "AR_BillingCustomerID": 22, "PaymentAmount": "0.00",
           "CustomerName": "Roe, Bo", "CreditCardName": "Bo Roe", "CreditCardNumber": "4111111111111111",
           "CreditCardExpireMonth": 1, "CreditCardExpireYear": 2026},
          {"InvoiceNo": 700003, "LocationID": 13, "AR_BillingCustomerID": 23, "PaymentAmount": "5.00",
           "CustomerName": "Nobody", "CreditCardName": "Nobody", "CreditCardNumber": "4111111111111111",
           "CreditCardExpireMonth": 12, "CreditCardExpireYear": 2027}],
        "2026-12-02": [
          {"InvoiceNo": 700004, "LocationID": 11, "AR_BillingCustomerID": 21, "PaymentAmount": "7.50",
           "CustomerName": "Lee, Ann", "CreditCardName": "12345678", "CreditCardNumber": "011000015"}]},
      "accounts": [
        {"LocationID": 11, "AR_BillingCustomerID": 21, "FirstName": "Ann", "LastName": "Lee", "Address2": "",
         "City": "Salem", "State": "OR"},
        {"LocationID": 12, "AR_BillingCustomerID": 22, "FirstName": "Bo", "LastName": "Roe", "Address2": "",
         "City": "Salem", "State": "OR"},
        {"LocationID": 13, "AR_BillingCustomerID": 23, "FirstName": "", "LastName": "", "Address2": "",
         "City": "Salem", "State": "OR"}]})";
}

class ImportScreens : public ::testing::Test
{
protected:
    // Writes the dataset into the test's temporary directory, starts a simulator on it and makes a
    // new profile current and pointed at it. The report date and the invoice date differ, so a
    // test can tell which one a screen shows.
    void start(const QStringList &simArguments = {})
    {
        const QString dataset = m_dir.filePath(QStringLiteral("small.json"));
        writeFileAtomically(dataset, smallDataset());
        sim = std::make_unique<Sw21SimProcess>(simArguments, dataset);
        dm = std::make_unique<TdmPellucan>();
        profile = dm->Settings().AddProfile(QStringLiteral("Simulated"));
        dm->Settings().SetCurrentProfile(profile);
        sim->pointProfileAt(*profile);
        profile->SetReportDate(QStringLiteral("11/30/2026"));
        profile->SetInvoiceDate(QStringLiteral("12/01/2026"));
    }

    // Attaches the screen to the fixture's host and its back, next and other buttons. Screens
    // enable and disable those buttons, and tests read them. The size is fixed, so every test lays
    // the screen out the same way.
    template <class Screen>
    std::unique_ptr<Screen> make()
    {
        auto screen = std::make_unique<Screen>();
        screen->Attach(&host, &back, &next, &other);
        screen->resize(520, 360);
        return screen;
    }

    // Shows the import screen and waits until its run has ended.
    void runImport(TfImportBilling &screen)
    {
        // Showing the screen is what starts its run. Back and Next are expected to stay disabled
        // meanwhile.
        screen.show();
        EXPECT_FALSE(back.isEnabled());
        EXPECT_FALSE(next.isEnabled());
        const QDeadlineTimer deadline(60000);
        // The run counts as ended only when its timer has stopped, Back is enabled again and no
        // modal dialog is open. The 60-second bound turns a hung run into a failure instead of a
        // blocked test.
        while ((screen.Timer1()->isActive() || !back.isEnabled() || QApplication::activeModalWidget()) &&
               !deadline.hasExpired())
            wait(20);
        ASSERT_FALSE(deadline.hasExpired()) << "the import did not end";
    }

    // Looks a child up by object name. A missing child is recorded as a failure without stopping
    // the test, and the caller gets null.
    template <class T>
    T *child(QWidget *parent, const char *name)
    {
        T *found = parent->findChild<T *>(QLatin1StringView(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    // isVisible is true only while the screen itself is shown as well.
    bool visible(TfImportBilling &screen, const char *name) { return child<QWidget>(&screen, name)->isVisible(); }

    // Built first and destroyed last among the members. Its dialog service records the message
    // boxes that the tests inspect.
    TestPlatform platform;
    QTemporaryDir m_dir;
    std::unique_ptr<Sw21SimProcess> sim;
    std::unique_ptr<TdmPellucan> dm;
    TPelProfile *profile = nullptr;
    NoHost host;
    // These buttons are never shown. Only their enabled state and clicked signal are used.
    QPushButton back, next, other;
};

TEST_F(ImportScreens, DateScreenOffersTheReportDateOrTodayAndEnterActsAsNext)
{
    start();
    auto screen = make<TfGetInvoiceInfo>();
    int nextClicks = 0;
    // Next is wired as the wizard would wire it, counting each click before passing it to the
    // screen.
    QObject::connect(&next, &QPushButton::clicked, [&] {
        ++nextClicks;
        screen->DoNext();
    });
    screen->show();
    auto *field = child<QDateEdit>(screen.get(), "edInvoiceDate");
    auto *label = child<QLabel>(screen.get(), "Label1");
    EXPECT_EQ(label->text(), QStringLiteral("Date of Invoices:"));
    EXPECT_EQ(label->buddy(), field);
    // The report date, not the last invoice date.
    EXPECT_EQ(field->text(), QStringLiteral("11/30/2026"));
    // Focus is only required when the screen's window is active.
    EXPECT_TRUE(field->hasFocus() || !screen->isActiveWindow());

    field->setDate(QDate(2026, 12, 2));
    // Return in the field must click Next exactly once. Next stores the chosen date as the invoice
    // date and leaves the report date alone.
    pressEnter(field);
    EXPECT_EQ(nextClicks, 1);
    EXPECT_EQ(profile->InvoiceDate(), QStringLiteral("12/02/2026"));
    EXPECT_EQ(profile->ReportDate(), QStringLiteral("11/30/2026"));

    // With the report date cleared, showing the screen again falls back to today. The expected
    // value is the day the tests take as today.
    profile->SetReportDate(QString());
    screen->hide();
    screen->show();
    EXPECT_EQ(field->date(), QDate(2026, 12, 13));
}

TEST_F(ImportScreens, ARunWithInvalidInvoicesShowsTheReportOnceAndAgainWithView)
{
    start();
    auto screen = make<TfImportBilling>();
    ReportCloser closer;
    runImport(*screen);

    EXPECT_TRUE(visible(*screen, "pCount"));
    EXPECT_EQ(child<QLabel>(screen.get(), "pCount")->text(), QStringLiteral("Invoices Imported"));
    EXPECT_TRUE(next.isEnabled());
    EXPECT_TRUE(visible(*screen, "pErrors"));
    EXPECT_EQ(child<QLabel>(screen.get(), "lErrors")->text(), QStringLiteral("There were errors in your invoices"));
    EXPECT_EQ(child<QPushButton>(screen.get(), "bView")->text(), QStringLiteral("View Error  Report"));
    auto *bar = child<QProgressBar>(screen.get(), "pbImportBilling");
    // The maximum is the day's invoice count, three. Every invoice steps the bar once, so the bar
    // ends full even though two invoices were rejected.
    EXPECT_EQ(bar->maximum(), 3);
    EXPECT_EQ(bar->value(), 3);
    // The report is not a message box, so no message is recorded.
    EXPECT_TRUE(platform.dialogs->messages.isEmpty());

    ASSERT_EQ(closer.shown.size(), 1);
    // 700002's two problems share one cell, separated by a line break. 700003 has one problem.
    const ShownReport report = closer.shown.first();
    EXPECT_EQ(report.title, QStringLiteral("Export Data Error Report"));
    EXPECT_EQ(report.size, QSize(549, 401));
    EXPECT_EQ(report.headers, (QStringList{QStringLiteral("Invoice #:"), QStringLiteral("Problem(s) with invoice:")}));
    EXPECT_EQ(report.entries, 2);
    EXPECT_EQ(report.cells, (QStringList{QStringLiteral("700002"),
                                         QStringLiteral("Payment amount is: $0.00\nCard has expired"),
                                         QStringLiteral("700003"), QStringLiteral("Customer name is blank")}));
    // The one valid invoice is in the table.
    MemoryTable &table = profile->Invoices().Table();
    // Only 700001 is stored, at row 0.
    EXPECT_EQ(table.rowCount(), 1);
    EXPECT_EQ(table.locate(QStringLiteral("InvoiceNo"), QStringLiteral("700001")), 0);

    // View shows the same report modally again. The click returns only after the closer has shut
    // it, so the count is already two here.
    child<QPushButton>(screen.get(), "bView")->click();
    ASSERT_EQ(closer.shown.size(), 2);
    EXPECT_EQ(closer.shown[1].cells, report.cells);
}

TEST_F(ImportScreens, BackHidesTheErrorsAndComingForwardImportsAgain)
{
    start();
    auto dateScreen = make<TfGetInvoiceInfo>();
    auto screen = make<TfImportBilling>();
    ReportCloser closer;
    runImport(*screen);
    // Kept to check that the second run builds a new report object.
    TfErrorList *first = screen->ErrorList();
    ASSERT_TRUE(first);

    // Back must be accepted and must hide the error panel. isVisibleTo checks the panel relative
    // to the screen, whether or not the screen is shown.
    ASSERT_TRUE(screen->DoBack());
    EXPECT_FALSE(screen->findChild<QWidget *>(QStringLiteral("pErrors"))->isVisibleTo(screen.get()));
    screen->hide();
    dateScreen->show();
    child<QDateEdit>(dateScreen.get(), "edInvoiceDate")->setDate(QDate(2026, 12, 2));
    // The date screen's Next stores the second day as the invoice date, which the next run reads.
    ASSERT_TRUE(dateScreen->DoNext());
    dateScreen->hide();
    runImport(*screen);

    // Only valid invoices on that day: no report, no error panel.
    EXPECT_EQ(closer.shown.size(), 1);
    // Each run builds its own error list, and the second one is empty.
    EXPECT_NE(screen->ErrorList(), first);
    EXPECT_EQ(screen->ErrorList()->EntryCount(), 0);
    EXPECT_FALSE(visible(*screen, "pErrors"));
    EXPECT_TRUE(visible(*screen, "pCount"));
    EXPECT_EQ(profile->Invoices().Table().rowCount(), 2);
    const QList<QByteArray> bodies = sim->requestBodies();
    // Each run sent one invoice query, and one of the two asked for the second day.
    EXPECT_EQ(std::count_if(bodies.begin(), bodies.end(), [](const QByteArray &b) { return b.contains("swAgrCSVQuery"); }), 2);
    EXPECT_TRUE(std::any_of(bodies.begin(), bodies.end(),
                            [](const QByteArray &b) { return b.contains("<InvoiceDate>2026-12-02</InvoiceDate>"); }));
}

TEST_F(ImportScreens, ADayWithoutInvoicesWarnsAndLeavesOnlyBack)
{
    start();
    // A day the dataset lacks, so the query returns no invoices.
    profile->SetInvoiceDate(QStringLiteral("12/03/2026"));
    auto screen = make<TfImportBilling>();
    ReportCloser closer;
    runImport(*screen);

    ASSERT_EQ(platform.dialogs->messages.size(), 1);
    // A warning here, unlike the error icon for an unreadable table file.
    EXPECT_EQ(platform.dialogs->messages[0].icon, MsgIcon::Warning);
    EXPECT_EQ(platform.dialogs->messages[0].text, NoInvoicesText());
    EXPECT_TRUE(back.isEnabled());
    EXPECT_FALSE(next.isEnabled());
    EXPECT_FALSE(visible(*screen, "pCount"));
    EXPECT_FALSE(visible(*screen, "pErrors"));
    EXPECT_TRUE(closer.shown.isEmpty());
}

TEST_F(ImportScreens, ATableThatCannotBeReadStopsTheImportBeforeItStarts)
{
    start();
    // The profile folder may not exist yet, so it is created before the bad file is written.
    QDir().mkpath(profile->Folder());
    writeFileAtomically(profile->Invoices().FilePath(), "not a table file");
    auto screen = make<TfImportBilling>();
    runImport(*screen);

    ASSERT_EQ(platform.dialogs->messages.size(), 1);
    EXPECT_EQ(platform.dialogs->messages[0].icon, MsgIcon::Error);
    EXPECT_TRUE(back.isEnabled());
    EXPECT_FALSE(next.isEnabled());
    EXPECT_FALSE(visible(*screen, "pCount"));
    // No invoice query was sent, so the import stopped before it began.
    for (const QByteArray &body : sim->requestBodies())
        EXPECT_FALSE(body.contains("swAgrCSVQuery"));
    // The unreadable file is left exactly as it was, not overwritten.
    EXPECT_EQ(readWholeFile(profile->Invoices().FilePath()), QByteArray("not a table file"));
}

TEST_F(ImportScreens, ErrorReportTextAndPrintout)
{
    // Its dialog service is the one whose printer answers and captions are checked below.
    TestPlatform localPlatform;
    TfErrorList report;
    EXPECT_EQ(report.EntryCount(), 0);
    // The problems arrive as CRLF-terminated lines. The printout gives each line its own row, with
    // the invoice column blank after the first, while ErrorText joins them with commas.
    report.AddError(QStringLiteral("500105"), QStringLiteral("Payment amount is: $0.00\r\nCard has expired\r\n"));
    EXPECT_EQ(report.EntryCount(), 1);

    const QString dashes(37, u'-'); // as long as the longest line
    EXPECT_EQ(report.PrintLines(), (QStringList{QStringLiteral("Invoice #: | Problem(s) with invoice:"), dashes,
                                                QStringLiteral("500105     | Payment amount is: $0.00"),
                                                QStringLiteral("           | Card has expired"), dashes}));
    // Every line of ErrorText ends in CRLF, and every problem is followed by a comma and a space,
    // the last one included.
    EXPECT_EQ(report.ErrorText(), QStringLiteral("Invoice #:, Problem(s) with invoice:\r\n"
                                                 "500105, Payment amount is: $0.00, Card has expired, \r\n"));

    // A second entry adds a row; markup and format characters stay text.
    report.AddError(QStringLiteral("<b>%1</b>"), QStringLiteral("Customer name is blank\r\n"));
    auto *grid = report.findChild<QTableWidget *>(QStringLiteral("sgErrors"));
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(1, 0)->text(), QStringLiteral("<b>%1</b>"));
    EXPECT_GT(grid->rowHeight(0), grid->rowHeight(1)); // two lines need more room than one
    EXPECT_GE(grid->rowHeight(1), 20);
    // The height of a one-line entry, for comparison with an entry whose single long line wraps.
    const int wrapped = grid->rowHeight(1);
    // Twenty 40-character words with no line break, so a taller row can only come from wrapping.
    report.AddError(QStringLiteral("3"), QString(40, u'x').append(u' ').repeated(20)); // wraps within its line
    EXPECT_GT(grid->rowHeight(2), wrapped);
    // The invoice column is padded to the header's 10 characters plus a space before the bar. The
    // 9-character number therefore gets two spaces, where 500105 gets five.
    EXPECT_EQ(report.PrintLines().value(5), QStringLiteral("<b>%1</b>  | Customer name is blank"));

    // Printed into a PDF through the print dialog, with the page header.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("errors.pdf"));
    // The queued answer sets the output file, as a user picking a PDF in the dialog would.
    // printCaptions records the dialog's title.
    localPlatform.dialogs->printerAnswers.append([&](QPrinter &printer) { printer.setOutputFileName(pdf); });
    report.findChild<QPushButton *>(QStringLiteral("bPrint"))->click();
    ASSERT_EQ(localPlatform.dialogs->printCaptions, QStringList{QStringLiteral("Print Report")});
    QProcess text;
    // Needs pdftotext on the path. Layout mode keeps the columns, so the page text can be searched
    // in order.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains(QStringLiteral("Pellucan - Export Data Error Report"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("12/13/2026"))) << printed.toStdString();
    // The title is printed above the grid's header row.
    EXPECT_LT(printed.indexOf(QStringLiteral("Export Data Error Report")), printed.indexOf(QStringLiteral("Invoice #:")));
    for (const char *words : {"500105", "Payment amount is: $0.00", "Card has expired", "------------------------------------"})
        EXPECT_TRUE(printed.contains(QLatin1StringView(words))) << words;
    // Cancelling the dialog prints nothing.
    QFile::remove(pdf);
    // No answer is queued this time, which counts as cancelling the dialog, so no file appears.
    report.findChild<QPushButton *>(QStringLiteral("bPrint"))->click();
    EXPECT_FALSE(QFile::exists(pdf));
}

} // namespace

// A refusal carries the server's own text into the warning box: it is shown
// as text, whatever it looks like.
TEST(ImportMessages, ServerTextsAreShownAsTheyAre)
{
    // A real widget dialog service, not the test platform's. The timer catches its message box
    // while it is modal, records its text format and text, then accepts it.
    WidgetDialogService dialogs;
    Qt::TextFormat format = Qt::AutoText;
    QString shown;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            format = box->textFormat();
            shown = box->text();
            box->accept();
        }
    });
    watch.start(10);
    // Markup, an entity and a %1 placeholder. Shown as plain text, all of them must come back
    // unchanged.
    const QString text = QStringLiteral("Successware21 API says:\r\n<b>Denied</b> %1 &amp;");
    dialogs.warning(text);
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(shown, text);
}
