// The invoice import of 5,000 invoices against the SW21 simulator over
// HTTPS: the invoice query and one account query per invoice, each
// invoice validated and stored. In the same run a bare libcurl loop sends
// the very same requests (taken from the simulator's log) with the
// program's wire options but no certificate check, no event loop and no
// parsing, interleaved with the import's own, so that both meet the same
// load of the machine. Prints the whole import beside the bare loop, and
// the import's time outside the network (records, validation, rows): the
// import's time less the time its requests took in the transport.

#include "invoices/invoice_import.h"
#include "invoices/memory_table.h"
#include "invoices/profile_invoices.h"
#include "platform/busy_state.h"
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

#include <curl/curl.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

constexpr int kInvoices = 5000;

QString makeDataset(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("invoices.json"));
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral(PELLUCAN_SOURCE_DIR "/tools/sw21-sim/make_dataset.py"), QStringLiteral("--invoices"),
                  QString::number(kInvoices), QStringLiteral("--no-edge-cases"), QStringLiteral("--output"), path});
    if (!python.waitForFinished(120000) || python.exitCode() != 0)
        throw std::runtime_error("the dataset generator failed");
    return path;
}

struct World
{
    TestPlatform platform;
    QTemporaryDir dir;
    Sw21SimProcess sim{{}, makeDataset(dir)};
    std::unique_ptr<TPelAppSettings> settings;
    std::unique_ptr<TPelSW21Client> client;
    std::unique_ptr<TPelSW21Conversation> conversation;
    TPelProfile *profile = nullptr;
    QByteArray url;

    World()
    {
        settings = std::make_unique<TPelAppSettings>();
        profile = settings->ProfileAt(0);
        settings->SetCurrentProfile(profile);
        sim.pointProfileAt(*profile);
        profile->SetInvoiceDate(QStringLiteral("12/01/2026"));
        client = std::make_unique<TPelSW21Client>(*settings);
        conversation = std::make_unique<TPelSW21Conversation>(*client, *settings);
        conversation->EnsureConnected();
        conversation->EnsureSession();
        url = TPelSW21Client::Url(QStringLiteral("127.0.0.1"), sim.port()).toUtf8();
    }
};

World *g_world = nullptr;

size_t collect(char *data, size_t size, size_t count, void *user)
{
    static_cast<std::string *>(user)->append(data, size * count);
    return size * count;
}

// A bare libcurl handle with the program's wire options.
class BareCurl
{
public:
    BareCurl()
    {
        for (const char *line : {"Content-Type: application/x-www-form-urlencoded", "Accept: text/html, */*", "Expect:"})
            m_headers = curl_slist_append(m_headers, line);
        CURL *h = m_easy;
        curl_easy_setopt(h, CURLOPT_URL, g_world->url.constData());
        curl_easy_setopt(h, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
        curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_SESSIONID_CACHE, 0L);
        curl_easy_setopt(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 0L);
        curl_easy_setopt(h, CURLOPT_PROXY, "");
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, m_headers);
        curl_easy_setopt(h, CURLOPT_USERAGENT, "Mozilla/3.0 (compatible; Indy Library)");
        curl_easy_setopt(h, CURLOPT_COOKIEFILE, "");
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &m_answer);
    }
    ~BareCurl()
    {
        curl_slist_free_all(m_headers);
        curl_easy_cleanup(m_easy);
    }
    BareCurl(const BareCurl &) = delete;
    BareCurl &operator=(const BareCurl &) = delete;

    bool Send(const QByteArray &body)
    {
        m_answer.clear();
        curl_easy_setopt(m_easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
        curl_easy_setopt(m_easy, CURLOPT_POSTFIELDS, body.constData());
        return curl_easy_perform(m_easy) == CURLE_OK && m_answer.find("Successful=\"true\"") != std::string::npos;
    }

private:
    CURL *m_easy = curl_easy_init();
    curl_slist *m_headers = nullptr;
    std::string m_answer;
};

struct Figures
{
    qint64 importNanos = 0;
    qint64 transportNanos = 0;
    qint64 bareNanos = 0;
    int importRequests = 0;
    int bareRequests = 0;
    bool bareOk = true;
    int rows = 0;
};
Figures g_figures;

// One import. With `bodies`, every request the import sends is followed at
// once by the same request through the bare loop, timed apart and taken
// out of the import's time, so that both see the same load of the machine.
void import(const QList<QByteArray> *bodies, BareCurl *bare)
{
    MemoryTable &table = g_world->profile->Invoices().Table();
    table.clearRows();
    const qint64 transportBefore = g_world->client->RequestNanos();
    const int countBefore = g_world->client->RequestCount();
    qint64 bareNanos = 0;
    int sent = 0;
    int done = 0; // requests the import has sent
    // After the import's request j: for even j the bare j and j + 1, so
    // the order runs P0 B0 B1 P1 P2 B2 B3 P3 ...: either kind follows either
    // kind equally often (a request meets the server still closing the
    // one before).
    const auto afterImportRequest = [&] {
        const int j = done++;
        if (!bodies || j % 2 != 0)
            return;
        QElapsedTimer timer;
        timer.start();
        for (; sent <= j + 1 && sent < bodies->size(); ++sent)
            g_figures.bareOk = bare->Send(bodies->at(sent)) && g_figures.bareOk;
        bareNanos += timer.nsecsElapsed();
    };
    ImportSinks sinks;
    sinks.SetProgressMax = [&](int) { afterImportRequest(); }; // the invoice query
    sinks.StepProgress = [&] { afterImportRequest(); };        // the invoice's account query
    QElapsedTimer timer;
    timer.start();
    {
        const BusyScope busy;
        ImportInvoices(*g_world->conversation, *g_world->profile, sinks);
    }
    const qint64 elapsed = timer.nsecsElapsed();
    g_figures.rows = table.rowCount();
    if (!bodies)
        return;
    g_figures.importNanos += elapsed - bareNanos;
    g_figures.bareNanos += bareNanos;
    g_figures.bareRequests += sent;
    g_figures.transportNanos += g_world->client->RequestNanos() - transportBefore;
    g_figures.importRequests += g_world->client->RequestCount() - countBefore;
}

void BM_ImportBesideBareLibcurl(benchmark::State &state)
{
    // The requests of one import, as the simulator received them: the
    // invoice query, then one account query per invoice in order.
    const qsizetype logged = g_world->sim.requestBodies().size();
    import(nullptr, nullptr);
    const QList<QByteArray> bodies = g_world->sim.requestBodies().mid(logged);
    if (bodies.size() != kInvoices + 1)
        state.SkipWithError("the import did not send one query per invoice");

    BareCurl bare;
    for (auto _ : state) {
        import(&bodies, &bare);
        if (!g_figures.bareOk || g_figures.rows != kInvoices)
            state.SkipWithError("a request failed or an invoice is missing");
    }
    const double runs = double(state.iterations());
    state.counters["import_ms"] = double(g_figures.importNanos) / 1e6 / runs;
    state.counters["bare_ms"] = double(g_figures.bareNanos) / 1e6 / runs;
    state.counters["outside_network_ms"] = double(g_figures.importNanos - g_figures.transportNanos) / 1e6 / runs;
}

BENCHMARK(BM_ImportBesideBareLibcurl)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    World world;
    g_world = &world;
    benchmark::RunSpecifiedBenchmarks();
    world.conversation->CloseSession();
    g_world = nullptr;
    benchmark::Shutdown();
    const Figures &f = g_figures;
    if (f.importNanos > 0 && f.bareNanos > 0) {
        const double importMs = double(f.importNanos) / 1e6;
        const double bareMs = double(f.bareNanos) / 1e6;
        const double outsideMs = double(f.importNanos - f.transportNanos) / 1e6;
        std::printf("import of %d invoices: %d requests in %.0f ms; bare libcurl: %d requests in %.0f ms; "
                    "ratio %.3f (target <= 1.2)\n",
                    kInvoices, f.importRequests, importMs, f.bareRequests, bareMs, importMs / bareMs);
        std::printf("outside the network: %.0f ms of %.0f ms, %.1f %% (target <= 10 %%)\n", outsideMs, importMs,
                    100.0 * outsideMs / importMs);
    }
    return 0;
}
