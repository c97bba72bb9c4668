// The reconciliation report for 20,000 agreements against the SW21
// simulator. The report's source is timed apart: what remains of the build
// is laying out the lines, which should stay a small share of the whole
// (the rest is the network, the XML parsing and reading the records).

#include "report/reconciliation_report.h"
#include "report/sw21_reconciliation_source.h"
#include "server/sw21_client.h"
#include "server/sw21_conversation.h"
#include "settings/app_settings.h"
#include "settings/profile.h"
#include "sw21_sim_process.h"
#include "test_platform.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

// Size of the dataset given to the generator script. Every iteration reconciles against this same
// simulated set.
constexpr int kAgreements = 20000;

// Counts the time spent inside the real source.
class TimedSource final : public ReconciliationSource
{
public:
    // Keeps a reference and does not own the inner source, so the inner source must outlive this
    // wrapper. The benchmark loop ensures this by building both on the stack in the same
    // iteration.
    explicit TimedSource(ReconciliationSource &inner) : m_inner(inner) {}
    std::optional<SummaryAnswer> summary(SummaryQuery query) override
    {
        QElapsedTimer timer;
        timer.start();
        auto answer = m_inner.summary(query);
        // Adds to the total across every summary and detail call, so after one build it holds the
        // whole time spent in the source. It is never reset, which is why the loop makes a fresh
        // TimedSource for each iteration.
        nanos += timer.nsecsElapsed();
        return answer;
    }
    std::optional<QList<DetailRecord>> detail(DetailQuery query) override
    {
        QElapsedTimer timer;
        timer.start();
        auto answer = m_inner.detail(query);
        nanos += timer.nsecsElapsed();
        return answer;
    }
    qint64 nanos = 0;

private:
    ReconciliationSource &m_inner;
};

// Runs the generator script synchronously and returns the path of the JSON file inside dir. It
// throws if python3 does not finish within 120 seconds (waitForFinished takes milliseconds) or
// exits non-zero. Because World builds sim from this call, a failure stops World construction in
// main before any benchmark runs.
QString makeDataset(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("agreements.json"));
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral(PELLUCAN_SOURCE_DIR "/tools/sw21-sim/make_dataset.py"), QStringLiteral("--agreements"),
                  QString::number(kAgreements), QStringLiteral("--output"), path});
    if (!python.waitForFinished(120000) || python.exitCode() != 0)
        throw std::runtime_error("the dataset generator failed");
    return path;
}

struct World
{
    TestPlatform platform;
    QTemporaryDir dir;
    // dir is declared before sim, so it already exists when this initializer calls
    // makeDataset(dir); members are built in declaration order.
    Sw21SimProcess sim{{}, makeDataset(dir)};
    std::unique_ptr<TPelAppSettings> settings;
    std::unique_ptr<TPelSW21Client> client;
    std::unique_ptr<TPelSW21Conversation> conversation;
    TPelProfile *profile = nullptr;

    // Runs after every member, sim included, has been built. The client and conversation borrow
    // settings; the unique_ptrs are destroyed in reverse order (conversation, client, settings),
    // so settings outlives both.
    World()
    {
        settings = std::make_unique<TPelAppSettings>();
        profile = settings->ProfileAt(0);
        settings->SetCurrentProfile(profile);
        sim.pointProfileAt(*profile);
        // A fixed report date makes every run ask about the same period.
        profile->SetReportDate(QStringLiteral("12/01/2026"));
        client = std::make_unique<TPelSW21Client>(*settings);
        conversation = std::make_unique<TPelSW21Conversation>(*client, *settings);
    }
};

// Set by main only while the benchmarks run; the benchmark dereferences it without a check.
World *g_world = nullptr;

void BM_ReconciliationReport(benchmark::State &state)
{
    qint64 totalNanos = 0;
    qint64 sourceNanos = 0;
    qsizetype lines = 0;
    for (auto _ : state) {
        SW21ReconciliationSource sw21(*g_world->conversation);
        TimedSource source(sw21);
        TPelProfile *profile = g_world->profile;
        // The lambda reads LastBilling from the profile each time the builder calls it, rather
        // than once at construction.
        ReconciliationReportBuilder builder(source, profile->ReportDate(), [profile] { return profile->LastBilling(); });
        QStringList report;
        QStringList summary;
        QElapsedTimer timer;
        timer.start();
        builder.build(report, summary);
        // Only build() is timed; constructing the source and the builder falls outside the timer.
        totalNanos += timer.nsecsElapsed();
        sourceNanos += source.nanos;
        // The line count from the last iteration is the one reported.
        lines = report.size();
        benchmark::DoNotOptimize(report);
    }
    const double runs = double(state.iterations());
    state.counters["report_lines"] = double(lines);
    state.counters["total_ms"] = double(totalNanos) / 1e6 / runs;
    state.counters["source_ms"] = double(sourceNanos) / 1e6 / runs;
    // Example: with 3 runs totalling 9,000 ms, of which 8,400 ms are in the source, lines_ms is
    // 200 and lines_share is 600/9000, about 0.067.
    state.counters["lines_ms"] = double(totalNanos - sourceNanos) / 1e6 / runs;
    state.counters["lines_share"] = double(totalNanos - sourceNanos) / double(totalNanos);
}

} // namespace

BENCHMARK(BM_ReconciliationReport)->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    World world;
    g_world = &world;
    benchmark::RunSpecifiedBenchmarks();
    // Runs after all benchmarks and before world is destroyed.
    world.conversation->CloseSession();
    g_world = nullptr;
    benchmark::Shutdown();
    return 0;
}
