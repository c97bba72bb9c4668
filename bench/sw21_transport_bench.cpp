// 1,000 agreement queries over HTTPS to the SW21 simulator, sent through the
// program's transport (TPelSW21Client::SendRequest: fresh HTTP/1.0
// connection, certificate checked against the trusted fingerprint, local
// event loop, answer parsed) and, side by side, by a bare libcurl loop with
// the same requests and the same wire options but no certificate check,
// no event loop and no parsing. Prints both figures and their ratio.

#include "server/sw21_client.h"
#include "server/sw21_conversation.h"
#include "settings/app_settings.h"
#include "settings/profile.h"
#include "sw21_sim_process.h"
#include "test_platform.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <curl/curl.h>

#include <cstdio>
#include <memory>

namespace {

// Each iteration sends one query each way, so this is also the number of queries per path.
constexpr int kQueries = 1000;

struct World
{
    TestPlatform platform;
    Sw21SimProcess sim;
    std::unique_ptr<TPelAppSettings> settings;
    std::unique_ptr<TPelSW21Client> client;
    std::unique_ptr<TPelSW21Conversation> conversation;
    QString request;
    // Must stay alive as long as a BareCurl exists, because libcurl does not copy data given
    // through CURLOPT_POSTFIELDS.
    QByteArray body;
    QByteArray url;

    // The query is built once, and both paths resend the same request text. body holds the UTF-8
    // bytes that curl posts. url comes from the same Url helper the client uses, pointed at
    // loopback and the simulator's port.
    World()
    {
        settings = std::make_unique<TPelAppSettings>();
        TPelProfile *p = settings->ProfileAt(0);
        settings->SetCurrentProfile(p);
        sim.pointProfileAt(*p);
        p->SetReportDate(QStringLiteral("12/01/2026"));
        client = std::make_unique<TPelSW21Client>(*settings);
        conversation = std::make_unique<TPelSW21Conversation>(*client, *settings);
        request = conversation->BuildNewQuery(); // connects and opens the session
        body = request.toUtf8();
        url = TPelSW21Client::Url(QStringLiteral("127.0.0.1"), sim.port()).toUtf8();
    }
};

World *g_world = nullptr;
// Totals in milliseconds for main to print. They stay 0 if the benchmark did not run, and that
// suppresses the printout.
double g_programMs = 0;
double g_bareMs = 0;

// libcurl write callback. It appends each chunk to the std::string given through WRITEDATA.
// Returning size*count tells libcurl the whole chunk was taken; any other value makes libcurl end
// the transfer with an error.
size_t collect(char *data, size_t size, size_t count, void *user)
{
    static_cast<std::string *>(user)->append(data, size * count);
    return size * count;
}

// A bare libcurl handle with the program's wire options.
class BareCurl
{
public:
    // FRESH_CONNECT, FORBID_REUSE and the disabled session-id cache force a new TCP and TLS
    // handshake for every request, matching the program's fresh HTTP/1.0 connection. The empty
    // "Expect:" header removes libcurl's default Expect header. The empty proxy string turns off
    // proxies, including those set in the environment. The empty cookie file turns on the cookie
    // engine without reading any file.
    BareCurl()
    {
        // Each append returns the new head of the list, which starts as null.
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
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(g_world->body.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, g_world->body.constData());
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
    // Copies are deleted because two copies would free the same handle and header list. m_answer's
    // address is also registered with libcurl, so the object must stay where it is.
    BareCurl(const BareCurl &) = delete;
    BareCurl &operator=(const BareCurl &) = delete;

    bool Send()
    {
        m_answer.clear();
        // Success needs a completed transfer and the response element name found somewhere in the
        // body. This is a text search, not a parse.
        return curl_easy_perform(m_easy) == CURLE_OK && m_answer.find("swAgrNewQueryResponse") != std::string::npos;
    }

private:
    CURL *m_easy = curl_easy_init();
    curl_slist *m_headers = nullptr;
    std::string m_answer;
};

// Sends the same prebuilt request through the program's client. Success means the parsed answer's
// root element carries the expected tag.
bool programSend()
{
    const QDomDocument answer = g_world->client->SendRequest(g_world->request);
    return answer.documentElement().tagName() == QStringLiteral("swAgrNewQueryResponse");
}

// One query each way per iteration, alternating which goes first, so that
// load from elsewhere on the machine falls on both alike.
void BM_SideBySide(benchmark::State &state)
{
    BareCurl bare;
    QElapsedTimer timer;
    qint64 programNs = 0;
    qint64 bareNs = 0;
    bool programFirst = false;
    for (auto _ : state) {
        // Example: iteration 1 sets programFirst to true, so turn 0 sends through the program; in
        // iteration 2 it is false, so turn 0 uses bare libcurl.
        programFirst = !programFirst;
        for (int turn = 0; turn < 2; ++turn) {
            const bool program = (turn == 0) == programFirst;
            timer.start();
            const bool ok = program ? programSend() : bare.Send();
            (program ? programNs : bareNs) += timer.nsecsElapsed();
            // The other turn of the current iteration still runs after a failure.
            if (!ok)
                state.SkipWithError("request failed");
        }
    }
    // Kept as whole-run totals so that main can compute the ratio.
    g_programMs = double(programNs) / 1e6;
    g_bareMs = double(bareNs) / 1e6;
    // Microseconds per iteration, which is one query on each path.
    state.counters["program_us"] = benchmark::Counter(double(programNs) / 1e3 / double(state.iterations()));
    state.counters["bare_us"] = benchmark::Counter(double(bareNs) / 1e3 / double(state.iterations()));
}

// Fixed at kQueries, so each path sends exactly that many queries unless a failure stops the run.
BENCHMARK(BM_SideBySide)->Iterations(kQueries)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    World world;
    g_world = &world;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The session was opened when World built the query.
    world.conversation->CloseSession();
    // Prints only when both totals are positive, which also guards the division. Example: 1,150 ms
    // against 1,000 ms gives a ratio of 1.150.
    if (g_bareMs > 0 && g_programMs > 0)
        std::printf("%d queries: program %.0f ms, bare libcurl %.0f ms, ratio %.3f (target <= 1.15)\n", kQueries,
                    g_programMs, g_bareMs, g_programMs / g_bareMs);
    return 0;
}
