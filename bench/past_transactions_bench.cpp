// The past transactions window over 100,000 gateway answers: each filter
// change timed through the real window (handler, refilter, grid, details,
// count, and the repaint that follows), and the CSV export of every
// answer beside a plain buffered write of the same bytes.
//
// Filter benchmarks report the mean time of one change. The export
// reports "vs_plain_write": the mean wall time of one export (building
// the text and replacing the file atomically, flushed to disk) divided by
// the mean wall time of fwrite()-ing the same bytes to a new file,
// measured alternately in the same run; "plain_write_ms" is that time.

#include "invoices/memory_table.h"
#include "invoices/table_model.h"
#include "payments/payscape.h"
#include "payments/payscape_results.h"
#include "payments/results_csv.h"
#include "platform/dialog_service.h"
#include "platform/platform.h"
#include "platform/regional_settings.h"
#include "settings/profile.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>
#include <memory>

namespace {

constexpr int kRecords = 100000;

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// A profile with kRecords answers spread over the last six months, and
// the past transactions window open on it.
class ResultsFixture
{
public:
    static ResultsFixture &instance()
    {
        if (!s_instance)
            s_instance.reset(new ResultsFixture);
        return *s_instance;
    }
    // The window goes before the application object does.
    static void release() { s_instance.reset(); }

    TfPayscapeResults &window() { return *m_window; }
    ScriptedDialogService &dialogs() { return *m_dialogs; }
    QString path(const char *name) const { return m_dir.path() + u'/' + QString::fromLatin1(name); }

    template <class T>
    T *child(const char *name) const
    {
        return m_window->findChild<T *>(QString::fromLatin1(name));
    }

    // One user change, with the events it causes handled.
    template <typename F>
    static void change(F &&f)
    {
        f();
        QCoreApplication::processEvents();
    }

private:
    ResultsFixture()
    {
        Platform::setRegional(std::make_unique<FixedRegionalSettings>());
        auto dialogs = std::make_unique<ScriptedDialogService>();
        m_dialogs = dialogs.get();
        Platform::setDialogs(std::move(dialogs));
        m_profile = std::make_unique<TPelProfile>(nullptr, m_dir.path() + QStringLiteral("/profile.ini"));
        fill(m_profile->Payscape());
        m_window = std::make_unique<TfPayscapeResults>(m_profile.get());
        m_window->show();
        QCoreApplication::processEvents();
    }

    static void fill(TPelPayscape &results)
    {
        static const char *const first[] = {"James", "Mary", "Robert", "Patricia", "Michael", "Jennifer",
                                            "William", "Linda", "David", "Elizabeth"};
        static const char *const last[] = {"Smith", "Johnson", "Williams", "Brown", "Jones", "Garcia",
                                           "Miller", "Davis", "O'Brien", "Martinez, Jr."};
        static const char *const declines[] = {"DECLINE", "Insufficient funds", "Invalid card number",
                                               "Card expired", "Do not honor"};
        QRandomGenerator rng(20261213);
        const QDateTime start(QDate(2026, 6, 13), QTime(0, 0));
        const qint64 span = start.secsTo(QDateTime(QDate(2026, 12, 13), QTime(0, 0)));
        // Appended in time order, as the runs append them.
        for (int i = 0; i < kRecords; ++i) {
            PayscapeResult r;
            r.invoiceNo = QString::number(100000 + rng.bounded(900000));
            r.timeStamp = start.addSecs(span * i / kRecords + rng.bounded(60));
            const int kind = int(rng.bounded(10));
            r.response = kind < 7 ? 1 : kind < 9 ? 2 : 3;
            r.responseCode = r.response == 1 ? 100 : r.response == 2 ? 200 : 300;
            r.responseText = r.response == 1   ? QStringLiteral("SUCCESS")
                             : r.response == 2 ? QString::fromLatin1(declines[rng.bounded(5)])
                                               : QStringLiteral("Duplicate transaction REFID:%1").arg(rng.generate());
            if (r.response == 1)
                r.authCode = QString::number(100000 + rng.bounded(900000));
            r.transactionID = QString::number(rng.generate64() % 10000000000ULL);
            r.avsResponse = QStringLiteral("Y");
            r.cvvResponse = QStringLiteral("M");
            r.paymentAmount = Currency::fromCents(2500 + rng.bounded(95000));
            r.customerName = QString::fromLatin1(first[rng.bounded(10)]) + u' ' + QString::fromLatin1(last[rng.bounded(10)]);
            results.AddResult(r);
        }
    }

    static inline std::unique_ptr<ResultsFixture> s_instance;
    QTemporaryDir m_dir;
    ScriptedDialogService *m_dialogs = nullptr;
    std::unique_ptr<TPelProfile> m_profile;
    std::unique_ptr<TfPayscapeResults> m_window;
};

// Filters off, so that each benchmark starts from the whole list.
void resetFilters(ResultsFixture &f)
{
    ResultsFixture::change([&] {
        f.child<QLineEdit>("eInvoiceFilter")->setText(QStringLiteral("0"));
        f.child<QLineEdit>("meDateFilter")->clear();
        f.child<QComboBox>("cbResponseFilter")->setCurrentIndex(0);
    });
}

void shownCounter(benchmark::State &state, ResultsFixture &f)
{
    state.counters["records"] = kRecords;
    state.counters["last_shown"] = f.window().MemTable()->rowCount();
}

void BM_InvoiceFilterChange(benchmark::State &state)
{
    ResultsFixture &f = ResultsFixture::instance();
    resetFilters(f);
    QLineEdit *edit = f.child<QLineEdit>("eInvoiceFilter");
    const QString values[] = {QStringLiteral("12"), QStringLiteral("123"), QStringLiteral("1"), QStringLiteral("0")};
    int i = 0;
    for (auto _ : state)
        ResultsFixture::change([&] { edit->setText(values[i++ % 4]); });
    shownCounter(state, f);
}

void BM_DateFilterChange(benchmark::State &state)
{
    ResultsFixture &f = ResultsFixture::instance();
    resetFilters(f);
    QLineEdit *edit = f.child<QLineEdit>("meDateFilter");
    const QString values[] = {QStringLiteral("12/01/26"), QStringLiteral("09/15/26"), QString()};
    int i = 0;
    for (auto _ : state)
        ResultsFixture::change([&] { edit->setText(values[i++ % 3]); });
    shownCounter(state, f);
}

void BM_ResponseFilterChange(benchmark::State &state)
{
    ResultsFixture &f = ResultsFixture::instance();
    resetFilters(f);
    QComboBox *list = f.child<QComboBox>("cbResponseFilter");
    int i = 0;
    for (auto _ : state)
        ResultsFixture::change([&] { list->setCurrentIndex(++i % 4); });
    shownCounter(state, f);
}

// All three filters set, one after the other: three changes per iteration.
void BM_ThreeFiltersTogether(benchmark::State &state)
{
    ResultsFixture &f = ResultsFixture::instance();
    resetFilters(f);
    QLineEdit *invoice = f.child<QLineEdit>("eInvoiceFilter");
    QLineEdit *date = f.child<QLineEdit>("meDateFilter");
    QComboBox *response = f.child<QComboBox>("cbResponseFilter");
    int i = 0;
    for (auto _ : state) {
        const bool odd = i++ % 2;
        ResultsFixture::change([&] {
            invoice->setText(odd ? QStringLiteral("4") : QStringLiteral("5"));
            date->setText(odd ? QStringLiteral("10/02/26") : QStringLiteral("10/03/26"));
            response->setCurrentIndex(odd ? 1 : 2);
        });
    }
    shownCounter(state, f);
}

double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Wall and CPU time of the measured parts.
struct Spent
{
    Clock::duration wall{};
    double cpu = 0;

    template <typename F>
    void measure(F &&f)
    {
        const auto start = Clock::now();
        const double cpuStart = threadCpuSeconds();
        f();
        cpu += threadCpuSeconds() - cpuStart;
        wall += Clock::now() - start;
    }
};

// The same bytes through a stdio buffer, one fwrite per line as a simple
// exporter would write them; `durable` also flushes them to disk, as the
// export's atomic replacement does.
void plainWrite(const QString &path, const QByteArray &bytes, bool durable)
{
    FILE *file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        return;
    const char *p = bytes.constData();
    const char *end = p + bytes.size();
    while (p < end) {
        const char *eol = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        const char *next = eol ? eol + 1 : end;
        std::fwrite(p, 1, size_t(next - p), file);
        p = next;
    }
    std::fflush(file);
    if (durable)
        ::fsync(fileno(file));
    std::fclose(file);
}

void BM_ExportAllCsv(benchmark::State &state)
{
    ResultsFixture &f = ResultsFixture::instance();
    resetFilters(f);
    const QString exported = f.path("PayscapeResults.csv");
    const QString plain = f.path("plain.csv");
    Spent exportTime;
    Spent plainTime;
    Spent durableTime;
    QByteArray bytes;
    for (auto _ : state) {
        f.dialogs().fileAnswers = {exported};
        exportTime.measure([&] { f.window().sbExportClick(); });

        state.PauseTiming();
        QFile file(exported);
        file.open(QIODevice::ReadOnly);
        bytes = file.readAll();
        file.close();
        QFile::remove(plain);
        plainTime.measure([&] { plainWrite(plain, bytes, false); });
        QFile::remove(plain);
        durableTime.measure([&] { plainWrite(plain, bytes, true); });
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["file_bytes"] = double(bytes.size());
    state.counters["lines"] = double(bytes.count('\n'));
    state.counters["export_ms"] = seconds(exportTime.wall) / n * 1000;
    state.counters["plain_write_ms"] = seconds(plainTime.wall) / n * 1000;
    state.counters["durable_write_ms"] = seconds(durableTime.wall) / n * 1000;
    state.counters["vs_plain_write"] = seconds(exportTime.wall) / seconds(plainTime.wall);
    state.counters["cpu_vs_plain_write"] = exportTime.cpu / plainTime.cpu;
    state.counters["vs_durable_write"] = seconds(exportTime.wall) / seconds(durableTime.wall);
    if (!f.dialogs().messages.isEmpty())
        state.SkipWithError(f.dialogs().texts().join(u'\n').toStdString().c_str());
}

// The text alone, without writing it: the share of the export that is ours.
void BM_BuildCsvText(benchmark::State &state)
{
    ResultsFixture &f = ResultsFixture::instance();
    resetFilters(f);
    const TableModel &view = *f.window().MemTable();
    std::vector<int> rows;
    for (int i = 0; i < view.rowCount(); ++i)
        rows.push_back(view.tableRow(i));
    qsizetype bytes = 0;
    for (auto _ : state)
        bytes = ResultsCsv::Write(*view.table(), rows).size();
    state.counters["file_bytes"] = double(bytes);
}

} // namespace

BENCHMARK(BM_InvoiceFilterChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DateFilterChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResponseFilterChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThreeFiltersTogether)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildCsvText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportAllCsv)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ResultsFixture::release();
    return 0;
}
