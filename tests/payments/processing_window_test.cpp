// The processing window over real HTTPS to the gateway simulator: the
// run's status, entries, marks, questions, Cancel and the close box.
#include "invoices/error_list.h"
#include "payments/charge_journal.h"
#include "payments/gateway_client.h"
#include "payments/transact_request.h"
#include "invoices/table_model.h"
#include "payments/data_export_payscape.h"
#include "payments/processing_run.h"
#include "processing_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>

// Google Test finds PrintTo by argument-dependent lookup, so it has to sit in QString's namespace;
// failed QString comparisons then print the quoted text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// Dialog texts are compared exactly, CR LF pairs included; in test mode the question gets a
// further paragraph appended (see APaidInvoiceIsSkipped).
const QString kConfirm = QStringLiteral("Process Invoices?\r\n\r\nInvoices marked PAID ( X ) will be skipped.");
// questions() counts how often this text was asked, so it has to match the shown question
// character for character.
const QString kTenErrors = QStringLiteral(
    "Cancel Processing Invoices?\r\n\r\n10 errors have occured would you like to cancel processing the invoices?");

// Each test adds invoices, starts the gateway simulator, then calls open() and process();
// platform, profile, sim and the invoice helpers come from ProcessingFixture.
struct ProcessingWindow : ::testing::Test, ProcessingFixture
{
    // Replaced on each open(), which destroys the previous window; tests call open() again to pick
    // up changed settings or to start a case afresh.
    std::unique_ptr<TfDataExportPayscape> window;
    // Counts the error reports that reportCloser found modal and closed; tests expect 0 when a run
    // has no entries and 1 after a run with entries.
    int reportsShown = 0;
    QTimer reportCloser;
    // Called on every turn of the event loop while the run waits.
    std::function<void()> whileRunning;
    // Its timeout runs whileRunning, so a test can watch or act on the window in the middle of a
    // run; this works only while the run lets the event loop turn.
    QTimer watcher;

    // Both timers start in the constructor and run for the whole test, so they also fire inside
    // the nested event loops of the run and its modal report.
    ProcessingWindow()
    {
        // The error report is shown modally at the end of a run: closed at
        // once, as the user would with Close.
        reportCloser.setInterval(10);
        QObject::connect(&reportCloser, &QTimer::timeout, [this] {
            // qobject_cast yields null for any other modal widget, so only the error report is
            // closed; a report that is never closed would block the run's end.
            if (auto *report = qobject_cast<TfErrorList *>(QApplication::activeModalWidget())) {
                ++reportsShown;
                report->bCloseClick();
            }
        });
        reportCloser.start();
        watcher.setInterval(1);
        QObject::connect(&watcher, &QTimer::timeout, [this] {
            // An empty function means no hook; tests set it back to nullptr (as in
            // ADeclineIsMarkedAndTriedAgainNextRun) before a run that needs none.
            if (whileRunning)
                whileRunning();
        });
        watcher.start();
    }

    void open()
    {
        window = std::make_unique<TfDataExportPayscape>();
        // The date picks which invoices are in the view and appears in the window title; an
        // invoice dated on another day is left out.
        window->OpenInvoices(profile.get(), QStringLiteral("12/01/2026"));
        window->show();
        // Lets the showing, and any work queued when the window opens, finish before the test
        // looks at it.
        QApplication::processEvents();
    }

    // Process Invoices, Yes, then the given answers to further questions.
    void process(QList<MsgResult> answers = {})
    {
        // Clearing first means texts() and messages hold only this run's dialogs; answers are used
        // in order, so Yes answers the confirmation and the rest answer later questions.
        platform.dialogs->clear();
        platform.dialogs->answers = QList<MsgResult>{MsgResult::Yes} + answers;
        // Returns only when the run is over, so tests check results right after it; whileRunning
        // is the only way to act during the run.
        window->sbProcessClick();
    }

    // status() is the line the run rewrites for each invoice; statusShown() tells whether the
    // lStatus label is visible.
    QString status() const { return window->findChild<QLabel *>(QStringLiteral("lCurrentStatus"))->text(); }
    bool statusShown() const { return window->findChild<QLabel *>(QStringLiteral("lStatus"))->isVisible(); }

    // The entries of the last run's report: invoice number and problems.
    QList<QPair<QString, QString>> entries() const
    {
        QList<QPair<QString, QString>> out;
        // Null before any run, in which case no entries are returned.
        const TfErrorList *report = window->ErrorList();
        if (!report)
            return out;
        const auto *grid = report->findChild<QTableWidget *>(QStringLiteral("sgErrors"));
        // Goes by EntryCount rather than the grid's row count; the problem text is read from
        // column 1's UserRole data, not from its displayed text.
        for (int row = 0; row < report->EntryCount(); ++row)
            out.append({grid->item(row, 0)->text(), grid->item(row, 1)->data(Qt::UserRole).toString()});
        return out;
    }
    QString entryOf(int i) const
    {
        // Returns the first entry for invoice i, or an empty string when it is not listed.
        for (const auto &[no, text] : entries()) {
            if (no == invoiceNo(i))
                return text;
        }
        return {};
    }

    // What the grid shows in the Paid column, row by row.
    QStringList paidColumn() const
    {
        QStringList marks;
        const TableModel *model = window->MemTable();
        // The Paid column is the model's Finalized field; its text is "X", "Err" or empty in these
        // tests.
        const int column = model->table()->field(QStringLiteral("Finalized"));
        for (int row = 0; row < model->rowCount(); ++row)
            marks << model->data(model->index(row, column)).toString();
        return marks;
    }

    // Counts over every dialog text since the last process(), not only the last one.
    int questions(const QString &text) const { return int(platform.dialogs->texts().count(text)); }
};

} // namespace

TEST_F(ProcessingWindow, AnEmptyViewIsDoneAtOnce)
{
    // Dated on another day, so it is not in the 12/01/2026 view, and the grid is empty.
    addInvoice(1, 0, QDate(2026, 11, 1)); // another day
    startGateway();
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Process invoices with Payscape (12/01/2026)"));
    EXPECT_EQ(window->InvoiceGrid()->model()->rowCount(), 0);
    process();
    // An empty view still asks the confirmation and says Done, but sends nothing and shows no
    // report.
    EXPECT_EQ(platform.dialogs->texts(), (QStringList{kConfirm, QStringLiteral("Done")}));
    EXPECT_EQ(window->ErrorList()->EntryCount(), 0);
    EXPECT_EQ(reportsShown, 0);
    // The report button stays hidden when the run has no entries.
    EXPECT_FALSE(window->findChild<QPushButton *>(QStringLiteral("bViewErrorReport"))->isVisible());
    EXPECT_TRUE(sim->requests().isEmpty());
}

// A paid invoice alone in the view: skipped with the status text, or in
// test mode (where paid means nothing) listed as an unknown vault status.
TEST_F(ProcessingWindow, APaidInvoiceIsSkipped)
{
    // Ends with finalized(1) equal to 1, the state shown as paid.
    addInvoice(1, 1);
    startGateway();
    open();
    process();
    EXPECT_EQ(status(), QStringLiteral("(1/1) Skipping PAID Invoice: 5001"));
    // The status text is kept after the run, but its label is hidden.
    EXPECT_FALSE(statusShown());
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_TRUE(sim->requests().isEmpty());

    // open() is called again so that the title and the confirmation text pick up test mode.
    profile->Payscape().SetTestMode(true);
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Process invoices with Payscape (12/01/2026) - TEST MODE"));
    process();
    EXPECT_EQ(platform.dialogs->texts().value(0),
              kConfirm + QStringLiteral("\r\n\r\nTest Mode is on.\r\n\r\nNo transactions will be finalized."));
    EXPECT_EQ(entries(), (QList<QPair<QString, QString>>{
                             {invoiceNo(1), QStringLiteral("Skipped: Unknown Customer Vault status.\r\nVault ID: "
                                                           "AR_1001\r\nCustomer Name: Ann Lee 1\r\nAmount: 11.00")}}));
    // Only the test-mode run has an entry, so the report is shown once over both runs.
    EXPECT_EQ(reportsShown, 1);
    EXPECT_TRUE(sim->requests().isEmpty());
    // The paid state is left as it was, since nothing is finalized in test mode.
    EXPECT_EQ(finalized(1), 1);
}

TEST_F(ProcessingWindow, AnApprovalInTestModeIsRecordedButNotFinalized)
{
    addInvoice(1);
    startGateway();
    profile->Payscape().SetTestMode(true);
    open();
    process();
    ASSERT_EQ(results().rowCount(), 1);
    EXPECT_EQ(results().integer(0, results().field(QStringLiteral("Response"))), 1);
    EXPECT_EQ(results().integer(0, results().field(QStringLiteral("ResponseCode"))), 100);
    EXPECT_EQ(paidColumn(), QStringList{QStringLiteral("Err")});
    // The approval is stored with Response 1 and code 100, yet the invoice gets the Err mark
    // (finalized value 2) rather than X.
    EXPECT_EQ(finalized(1), 2);
    EXPECT_EQ(entryOf(1), QStringLiteral("100 - Transaction was Approved\r\nReason: SUCCESS\r\nVault ID: AR_1001\r\n"
                                         "Customer Name: Ann Lee 1\r\nAmount: 11.00"));
    // The sale sent in test mode carries the username demo.
    EXPECT_EQ(sim->requests().last().field(QStringLiteral("username")), QStringLiteral("demo"));
    EXPECT_TRUE(window->findChild<QLabel *>(QStringLiteral("lRunSummary"))->text().endsWith(QStringLiteral("(Test Mode)")));
}

// A decline is recorded, marked "Err" and listed; the grid follows the run;
// the next run tries the invoice again.
TEST_F(ProcessingWindow, ADeclineIsMarkedAndTriedAgainNextRun)
{
    addInvoices(3);
    // Invoice 2's vault (AR_1002) is declined with 202; invoices 1 and 3 are approved.
    startGateway({QStringLiteral("--outcome"), QStringLiteral("AR_1002=202:Insufficient funds")});
    open();
    QStringList marksAtThirdInvoice;
    // Takes one snapshot when invoice 3 starts: 1 and 2 are already marked and 3 is not, so the
    // grid is updated invoice by invoice, not at the end.
    whileRunning = [&] {
        if (status().startsWith(QLatin1String("(3/3)")) && marksAtThirdInvoice.isEmpty())
            marksAtThirdInvoice = paidColumn();
    };
    process();
    EXPECT_EQ(marksAtThirdInvoice, (QStringList{QStringLiteral("X"), QStringLiteral("Err"), QString()}));
    EXPECT_EQ(paidColumn(), (QStringList{QStringLiteral("X"), QStringLiteral("Err"), QStringLiteral("X")}));
    ASSERT_EQ(entries().size(), 1);
    EXPECT_TRUE(entryOf(2).startsWith(QStringLiteral("202 - Insufficient Funds\r\nReason: Insufficient funds\r\n")))
        << entryOf(2).toStdString();
    EXPECT_EQ(reportsShown, 1);
    EXPECT_TRUE(window->findChild<QPushButton *>(QStringLiteral("bViewErrorReport"))->isVisible());
    // Invoice amounts here are 11.00, 12.00 and 13.00: approved 1 and 3 give 11+13 = 24.00, and
    // the declined 2 gives 12.00.
    EXPECT_EQ(window->findChild<QLabel *>(QStringLiteral("lRunSummary"))->text(),
              QStringLiteral("Approved: 2 ($24.00)   Declined: 1 ($12.00)   Errors: 0 ($0.00)   Skipped: 0 ($0.00)"));
    const QString log = logText();
    const qsizetype problems = log.indexOf(QStringLiteral("Problem Invoices:\r\nInvoice #:, Problem(s) with invoice:"));
    const qsizetype summary = log.indexOf(QStringLiteral(
        "Run Summary: Approved 2 (24.00), Declined 1 (12.00), Errors 0 (0.00), Skipped 0 (0.00), Test Mode: False"));
    // The problem list has to come before the run summary in the log.
    EXPECT_GE(problems, 0);
    EXPECT_GT(summary, problems);
    EXPECT_TRUE(log.contains(QStringLiteral("Invoice: 5002, Reponse: 2, TransID: ")));

    // Second run with no hook; sales() gathers the sales from both runs, so only 5002 (Err) is
    // sent again, and the X invoices are skipped.
    whileRunning = nullptr;
    process();
    EXPECT_EQ(sales(), (QStringList{invoiceNo(1), invoiceNo(2), invoiceNo(3), invoiceNo(2)}));
    EXPECT_EQ(status(), QStringLiteral("Logging problem invoices"));
}

// Twenty-one invoices whose vault lookup fails: the question comes after
// ten errors; No starts the count again, No to All silences it, Yes stops.
TEST_F(ProcessingWindow, TenErrorsAskWhetherToCancel)
{
    addInvoices(21);
    // Every vault query gets a server error, so each of the 21 invoices counts as an error and
    // none reaches a sale.
    startGateway({QStringLiteral("--server-error-for"), QStringLiteral("query")});
    // Each case gives the answer used for the ten-errors question, how often that question is
    // expected and how many entries remain.
    const struct
    {
        MsgResult answer;
        int questions;
        int entries;
    } cases[] = {
        {MsgResult::No, 2, 21},
        {MsgResult::NoToAll, 1, 21},
        {MsgResult::Yes, 1, 10},
    };
    for (const auto &c : cases) {
        open();
        // The answer is supplied twice because No leads to a second question.
        process({c.answer, c.answer});
        EXPECT_EQ(questions(kTenErrors), c.questions) << int(c.answer);
        EXPECT_EQ(window->ErrorList()->EntryCount(), c.entries) << int(c.answer);
        // Done is said even when the run was cancelled.
        EXPECT_EQ(platform.dialogs->messages.last().text, QStringLiteral("Done"));
    }
    EXPECT_TRUE(sales().isEmpty());
}

TEST_F(ProcessingWindow, CancelDuringTheThirdOfTenInvoices)
{
    addInvoices(10);
    // Each gateway answer takes at least 60 ms, so the hook sees invoice 3 in progress; invoice 2
    // is declined.
    startGateway({QStringLiteral("--slow-ms"), QStringLiteral("60"), QStringLiteral("--outcome"),
                  QStringLiteral("AR_1002=202")});
    open();
    whileRunning = [&] {
        // The Running() check makes the click happen once; the third invoice still completes
        // (charged and marked X), and invoices 4 to 10 are not touched.
        if (status() == QLatin1String("(3/10) Processing Invoice: 5003") && window->Running())
            window->findChild<QPushButton *>(QStringLiteral("sbCancel"))->click();
    };
    process();
    EXPECT_FALSE(window->Running());
    EXPECT_EQ(sales(), (QStringList{invoiceNo(1), invoiceNo(2), invoiceNo(3)}));
    EXPECT_EQ(paidColumn().mid(0, 4),
              (QStringList{QStringLiteral("X"), QStringLiteral("Err"), QStringLiteral("X"), QString()}));
    EXPECT_EQ(platform.dialogs->texts().last(), QStringLiteral("Done"));
    // After a cancel, the decline is still listed, the report shown and the log written.
    EXPECT_EQ(window->ErrorList()->EntryCount(), 1);
    EXPECT_EQ(reportsShown, 1);
    EXPECT_TRUE(logText().contains(QStringLiteral("Problem Invoices:")));
    // Process is visible again and Cancel hidden once the run has stopped.
    EXPECT_TRUE(window->findChild<QPushButton *>(QStringLiteral("sbProcess"))->isVisible());
    EXPECT_FALSE(window->findChild<QPushButton *>(QStringLiteral("sbCancel"))->isVisible());
}

TEST_F(ProcessingWindow, AVaultErrorConcernsItsCustomerOnly)
{
    addInvoices(3);
    // Only AR_1002's vault lookup fails; the other customers are charged as usual.
    startGateway({QStringLiteral("--vault-error-for"), QStringLiteral("AR_1002")});
    open();
    process();
    EXPECT_EQ(entries(),
              (QList<QPair<QString, QString>>{
                  {invoiceNo(2), QStringLiteral("Customer Vault Error: \r\nResponse: Customer vault temporarily "
                                                "unavailable\r\nVault ID: AR_1002\r\nCustomer Name: Ann Lee 2\r\n"
                                                "Amount: $12.00")}}));
    EXPECT_EQ(sales(), (QStringList{invoiceNo(1), invoiceNo(3)}));
    // An invoice with a vault error is neither charged nor marked.
    EXPECT_EQ(paidColumn(), (QStringList{QStringLiteral("X"), QString(), QStringLiteral("X")}));
}

// The close box during a run does not stop it: the window closes after.
TEST_F(ProcessingWindow, TheCloseBoxWaitsForTheEndOfTheRun)
{
    addInvoices(3);
    // The 30 ms delay keeps the first invoice in progress long enough for the hook to close the
    // window.
    startGateway({QStringLiteral("--slow-ms"), QStringLiteral("30")});
    open();
    bool stillOpen = false;
    whileRunning = [&] {
        // stillOpen records that, right after close(), the window is still visible and running;
        // all three invoices are charged and only then does the window close.
        if (status().startsWith(QLatin1String("(1/3) Processing")) && !stillOpen) {
            window->close();
            stillOpen = window->isVisible() && window->Running();
        }
    };
    process();
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(sales().size(), 3);
    EXPECT_EQ(platform.dialogs->texts().last(), QStringLiteral("Done"));
}

// Charges an earlier run left open are settled when the window opens: a
// journaled approval marks its invoice; a charge nobody can tell about is
// listed, held back, and charged again only after the user clears it.
TEST_F(ProcessingWindow, ChargesLeftOpenAreSettledWhenTheWindowOpens)
{
    addInvoices(3);
    startGateway();
    {
        TPelChargeJournal journal(journalPath());
        ChargeIntent intent;
        intent.invoiceNo = intent.orderId = invoiceNo(1);
        intent.amount = QStringLiteral("11.00");
        intent.vaultId = vaultId(1);
        intent.time = platform.clock->now();
        const quint64 first = journal.BeginCharge(intent);
        TransactRequest sale;
        sale.Set(QStringLiteral("username"), QStringLiteral("pellucan-demo"));
        sale.Set(QStringLiteral("password"), QStringLiteral("gw-demo-pass"));
        sale.Set(QStringLiteral("amount"), intent.amount);
        sale.Set(QStringLiteral("type"), QStringLiteral("sale"));
        sale.Set(QStringLiteral("customer_vault_id"), intent.vaultId);
        sale.Set(QStringLiteral("orderid"), intent.orderId);
        // Invoice 1's sale really reaches the simulator and its answer is journaled, so sales()
        // lists it first although no run charges it again.
        journal.RecordAnswer(first, TPelGatewayClient(profile->Payscape()).PostToGateway(sale), intent.time);
        intent.invoiceNo = intent.orderId = invoiceNo(2); // never sent
        // Invoice 2's charge is begun but never answered, which leaves its outcome unknown.
        journal.BeginCharge(intent);
    }
    open();
    QApplication::processEvents();
    EXPECT_EQ(paidColumn(), (QStringList{QStringLiteral("X"), QString(), QString()}));
    // The one message at opening is a warning about the unknown charge.
    ASSERT_EQ(platform.dialogs->messages.size(), 1);
    EXPECT_EQ(platform.dialogs->messages[0].icon, MsgIcon::Warning);
    ASSERT_EQ(entries().size(), 1);
    EXPECT_TRUE(entryOf(2).startsWith(QStringLiteral(
        "Charge outcome unknown: check the gateway's transactions for order 5002 before charging it again.")));
    auto *clear = window->findChild<QPushButton *>(QStringLiteral("bClearUnknownCharges"));
    EXPECT_TRUE(clear->isVisible());

    process();
    // The run skips 5001, already marked X, and holds back 5002, so only 5003 is charged.
    EXPECT_EQ(sales(), (QStringList{invoiceNo(1), invoiceNo(3)})) << "5002 held back";
    ASSERT_EQ(entries().size(), 1);
    EXPECT_TRUE(entryOf(2).startsWith(QStringLiteral("Charge outcome unknown")));

    // No: kept. Yes: cleared, and the next run charges it.
    platform.dialogs->clear();
    // Ok dismisses the first message and No refuses to clear, so the button stays; the second
    // click clears it with Yes.
    platform.dialogs->answers = {MsgResult::Ok, MsgResult::No};
    clear->click();
    EXPECT_TRUE(clear->isVisible());
    platform.dialogs->answers = {MsgResult::Ok, MsgResult::Yes};
    clear->click();
    EXPECT_TRUE(platform.dialogs->texts().last().contains(QStringLiteral("order 5002")));
    EXPECT_FALSE(clear->isVisible());
    process();
    // Once cleared, 5002 is charged and all three invoices end up marked X.
    EXPECT_EQ(sales(), (QStringList{invoiceNo(1), invoiceNo(3), invoiceNo(2)}));
    EXPECT_EQ(paidColumn(), (QStringList{QStringLiteral("X"), QStringLiteral("X"), QStringLiteral("X")}));
}
