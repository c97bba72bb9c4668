/*
 * Drives the Payscape results window, TfPayscapeResults, through the test platform. The fixture
 * stores six gateway answers in the profile's Payscape table and opens the window, finding its
 * controls by object name. It types into the filters with QTest key events, then reads back the
 * grid rows, detail labels, clipboard, exported CSV files and dialog messages. File dialogs are
 * answered from the platform's queued paths. Comparing the serialised table before and after shows
 * that browsing, filtering and exporting write nothing to the stored answers.
 */
#include "payments/payscape_results.h"

#include "invoices/memory_table.h"
#include "invoices/record_stream.h"
#include "invoices/table_model.h"
#include "payments/copy_label.h"
#include "payments/payscape.h"
#include "rfc4180_reader.h"
#include "settings/profile.h"
#include "test_platform.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

// Builds one stored answer. Only response 1 gets an auth code, so the others show that field blank
// in details and exports.
PayscapeResult answer(const char *invoice, const QDateTime &at, int response, int code, const char *text,
                      const char *transaction, qint64 cents, const char *name)
{
    PayscapeResult r;
    r.invoiceNo = QString::fromUtf8(invoice);
    r.timeStamp = at;
    r.response = response;
    r.responseCode = code;
    r.responseText = QString::fromUtf8(text);
    r.authCode = response == 1 ? QStringLiteral("A1B2C3") : QString();
    r.transactionID = QString::fromUtf8(transaction);
    r.avsResponse = QStringLiteral("N");
    r.cvvResponse = QStringLiteral("M");
    r.paymentAmount = Currency::fromCents(cents);
    r.customerName = QString::fromUtf8(name);
    return r;
}

// Turns UTF-8 literals into a QStringList for comparison with grid rows and CSV records.
QStringList L(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *t : texts)
        list << QString::fromUtf8(t);
    return list;
}

QDateTime at(int y, int m, int d, int h, int min, int s)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s));
}

// Today is 2026-12-13: the first answer is older than six months.
struct PastTransactions : ::testing::Test
{
    TestPlatform platform;
    QString folder = platform.root() + QStringLiteral("Profiles/Profile_1/");
    std::unique_ptr<TPelProfile> profile;
    std::unique_ptr<TfPayscapeResults> window;

    PastTransactions()
    {
        QDir().mkpath(folder);
        profile = std::make_unique<TPelProfile>(nullptr, folder + QStringLiteral("profile.ini"));
    }
    // Closes the window before the profile it was given is destroyed.
    ~PastTransactions() override { window.reset(); }

    // Six answers in time order, with response 1 approved, 2 declined and 3 error, as the response
    // filter cases show. SaveTable writes them to disk so that a window opened afterwards reads
    // them.
    void addFixture()
    {
        TPelPayscape &results = profile->Payscape();
        results.AddResult(answer("12", at(2026, 6, 1, 9, 0, 0), 1, 100, "SUCCESS", "1001", 1000, "Old Customer"));
        results.AddResult(answer("112", at(2026, 12, 1, 8, 15, 0), 2, 202, "Insufficient funds", "1002", 4999, "Ann Lee"));
        results.AddResult(answer("1203", at(2026, 12, 1, 23, 59, 59), 1, 100, "SUCCESS", "1003", 123450, "Acme Heating"));
        // The embedded quotes test CSV quote doubling, and the empty transaction ID tests a blank
        // field.
        results.AddResult(answer("21", at(2026, 12, 2, 0, 0, 0), 3, 300, "Duplicate transaction \"REFID:4455\"", "", 500,
                                 "Bob O'Neil"));
        // An empty name and 7 cents, which export as "0.07".
        results.AddResult(answer("A-77", at(2026, 12, 3, 12, 0, 0), 2, 200, "DECLINE", "1004", 7, ""));
        // The comma in the name forces the CSV field into quotes.
        results.AddResult(answer("5123", at(2026, 12, 5, 15, 4, 5), 2, 220, "Invalid card number", "1005", 7500,
                                 "Smith, Jones"));
        results.SaveTable();
    }

    void open()
    {
        window = std::make_unique<TfPayscapeResults>(profile.get());
        window->show();
    }

    template <class T = QWidget>
    T *child(const char *name) const
    {
        // A missing control is reported as a test failure, and null is returned.
        T *w = window->findChild<T *>(QString::fromLatin1(name));
        if (!w)
            ADD_FAILURE() << "no control " << name;
        return w;
    }
    QString label(const char *name) const { return child<QLabel>(name)->text(); }
    QLineEdit *invoiceEdit() const { return child<QLineEdit>("eInvoiceFilter"); }
    QLineEdit *dateEdit() const { return child<QLineEdit>("meDateFilter"); }
    QComboBox *responseList() const { return child<QComboBox>("cbResponseFilter"); }

    // The invoice numbers the grid lists, in its order.
    QStringList listed() const
    {
        QStringList numbers;
        const QAbstractItemModel *model = window->InvoiceGrid()->model();
        for (int row = 0; model && row < model->rowCount(); ++row)
            numbers << model->index(row, 0).data().toString();
        return numbers;
    }
    QString current() const
    {
        const QModelIndex index = window->InvoiceGrid()->currentIndex();
        return index.isValid() ? index.siblingAtColumn(0).data().toString() : QString();
    }

    void typeInvoice(const QString &keys)
    {
        // Select-all followed by Backspace empties the edit through key events, so the filter
        // reacts as it would to typing.
        invoiceEdit()->selectAll();
        QTest::keyClick(invoiceEdit(), Qt::Key_Backspace);
        QTest::keyClicks(invoiceEdit(), keys);
    }
    void typeDate(const QString &keys)
    {
        // The edit is emptied and the cursor put at the start so the typed digits fill the date
        // mask from its first place; the mask supplies the separators.
        dateEdit()->clear();
        dateEdit()->setCursorPosition(0);
        QTest::keyClicks(dateEdit(), keys);
    }

    // Serialises the stored table; equal bytes before and after show the window changed nothing.
    QByteArray tableBytes() const { return RecordStream::write(profile->Payscape().Table()); }

    QString exportTo(const QString &name)
    {
        const QString path = platform.root() + name;
        // The path is queued as the answer of the next file dialog before Export is clicked.
        platform.dialogs->fileAnswers << path;
        child<QPushButton>("sbExport")->click();
        return path;
    }
    static QByteArray fileBytes(const QString &path)
    {
        QFile file(path);
        // A missing or unreadable file yields empty bytes.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(PastTransactions, OpensOnTheNewestAnswerWithItsDetailsAndTheCount)
{
    addFixture();
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Payscape - Results for last six months"));
    // Answers older than six months stay listed until a run purges them.
    EXPECT_EQ(listed(), L({"12", "112", "1203", "21", "A-77", "5123"}));
    // The window opens on the last row, 5123, the newest answer.
    EXPECT_EQ(current(), QStringLiteral("5123"));
    EXPECT_EQ(label("lTotal"), QStringLiteral("Total Records: 6"));

    const QStringList shown = {label("dbtInvoiceNo"),  label("dbtTimeStamp"),     label("dbtCustomerName"),
                               label("dbtPaymentAmount"), label("dbtResponse"),   label("dbtResponseCode"),
                               label("dbtAuthCode"),   label("dbtTransactionID"), label("dbtAVSResponse"),
                               label("dbtCVVResponse"), label("dbtResponseText")};
    // With the default regional settings the time reads month/day/year in 12-hour form and the
    // amount carries $ and two decimals; a declined answer has a blank auth code.
    EXPECT_EQ(shown, L({"5123", "12/05/2026 3:04:05 PM", "Smith, Jones", "$75.00", "2", "220", "", "1005",
                                  "N", "M", "Invalid card number"}));

    // The grid lists number and time only, titled as the user reads them.
    const QTableView *grid = window->InvoiceGrid();
    QStringList visible;
    for (int col = 0; col < grid->model()->columnCount(); ++col)
        if (!grid->isColumnHidden(col))
            visible << grid->model()->headerData(col, Qt::Horizontal).toString();
    EXPECT_EQ(visible, L({"Invoice #", "TimeStamp"}));

    // Selecting another answer shows its details.
    window->InvoiceGrid()->setCurrentIndex(grid->model()->index(1, 0));
    EXPECT_EQ(label("dbtInvoiceNo"), QStringLiteral("112"));
    EXPECT_EQ(label("dbtAuthCode"), QString());
    EXPECT_EQ(label("dbtPaymentAmount"), QStringLiteral("$49.99"));

    window.reset();
    // Purging drops only "12", the answer from more than six months earlier.
    profile->Payscape().PurgeOldResults();
    open();
    EXPECT_EQ(listed(), L({"112", "1203", "21", "A-77", "5123"}));
}

TEST_F(PastTransactions, FiltersByInvoiceNumberDayAndResponse)
{
    addFixture();
    open();
    const QByteArray before = tableBytes();
    struct Case
    {
        const char *invoice;
        const char *date;
        const char *response;
        const char *shown; // invoice numbers, blank-separated
    };
    // Digits typed into the date are month, day and year. "012" acts like "12" and "0" lists
    // everything, as an empty filter does. A half-typed or impossible date turns the date filter
    // off, and all three filters must match together.
    const Case cases[] = {
        {"12", "", "All", "12 112 1203 5123"}, // not 21; a number that is not whole never matches
        {"012", "", "All", "12 112 1203 5123"},
        {"0", "", "All", "12 112 1203 21 A-77 5123"},
        {"", "", "All", "12 112 1203 21 A-77 5123"},
        {"5123", "", "All", "5123"},
        {"", "120126", "All", "112 1203"}, // the whole day, whatever the time
        {"", "120226", "All", "21"},
        {"", "120", "All", "12 112 1203 21 A-77 5123"},   // half typed: off
        {"", "12015", "All", "12 112 1203 21 A-77 5123"}, // year half typed: off
        {"", "133226", "All", "12 112 1203 21 A-77 5123"}, // no such day: off
        {"", "120126", "Declined", "112"},
        {"", "", "Declined", "112 A-77 5123"},
        {"", "", "Approved", "12 1203"},
        {"", "", "Error", "21"},
        {"12", "120526", "Declined", "5123"},
        {"21", "120126", "All", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.invoice) + " / " + c.date + " / " + c.response);
        typeInvoice(QString::fromLatin1(c.invoice));
        typeDate(QString::fromLatin1(c.date));
        responseList()->setCurrentText(QString::fromLatin1(c.response));
        const QStringList shown = QString::fromLatin1(c.shown).split(u' ', Qt::SkipEmptyParts);
        EXPECT_EQ(listed(), shown);
        EXPECT_EQ(label("lTotal"), QStringLiteral("Total Records: %1").arg(shown.size()));
        // A filter change goes to the first answer shown.
        EXPECT_EQ(current(), shown.value(0));
        EXPECT_EQ(label("dbtInvoiceNo"), shown.value(0));
    }
    // After the loop the edit shows the last date with the mask's separators, and the window
    // reports it and the last invoice filter, "21".
    EXPECT_EQ(dateEdit()->displayText(), QStringLiteral("12/01/26"));
    EXPECT_EQ(window->DateFilter(), QStringLiteral("12/01/26"));
    EXPECT_EQ(window->InvoiceFilter(), QStringLiteral("21"));
    EXPECT_EQ(tableBytes(), before);
}

TEST_F(PastTransactions, DateFilterFollowsTheSystemsDateOrderAndSeparator)
{
    // German settings put the day first with '.' separators and write times in 24-hour form.
    platform.useRegional(FixedRegionalSettings::german());
    addFixture();
    open();
    typeDate(QStringLiteral("011226"));
    EXPECT_EQ(dateEdit()->displayText(), QStringLiteral("01.12.26"));
    EXPECT_EQ(listed(), L({"112", "1203"}));
    EXPECT_EQ(label("dbtTimeStamp"), QStringLiteral("01.12.2026 08:15:00"));
}

TEST_F(PastTransactions, AClickOrTheKeyboardCopiesADetailAsShown)
{
    addFixture();
    open();
    for (const char *name : {"dbtTimeStamp", "dbtPaymentAmount", "dbtCustomerName"}) {
        QApplication::clipboard()->clear();
        // A click copies the label's text as displayed, with currency sign and formatting.
        QTest::mouseClick(child<CopyLabel>(name), Qt::LeftButton);
        EXPECT_EQ(QApplication::clipboard()->text(), label(name)) << name;
    }
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Smith, Jones"));

    CopyLabel *text = child<CopyLabel>("dbtResponseText");
    EXPECT_EQ(text->toolTip(), QStringLiteral("Click to Copy"));
    // Ctrl+C on the label copies as well.
    QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Invalid card number"));
}

TEST_F(PastTransactions, ExportsTheShownAnswersAsCsvThatAStrictReaderReads)
{
    addFixture();
    open();
    const QByteArray before = tableBytes();
    // Selects 1203 before exporting, so a moved selection would show.
    window->InvoiceGrid()->setCurrentIndex(window->InvoiceGrid()->model()->index(2, 0));

    const QString all = exportTo(QStringLiteral("all.csv"));
    EXPECT_EQ(platform.dialogs->messages.size(), 0) << platform.dialogs->texts().join(u'\n').toStdString();
    const QByteArray bytes = fileBytes(all);
    const auto records = readRfc4180(bytes);
    ASSERT_TRUE(records.has_value()) << bytes.toStdString();
    // One header record plus one record per stored answer.
    ASSERT_EQ(records->size(), 7);
    EXPECT_EQ(records->at(0), L({"InvoiceNo", "TimeStamp", "Response", "ResponseCode", "ResponseText",
                                           "Authcode", "TransactionID", "AVSResponse", "CVVResponse",
                                           "PaymentAmount", "CustomerName"}));
    EXPECT_EQ(records->at(1), L({"12", "06/01/2026 9:00:00 AM", "1", "100", "SUCCESS", "A1B2C3", "1001", "N",
                                           "M", "10.00", "Old Customer"}));
    EXPECT_EQ(records->at(3), L({"1203", "12/01/2026 11:59:59 PM", "1", "100", "SUCCESS", "A1B2C3", "1003",
                                           "N", "M", "1234.50", "Acme Heating"}));
    EXPECT_EQ(records->at(4), L({"21", "12/02/2026 12:00:00 AM", "3", "300",
                                           "Duplicate transaction \"REFID:4455\"", "", "", "N", "M", "5.00",
                                           "Bob O'Neil"}));
    // 7 cents exports as "0.07": amounts carry no currency sign.
    EXPECT_EQ(records->at(5).value(9), QStringLiteral("0.07"));
    // Quotes only where the rule asks for them; every line ends in CR LF.
    EXPECT_TRUE(bytes.startsWith("InvoiceNo,TimeStamp,Response,ResponseCode,ResponseText,Authcode,"
                                 "TransactionID,AVSResponse,CVVResponse,PaymentAmount,CustomerName\r\n"));
    // Fields with blanks, commas or quotes are quoted and inner quotes doubled; plain numbers and
    // words are not.
    EXPECT_TRUE(bytes.contains("\r\n12,\"06/01/2026 9:00:00 AM\",1,100,SUCCESS,A1B2C3,1001,N,M,10.00,"
                               "\"Old Customer\"\r\n"));
    EXPECT_TRUE(bytes.contains(",\"Duplicate transaction \"\"REFID:4455\"\"\",,,"));
    EXPECT_TRUE(bytes.contains(",\"Invalid card number\",,1005,N,M,75.00,\"Smith, Jones\"\r\n"));
    // Equal counts of CR LF and LF mean every line ending, the last one included, is CR LF.
    EXPECT_EQ(bytes.count("\r\n"), 7);
    EXPECT_EQ(bytes.count("\n"), 7);

    // Only what the filters show; the selection stays where it was.
    responseList()->setCurrentText(QStringLiteral("Declined"));
    window->InvoiceGrid()->setCurrentIndex(window->InvoiceGrid()->model()->index(1, 0));
    const auto declined = readRfc4180(fileBytes(exportTo(QStringLiteral("declined.csv"))));
    ASSERT_TRUE(declined.has_value());
    QStringList numbers;
    for (qsizetype i = 1; i < declined->size(); ++i)
        numbers << declined->at(i).value(0);
    EXPECT_EQ(numbers, L({"112", "A-77", "5123"}));
    EXPECT_EQ(current(), QStringLiteral("A-77"));
    // One file dialog per export.
    EXPECT_EQ(platform.dialogs->fileCaptions.size(), 2);
    EXPECT_EQ(tableBytes(), before);
}

TEST_F(PastTransactions, ExportWritesDatesAndAmountsTheSystemsWay)
{
    platform.useRegional(FixedRegionalSettings::german());
    addFixture();
    open();
    const QByteArray bytes = fileBytes(exportTo(QStringLiteral("de.csv")));
    // German amounts use a decimal comma, so they are quoted like any field containing a comma.
    EXPECT_TRUE(bytes.contains("\r\n112,\"01.12.2026 08:15:00\",2,202,\"Insufficient funds\",,1002,N,M,\"49,99\","
                               "\"Ann Lee\"\r\n"))
        << bytes.toStdString();
    EXPECT_TRUE(bytes.contains(",\"1234,50\","));
}

TEST_F(PastTransactions, AnExportThatCannotBeWrittenSaysWhyAndWritesNothing)
{
    addFixture();
    open();
    // A file named like the export's folder makes the chosen path impossible to write.
    QFile blocker(platform.root() + QStringLiteral("not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString path = exportTo(QStringLiteral("not-a-folder/PayscapeResults.csv"));
    ASSERT_EQ(platform.dialogs->messages.size(), 1);
    EXPECT_EQ(platform.dialogs->messages[0].icon, MsgIcon::Error);
    EXPECT_TRUE(platform.dialogs->messages[0].text.contains(QStringLiteral("Not a directory")))
        << platform.dialogs->messages[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(path));

    // Cancelling the dialog writes nothing and says nothing.
    platform.dialogs->clear();
    // With no path queued, the dialog gives nothing back and the export acts as cancelled.
    child<QPushButton>("sbExport")->click();
    EXPECT_EQ(platform.dialogs->fileCaptions.size(), 1);
    EXPECT_TRUE(platform.dialogs->messages.isEmpty());
}

TEST_F(PastTransactions, AResultsFileThatCannotBeReadGivesAnEmptyWindowAndItsError)
{
    QFile file(folder + QStringLiteral("Payscape.Log"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 64 'x' bytes cannot be read as a results table.
    file.write(QByteArray(64, 'x'));
    file.close();
    open();
    ASSERT_EQ(platform.dialogs->messages.size(), 1);
    EXPECT_EQ(platform.dialogs->messages[0].icon, MsgIcon::Error);
    EXPECT_TRUE(platform.dialogs->messages[0].text.contains(QStringLiteral("Payscape.Log")))
        << platform.dialogs->messages[0].text.toStdString();
    EXPECT_EQ(label("lTotal"), QStringLiteral("Total Records: 0"));
    EXPECT_EQ(listed(), QStringList());
    // Export is disabled with nothing loaded, and typing into the filters still selects nothing.
    EXPECT_FALSE(child<QPushButton>("sbExport")->isEnabled());
    typeInvoice(QStringLiteral("12"));
    typeDate(QStringLiteral("120126"));
    EXPECT_EQ(label("dbtInvoiceNo"), QString());
    child<QPushButton>("sbClose")->click();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(PastTransactions, NoAnswersYetShowsAnEmptyList)
{
    open();
    EXPECT_EQ(listed(), QStringList());
    EXPECT_EQ(label("lTotal"), QStringLiteral("Total Records: 0"));
    const auto records = readRfc4180(fileBytes(exportTo(QStringLiteral("empty.csv"))));
    ASSERT_TRUE(records.has_value());
    // An export of no answers holds only the header record.
    EXPECT_EQ(records->size(), 1);
}

} // namespace
