// The processing run without its window, against the gateway simulator
// over HTTPS: lost answers, charges cut off before they were recorded,
// tables that cannot be written, hard declines, one run per profile.
#include "payments/charge_journal.h"
#include "payments/charge_recorder.h"
#include "payments/gateway_client.h"
#include "payments/processing_run.h"
#include "payments/transact_request.h"
#include "processing_fixture.h"

#include <gtest/gtest.h>

#include <QLockFile>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// "127.0.0.1:<port>" where nothing listens.
QString closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr *>(&address), length);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(fd);
    return QStringLiteral("127.0.0.1:%1").arg(ntohs(address.sin_port));
}

struct ProcessingRun : ::testing::Test, ProcessingFixture
{
    std::unique_ptr<TPelGatewayClient> client;
    std::unique_ptr<TPelProcessingRun> run;
    QList<QPair<QString, QString>> entries;
    QStringList statuses;
    // Runs at each status text, before the run goes on.
    std::function<void(const QString &)> onStatus;

    void start(const QStringList &arguments = {})
    {
        run.reset();
        client.reset();
        startGateway(arguments);
        client = std::make_unique<TPelGatewayClient>(profile->Payscape());
        newRun();
    }
    // A run object as a new window would make it.
    void newRun()
    {
        run = std::make_unique<TPelProcessingRun>(*profile, *client, platform.dataFolder());
    }

    void process(const QStringList &numbers)
    {
        entries.clear();
        statuses.clear();
        ProcessingHooks hooks;
        hooks.showStatus = [this](const QString &text, int) {
            statuses << text;
            if (onStatus)
                onStatus(text);
        };
        hooks.addError = [this](const QString &no, const QString &text) { entries.append({no, text}); };
        run->ProcessInvoices(numbers, hooks);
    }
    void processAll(int count)
    {
        QStringList numbers;
        for (int i = 1; i <= count; ++i)
            numbers << invoiceNo(i);
        process(numbers);
    }

    QString entryOf(int i) const
    {
        QString text;
        for (const auto &[no, problems] : entries) {
            if (no == invoiceNo(i))
                text += problems;
        }
        return text;
    }

    int openCharges() const { return int(TPelChargeJournal(journalPath()).OpenCharges().size()); }

    // A sale made as a run makes it, cut off at `stage`: 0 after the
    // journal entry, 1 after the sale, 2 after its answer was journaled.
    void cutOffCharge(int i, int stage)
    {
        TPelChargeJournal journal(journalPath());
        ChargeIntent intent;
        intent.invoiceNo = invoiceNo(i);
        intent.orderId = invoiceNo(i);
        intent.amount = QStringLiteral("%1.00").arg(10 + i);
        intent.paymentAmount = Currency::fromCents(1000 + i * 100);
        intent.vaultId = vaultId(i);
        intent.customerName = QStringLiteral("Ann Lee %1").arg(i);
        intent.time = platform.clock->now();
        const quint64 id = journal.BeginCharge(intent);
        if (stage < 1)
            return;
        TransactRequest request;
        request.Set(QStringLiteral("username"), QStringLiteral("pellucan-demo"));
        request.Set(QStringLiteral("password"), QStringLiteral("gw-demo-pass"));
        request.Set(QStringLiteral("amount"), intent.amount);
        request.Set(QStringLiteral("type"), QStringLiteral("sale"));
        request.Set(QStringLiteral("customer_vault_id"), intent.vaultId);
        request.Set(QStringLiteral("orderid"), intent.orderId);
        const QString answer = client->PostToGateway(request);
        if (stage >= 2)
            journal.RecordAnswer(id, answer, platform.clock->now());
    }
};

} // namespace

// A sale whose answer is lost or cannot be read was made all the same: the
// run asks the gateway's record of the order, records it and marks the
// invoice, so that no later run charges it again.
TEST_F(ProcessingRun, LostAnswersAreSettledFromTheGatewaysRecord)
{
    const struct
    {
        QStringList fault;
        int errors; // an empty answer is no error, the others are
    } cases[] = {
        {{QStringLiteral("--hang-up-for"), QStringLiteral("order:5002")}, 1},
        {{QStringLiteral("--server-error-for"), QStringLiteral("order:5002")}, 1},
        {{QStringLiteral("--empty-for"), QStringLiteral("order:5002")}, 0},
        {{QStringLiteral("--malformed-escape")}, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fault.join(u' ').toStdString());
        profile->Invoices().ClearAll();
        profile->Payscape().Table().clearRows();
        addInvoices(3);
        start(c.fault);
        processAll(3);
        EXPECT_EQ(sales(), (QStringList{invoiceNo(1), invoiceNo(2), invoiceNo(3)}));
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(finalized(i), 1) << i;
            EXPECT_EQ(resultCount(i), 1) << i;
        }
        EXPECT_TRUE(entryOf(2).contains(
            QStringLiteral("The gateway's transactions show order 5002: 100 - Transaction was Approved")))
            << entryOf(2).toStdString();
        EXPECT_TRUE(entryOf(2).contains(QStringLiteral("The invoice is marked paid.")));
        EXPECT_EQ(run->ErrorCount(), c.errors);
        EXPECT_EQ(run->Summary().approved.count, 3);
        EXPECT_EQ(openCharges(), 0);

        processAll(3);
        EXPECT_EQ(sales().size(), 3) << "charged again";
    }
}

// Connection refused: the sale never left, the invoice stays open for the
// next run and nothing is held back.
TEST_F(ProcessingRun, ASaleThatNeverLeftIsNotHeldBack)
{
    addInvoices(2);
    start();
    const QString nowhere = closedPort();
    const QString gateway = profile->Payscape().GatewayHost();
    onStatus = [&](const QString &text) {
        if (text.startsWith(QLatin1String("(1/2) Processing")))
            profile->Payscape().SetGatewayHost(nowhere);
        if (text.startsWith(QLatin1String("(2/2) Querying")))
            profile->Payscape().SetGatewayHost(gateway);
    };
    processAll(2);
    EXPECT_TRUE(entryOf(1).contains(QStringLiteral("could not be reached"))) << entryOf(1).toStdString();
    EXPECT_FALSE(entryOf(1).contains(QStringLiteral("unknown")));
    EXPECT_EQ(finalized(1), 0);
    EXPECT_EQ(finalized(2), 1);
    EXPECT_EQ(openCharges(), 0);

    onStatus = nullptr;
    processAll(2);
    EXPECT_EQ(sales(), (QStringList{invoiceNo(2), invoiceNo(1)}));
    EXPECT_EQ(finalized(1), 1);
}

// A sale that timed out may still be made: while nobody can tell, the
// invoice is held back; once the gateway's record shows the sale, it is
// recorded and marked.
TEST_F(ProcessingRun, ATimedOutSaleIsHeldBackUntilTheGatewayShowsIt)
{
    addInvoices(1);
    start({QStringLiteral("--slow-ms"), QStringLiteral("3000")});
    GatewayTransportOptions &options = client->Transport().Options();
    onStatus = [&](const QString &text) {
        options.readTimeoutMs = text.contains(QLatin1String("Processing")) ? 500 : 10000;
    };
    processAll(1);
    EXPECT_TRUE(entryOf(1).contains(TPelChargeRecorder::UnknownText(invoiceNo(1)))) << entryOf(1).toStdString();
    EXPECT_EQ(finalized(1), 0);
    EXPECT_EQ(openCharges(), 1);

    options.readTimeoutMs = 10000;
    EXPECT_TRUE(run->SettleOpenCharges().isEmpty());
    EXPECT_EQ(finalized(1), 1);
    EXPECT_EQ(resultCount(1), 1);
    EXPECT_EQ(openCharges(), 0);
    EXPECT_EQ(sales(), QStringList{invoiceNo(1)});
}

// Charges cut off on the way from the gateway to the tables, at each
// stage, are settled when the window opens again: from the journaled
// answer, else from the gateway's record.
TEST_F(ProcessingRun, ChargesCutOffEarlierAreSettled)
{
    addInvoices(3);
    start();
    cutOffCharge(1, 2); // answered, answer journaled
    cutOffCharge(2, 1); // answered, answer lost with the program
    QFile journalFile(journalPath());
    ASSERT_TRUE(journalFile.open(QIODevice::ReadOnly));
    const QByteArray cutOff = journalFile.readAll();
    journalFile.close();

    EXPECT_TRUE(run->SettleOpenCharges().isEmpty());
    EXPECT_EQ(finalized(1), 1);
    EXPECT_EQ(finalized(2), 1);
    EXPECT_EQ(resultCount(1), 1);
    EXPECT_EQ(resultCount(2), 1);
    EXPECT_EQ(openCharges(), 0);
    EXPECT_EQ(sales().size(), 2);

    // The tables were saved but the closing entries got lost: settling
    // again adds nothing twice.
    ASSERT_TRUE(journalFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    journalFile.write(cutOff);
    journalFile.close();
    newRun();
    EXPECT_TRUE(run->SettleOpenCharges().isEmpty());
    EXPECT_EQ(resultCount(1), 1);
    EXPECT_EQ(resultCount(2), 1);
    EXPECT_EQ(openCharges(), 0);

    // And the saved tables say so too.
    TPelProfile reread(nullptr, folder + QStringLiteral("profile.ini"));
    MemoryTable &t = reread.Invoices().Table();
    EXPECT_EQ(t.integer(t.locate(QStringLiteral("InvoiceNo"), invoiceNo(2)), t.field(QStringLiteral("Finalized"))), 1);

    processAll(3);
    EXPECT_EQ(sales(), (QStringList{invoiceNo(1), invoiceNo(2), invoiceNo(3)}));
}

// A sale that may be on its way: no sale in the gateway's record yet. It is
// held back, not charged, until the gateway must have finished with it.
TEST_F(ProcessingRun, AnUnknownOutcomeHoldsTheInvoiceBack)
{
    addInvoices(2);
    start();
    cutOffCharge(1, 0);
    const QList<TPelProcessingRun::Entry> found = run->SettleOpenCharges();
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].invoiceNo, invoiceNo(1));
    EXPECT_TRUE(found[0].text.startsWith(QStringLiteral(
        "Charge outcome unknown: check the gateway's transactions for order 5001 before charging it again.")));

    processAll(2);
    EXPECT_EQ(sales(), QStringList{invoiceNo(2)});
    EXPECT_TRUE(entryOf(1).startsWith(TPelChargeRecorder::UnknownText(invoiceNo(1)))) << entryOf(1).toStdString();
    EXPECT_EQ(run->Summary().skipped.count, 1);
    EXPECT_EQ(finalized(1), 0);

    // Once no sale can still be on its way, an absent sale was never made.
    platform.clock->set(platform.clock->now().addSecs(TPelChargeRecorder::DefaultSettleTime() / 1000 + 1));
    EXPECT_TRUE(run->SettleOpenCharges().isEmpty());
    EXPECT_EQ(openCharges(), 0);
    processAll(2);
    EXPECT_EQ(sales(), (QStringList{invoiceNo(2), invoiceNo(1)}));
    EXPECT_EQ(finalized(1), 1);
}

// With nobody to ask, the user decides after checking the gateway.
TEST_F(ProcessingRun, AnUnknownOutcomeIsClearedOnlyByTheUser)
{
    addInvoices(1);
    start();
    cutOffCharge(1, 1);
    const QString gateway = profile->Payscape().GatewayHost();
    profile->Payscape().SetGatewayHost(closedPort());
    platform.clock->set(platform.clock->now().addDays(1));
    ASSERT_EQ(run->SettleOpenCharges().size(), 1);
    const QList<JournalCharge> unknown = run->UnknownCharges();
    ASSERT_EQ(unknown.size(), 1);
    EXPECT_EQ(unknown[0].intent.invoiceNo, invoiceNo(1));

    run->ClearUnknownCharge(unknown[0].id);
    EXPECT_TRUE(run->UnknownCharges().isEmpty());
    EXPECT_TRUE(logText().contains(QStringLiteral("Invoice: 5001, charge outcome unknown, cleared by the user")));
    profile->Payscape().SetGatewayHost(gateway);
    processAll(1);
    EXPECT_EQ(sales().size(), 2) << "the user allowed the charge again";
}

// A table that cannot be written stops the run before the next charge; the
// journal keeps the answer, which is recorded at the next opening.
TEST_F(ProcessingRun, ATableThatCannotBeWrittenStopsTheRun)
{
    addInvoices(3);
    start();
    profile->Invoices().SaveTable();
    // The backup name taken by a folder: the save cannot keep its backup.
    const QString blocker = folder + QStringLiteral("Invoices.bak");
    onStatus = [&](const QString &text) {
        if (text.startsWith(QLatin1String("(2/3) Processing"))) {
            QFile::remove(blocker);
            QDir().mkpath(blocker + QStringLiteral("/x"));
        }
    };
    processAll(3);
    EXPECT_EQ(sales(), (QStringList{invoiceNo(1), invoiceNo(2)}));
    EXPECT_FALSE(run->StopMessage().isEmpty());
    EXPECT_TRUE(run->StopMessage().contains(QStringLiteral("kept in the charge journal"))) << run->StopMessage().toStdString();
    EXPECT_EQ(openCharges(), 1);

    QDir(blocker).removeRecursively();
    onStatus = nullptr;
    newRun();
    EXPECT_TRUE(run->SettleOpenCharges().isEmpty());
    EXPECT_EQ(openCharges(), 0);
    EXPECT_EQ(resultCount(2), 1);
    TPelProfile reread(nullptr, folder + QStringLiteral("profile.ini"));
    MemoryTable &t = reread.Invoices().Table();
    EXPECT_EQ(t.integer(t.locate(QStringLiteral("InvoiceNo"), invoiceNo(2)), t.field(QStringLiteral("Finalized"))), 1);
    processAll(3);
    EXPECT_EQ(sales(), (QStringList{invoiceNo(1), invoiceNo(2), invoiceNo(3)}));
}

TEST_F(ProcessingRun, AnUntrustedGatewayStopsTheRunBeforeAnythingIsSent)
{
    addInvoices(2);
    start({QStringLiteral("--untrusted-cert")});
    processAll(2);
    EXPECT_TRUE(run->StopMessage().contains(QStringLiteral("is not trusted"))) << run->StopMessage().toStdString();
    EXPECT_EQ(entries.size(), 1);
    EXPECT_TRUE(sim->requests().isEmpty());
    EXPECT_EQ(openCharges(), 0);
}

TEST_F(ProcessingRun, HardDeclinesAreSkippedOnlyWhenTheProfileSaysSo)
{
    addInvoices(3);
    start();
    const auto answer = [&](int i, int code) {
        PayscapeResult r;
        r.invoiceNo = invoiceNo(i);
        r.timeStamp = platform.clock->now().addDays(-30);
        r.response = 2;
        r.responseCode = code;
        profile->Payscape().AddResult(r);
    };
    answer(1, 202);
    answer(1, 262); // the last answer of 5001
    answer(2, 261);
    answer(2, 202); // a later answer of 5002
    profile->Payscape().SetNoRetryHardDeclines(true);
    processAll(3);
    EXPECT_EQ(sales(), (QStringList{invoiceNo(2), invoiceNo(3)}));
    EXPECT_EQ(entryOf(1), QStringLiteral("Skipped: The card issuer asked not to charge this card again (code 262). "
                                         "Update the customer's payment data first.\r\nVault ID: AR_1001\r\n"
                                         "Customer Name: Ann Lee 1\r\nAmount: 11.00"));

    profile->Payscape().SetNoRetryHardDeclines(false);
    processAll(3);
    EXPECT_EQ(sales(), (QStringList{invoiceNo(2), invoiceNo(3), invoiceNo(1)}));
}

TEST_F(ProcessingRun, OneRunAtATimePerProfile)
{
    addInvoices(1);
    start();
    QLockFile other(TPelProcessingRun::LockFileIn(folder));
    ASSERT_TRUE(other.tryLock(0));
    processAll(1);
    EXPECT_EQ(run->StopMessage(), TPelProcessingRun::LockedText());
    EXPECT_THROW(run->SettleOpenCharges(), PelError);
    EXPECT_TRUE(sim->requests().isEmpty());
    other.unlock();
    processAll(1);
    EXPECT_EQ(sales(), QStringList{invoiceNo(1)});
}
