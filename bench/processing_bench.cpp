// A processing run of 2,000 invoices against the gateway simulator over
// HTTPS, with an invoice table and a results table of 12,000 rows each (six
// months of a busy office), as the processing window runs it: the vault
// lookup and the sale of each invoice, both tables saved after every
// answer, the status line's 10 ms pauses, and every sale journaled and
// flushed to disk before it is posted. Reports where the time went and the
// journal's cost beside the table saves (target: at most 10 %).
//
//   build/bench/processing_bench                       # 2,000 and 200 invoices
//   build/bench/processing_bench --benchmark_filter=/200/

#include "invoices/memory_table.h"
#include "invoices/profile_invoices.h"
#include "payments/gateway_client.h"
#include "payments/payscape.h"
#include "payments/processing_run.h"
#include "platform/event_wait.h"
#include "processing_fixture.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdio>

namespace {

// Rows of earlier months: paid invoices and their answers.
void fillHistory(ProcessingFixture &world, int invoiceRows, int resultRows, int charges)
{
    // Invoice history rows are numbered from charges + 1, so there are invoiceRows - charges of
    // them: with 2,000 charges and 12,000 rows, that is 10,000 rows, numbered 9002001 to 9012000.
    MemoryTable &invoices = world.invoices();
    for (int i = charges + 1; i <= invoiceRows; ++i) {
        MemRecord r = invoices.newRecord();
        r.setValue(QStringLiteral("InvoiceNo"), QStringLiteral("9%1").arg(i, 6, 10, QLatin1Char('0')));
        r.setValue(QStringLiteral("AR_BillingCustomerID"), 20000 + i);
        // The date falls 1 to 180 days before the invoice day. For example, i = 2001 gives 2001 %
        // 180 = 21, so 22 days back.
        r.setValue(QStringLiteral("Date"), ProcessingFixture::invoiceDay().addDays(-(i % 180) - 1));
        // The amount cycles through 4,900 to 13,899 cents. For example, i = 2001 gives 6,901
        // cents.
        r.setValue(QStringLiteral("PaymentAmount"), QVariant::fromValue(Currency::fromCents(4900 + i % 9000)));
        r.setValue(QStringLiteral("CustomerName"), QStringLiteral("Customer|||Number %1").arg(i));
        r.setValue(QStringLiteral("Address1"), QStringLiteral("%1 Main Street").arg(i));
        r.setValue(QStringLiteral("City"), QStringLiteral("Springfield"));
        r.setValue(QStringLiteral("State"), QStringLiteral("IL"));
        r.setValue(QStringLiteral("Zip"), QStringLiteral("62701"));
        r.setValue(QStringLiteral("CreditCardNumber"), QStringLiteral("4111111111111111"));
        r.setValue(QStringLiteral("CreditCardName"), QStringLiteral("Customer Number"));
        r.setValue(QStringLiteral("PaymentMethod"), QStringLiteral("Visa"));
        r.setValue(QStringLiteral("ServiceType"), 2);
        r.setValue(QStringLiteral("VaultType"), 0);
        r.setValue(QStringLiteral("Finalized"), 1);
        invoices.append(r);
    }
    TPelPayscape &results = world.profile->Payscape();
    // Results are numbered from 1, so the first `charges` answers carry numbers that have no
    // history invoice row.
    for (int i = 1; i <= resultRows; ++i) {
        PayscapeResult r;
        r.invoiceNo = QStringLiteral("9%1").arg(i, 6, 10, QLatin1Char('0'));
        r.timeStamp = QDateTime(ProcessingFixture::invoiceDay().addDays(-(i % 180) - 1), QTime(10, 0));
        r.response = 1;
        r.responseCode = 100;
        r.responseText = QStringLiteral("SUCCESS");
        r.authCode = QString::number(100000 + i);
        r.transactionID = QString::number(2000000000LL + i);
        r.avsResponse = QStringLiteral("Y");
        r.cvvResponse = QStringLiteral("M");
        r.paymentAmount = Currency::fromCents(4900 + i % 9000);
        r.customerName = QStringLiteral("Customer Number %1").arg(i);
        results.AddResult(r);
    }
}

void BM_ProcessingRun(benchmark::State &state)
{
    // The first argument is the number of invoices charged. The second is the row count used for
    // both the invoice table and the results table.
    const int charges = int(state.range(0));
    const int rows = int(state.range(1));
    for (auto _ : state) {
        // Building the fixture, starting the simulator, filling the history and saving the tables
        // all happen with timing paused. Only ProcessInvoices below is measured.
        state.PauseTiming();
        ProcessingFixture world;
        world.startGateway({}, charges);
        world.addInvoices(charges);
        fillHistory(world, rows, rows, charges);
        // Both tables are written once before the run, so the run's first saves meet tables
        // already on disk.
        world.profile->Invoices().SaveTable();
        world.profile->Payscape().SaveTable();
        TPelGatewayClient gateway(world.profile->Payscape());
        TPelProcessingRun run(*world.profile, gateway, world.platform.dataFolder());
        QStringList numbers;
        for (int i = 1; i <= charges; ++i)
            numbers << ProcessingFixture::invoiceNo(i);
        ProcessingHooks hooks;
        // The window's status line: the text, then the pause.
        hooks.showStatus = [](const QString &, int pause) { waitWithEvents(pause); };
        hooks.addError = [](const QString &, const QString &) {};
        state.ResumeTiming();

        run.ProcessInvoices(numbers, hooks);

        state.PauseTiming();
        // Any stop message, any missing sale or any unapproved invoice marks the benchmark as
        // failed instead of reporting partial figures.
        if (!run.StopMessage().isEmpty() || world.sales().size() != charges || run.Summary().approved.count != charges)
            state.SkipWithError("the run did not charge every invoice");
        const RunTimings &t = run.Timings();
        const auto seconds = [](qint64 ns) { return double(ns) / 1e9; };
        // Whatever the run timed outside the four named parts. For example, total 30 s less
        // network 20, journal 0.1, saves 5 and pauses 4 leaves 0.9 s.
        const qint64 other = t.total - t.network - t.journal - t.tableSaves - t.pauses;
        state.counters["network_s"] = seconds(t.network);
        state.counters["table_saves_s"] = seconds(t.tableSaves);
        state.counters["journal_s"] = seconds(t.journal);
        state.counters["pauses_s"] = seconds(t.pauses);
        state.counters["other_s"] = seconds(other);
        // The max with 1 keeps the division defined when no table save time was recorded.
        state.counters["journal_vs_saves_pct"] = 100.0 * double(t.journal) / double(std::max<qint64>(1, t.tableSaves));
        std::printf("%d invoices, tables of %d rows: total %.2f s = network %.2f s + table saves %.2f s + journal "
                    "%.3f s + pauses %.2f s + other %.2f s; journal = %.2f %% of the table saves (target <= 10 %%); "
                    "per invoice: journal %.3f ms, saves %.2f ms\n",
                    charges, rows, seconds(t.total), seconds(t.network), seconds(t.tableSaves), seconds(t.journal),
                    seconds(t.pauses), seconds(other), 100.0 * double(t.journal) / double(std::max<qint64>(1, t.tableSaves)),
                    double(t.journal) / 1e6 / charges, double(t.tableSaves) / 1e6 / charges);
        std::fflush(stdout);
        // Tables are closed while timing is still paused, so closing them stays out of the
        // measured time.
        world.profile->CloseTables();
        state.ResumeTiming();
    }
}

} // namespace

// Each argument pair runs once. Real time is reported because the run mostly waits on the network
// and on pauses, which thread CPU time would leave out.
BENCHMARK(BM_ProcessingRun)->Args({2000, 12000})->Args({200, 12000})->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
