// A processing run killed at random points, again and again, each time
// started anew: the gateway never approves one order twice, and every
// sale it made ends in the results table, an approval marking its invoice
// paid unless its outcome is still listed as unknown.
#include "payments/charge_journal.h"
#include "payments/gateway_client.h"
#include "processing_fixture.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

namespace {

constexpr int kInvoices = 160;
constexpr int kRounds = 50;
constexpr int kSettleMs = 800;

struct ProcessingKill : ::testing::Test, ProcessingFixture
{
    // Runs the child; kills it once it has begun `sales` more sales and a
    // further `delayUs`, unless it ends first. Returns its output.
    QByteArray runChild(int sales, int delayUs, bool *finished)
    {
        QProcess child;
        child.start(QStringLiteral(PROCESSING_RUN_CHILD),
                    {folder + QStringLiteral("profile.ini"), platform.dataFolder(), QString::number(kSettleMs)});
        EXPECT_TRUE(child.waitForStarted(10000));
        QByteArray output;
        while (output.count("sale\n") < sales && !output.contains("done") &&
               child.state() == QProcess::Running) {
            child.waitForReadyRead(20);
            output += child.readAllStandardOutput();
        }
        if (!output.contains("done") && child.state() == QProcess::Running) {
            QThread::usleep(ulong(delayUs));
            child.kill(); // SIGKILL
        }
        child.waitForFinished(60000);
        output += child.readAllStandardOutput();
        *finished = child.exitStatus() == QProcess::NormalExit;
        if (*finished) {
            EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().constData();
        }
        return output;
    }
};

} // namespace

TEST_F(ProcessingKill, KilledRunsNeverChargeTwiceNorLoseACharge)
{
    // Declines are charged again by every run; two sales lose their answer.
    startGateway({QStringLiteral("--outcome"), vaultId(7) + QStringLiteral("=202"),
                  QStringLiteral("--outcome"), vaultId(40) + QStringLiteral("=201"),
                  QStringLiteral("--outcome"), vaultId(95) + QStringLiteral("=261"),
                  QStringLiteral("--hang-up-for"), QStringLiteral("order:") + invoiceNo(23),
                  QStringLiteral("--empty-for"), QStringLiteral("order:") + invoiceNo(61)},
                 kInvoices);
    for (int i = 1; i <= kInvoices; ++i)
        addInvoice(i);
    profile->Invoices().SaveTable();
    profile->Save();
    profile.reset();

    const quint32 seed = QRandomGenerator::global()->generate();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    QRandomGenerator rng(seed);
    int kills = 0;
    for (int round = 0; round < kRounds; ++round) {
        bool finished = false;
        runChild(int(rng.bounded(0, 8)), int(rng.bounded(0, 15000)), &finished);
        kills += finished ? 0 : 1;
    }
    // The last run ends on its own, once no sale can still be on its way.
    QThread::msleep(kSettleMs + 200);
    bool finished = false;
    const QByteArray last = runChild(1 << 30, 0, &finished);
    ASSERT_TRUE(finished && last.contains("done"));
    EXPECT_GE(kills, kRounds / 2) << "most rounds should have been cut off";

    TPelProfile reread(nullptr, folder + QStringLiteral("profile.ini"));
    MemoryTable &invoices = reread.Invoices().Table();
    MemoryTable &results = reread.Payscape().Table();
    const TPelChargeJournal journal(journalPath());
    TPelGatewayClient gateway(reread.Payscape());
    QSet<QString> recorded;
    for (int row = 0; row < results.rowCount(); ++row) {
        const QString id = results.text(row, results.field(QStringLiteral("TransactionID")));
        EXPECT_FALSE(recorded.contains(id)) << "transaction recorded twice: " << id.toStdString();
        recorded.insert(id);
    }
    int approvals = 0;
    for (int i = 1; i <= kInvoices; ++i) {
        SCOPED_TRACE(invoiceNo(i).toStdString());
        const QList<GatewayTransaction> sales = gateway.QueryTransactions(invoiceNo(i));
        int approved = 0;
        for (const GatewayTransaction &sale : sales) {
            approved += sale.response == 1 ? 1 : 0;
            EXPECT_TRUE(recorded.contains(sale.transactionId)) << "a sale missing from the results table";
        }
        EXPECT_LE(approved, 1) << "approved twice";
        approvals += approved;
        const int row = invoices.locate(QStringLiteral("InvoiceNo"), invoiceNo(i));
        const int mark = invoices.integer(row, invoices.field(QStringLiteral("Finalized")));
        const bool unknown = journal.OpenChargeFor(invoiceNo(i)) != nullptr;
        if (approved == 1) {
            EXPECT_TRUE(mark == 1 || unknown) << "charged, not marked paid";
        } else {
            EXPECT_NE(mark, 1);
        }
    }
    EXPECT_EQ(approvals, kInvoices - 3);
    const QString log = logText();
    std::printf("kills %d, settled after a cut-off: %lld recorded, %lld not charged, %lld unknown for a while\n",
                kills, log.count(QStringLiteral("recorded after the run was cut off")),
                log.count(QStringLiteral("the gateway holds no charge")),
                log.count(QStringLiteral("charge outcome unknown")));
    EXPECT_TRUE(journal.OpenCharges().isEmpty());
}
