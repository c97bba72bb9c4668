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

constexpr int kQueries = 1000;

struct World
{
    TestPlatform platform;
    Sw21SimProcess sim;
    std::unique_ptr<TPelAppSettings> settings;
    std::unique_ptr<TPelSW21Client> client;
    std::unique_ptr<TPelSW21Conversation> conversation;
    QString request;
    QByteArray body;
    QByteArray url;

    World()
    {
        settings = std::make_unique<TPelAppSettings>();
        TPelProfile *p = settings->ProfileAt(0);
        settings->SetCurrentProfile(p);
        using C = Sw21SimProcess::DemoCredentials;
        p->SetServerIP(QStringLiteral("127.0.0.1"));
        p->SetServerPort(sim.port());
        p->SetTrustedCertSHA256(sim.fingerprint());
        p->SetAPIAgentPassword(QString::fromLatin1(C::agentPassword));
        p->SetAPIMasterID(QString::fromLatin1(C::masterId));
        p->SetAPICompanyID(QString::fromLatin1(C::companyNo));
        p->SetAPIUserName(QString::fromLatin1(C::userName));
        p->SetAPIPassword(QString::fromLatin1(C::userPassword));
        p->SetReportDate(QStringLiteral("12/01/2026"));
        client = std::make_unique<TPelSW21Client>(*settings);
        conversation = std::make_unique<TPelSW21Conversation>(*client, *settings);
        request = conversation->BuildNewQuery(); // connects and opens the session
        body = request.toUtf8();
        url = TPelSW21Client::Url(QStringLiteral("127.0.0.1"), sim.port()).toUtf8();
    }
};

World *g_world = nullptr;
double g_programMs = 0;
double g_bareMs = 0;

size_t collect(char *data, size_t size, size_t count, void *user)
{
    static_cast<std::string *>(user)->append(data, size * count);
    return size * count;
}

void BM_ProgramTransport(benchmark::State &state)
{
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        const QDomDocument answer = g_world->client->SendRequest(g_world->request);
        if (answer.documentElement().tagName() != QStringLiteral("swAgrNewQueryResponse"))
            state.SkipWithError("unexpected answer");
        benchmark::DoNotOptimize(answer);
    }
    g_programMs = double(timer.nsecsElapsed()) / 1e6;
}

void BM_BareLibcurl(benchmark::State &state)
{
    CURL *h = curl_easy_init();
    curl_slist *headers = nullptr;
    for (const char *line : {"Content-Type: application/x-www-form-urlencoded", "Accept: text/html, */*", "Expect:"})
        headers = curl_slist_append(headers, line);
    std::string answer;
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
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(h, CURLOPT_USERAGENT, "Mozilla/3.0 (compatible; Indy Library)");
    curl_easy_setopt(h, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &answer);
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        answer.clear();
        if (curl_easy_perform(h) != CURLE_OK || answer.find("swAgrNewQueryResponse") == std::string::npos)
            state.SkipWithError("request failed");
    }
    g_bareMs = double(timer.nsecsElapsed()) / 1e6;
    curl_slist_free_all(headers);
    curl_easy_cleanup(h);
}

BENCHMARK(BM_BareLibcurl)->Iterations(kQueries)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProgramTransport)->Iterations(kQueries)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    World world;
    g_world = &world;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    world.conversation->CloseSession();
    if (g_bareMs > 0 && g_programMs > 0)
        std::printf("%d queries: program %.0f ms, bare libcurl %.0f ms, ratio %.3f (target <= 1.15)\n", kQueries,
                    g_programMs, g_bareMs, g_programMs / g_bareMs);
    return 0;
}
