// 1,000 invoices' customer vault query and sale over HTTPS to the gateway
// simulator, through the program's gateway client (vault report read into
// the vault table and classified, sale composed, posted and parsed, the
// certificate checked against the trusted fingerprint, waits in a local
// event loop) and, side by side, by a bare libcurl loop sending the same
// requests on one kept-alive connection with no certificate check, no
// event loop and no parsing. Prints both figures and their ratio.
//
// The benchmark and the simulator it starts share one CPU: on a small
// virtual machine, waking a process on the other CPU costs a varying
// time that swamps the client's own (the same build measured 0.89 to
// 1.61 run to run across two CPUs). PELLUCAN_BENCH_SPREAD=1 leaves the
// CPUs to the scheduler.

#include "gateway_sim_process.h"
#include "payments/compose_request.h"
#include "payments/gateway_answer.h"
#include "payments/gateway_client.h"
#include "payments/gateway_invoice.h"
#include "payments/payscape.h"
#include "settings/profile.h"
#include "test_platform.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include <sched.h>

namespace {

constexpr int kInvoices = 1000;
// Customers of the demo vault stored with a card and approved.
constexpr int kCustomers[] = {70000, 70028, 70035, 70063, 70084, 70091, 70098, 70126, 70140, 70147};

struct World
{
    TestPlatform platform;
    GatewaySimProcess sim;
    std::unique_ptr<TPelProfile> profile;
    std::unique_ptr<TPelGatewayClient> client;

    World()
    {
        const QString folder = platform.root() + QStringLiteral("Profiles/Profile_1/");
        QDir().mkpath(folder);
        profile = std::make_unique<TPelProfile>(nullptr, folder + QStringLiteral("profile.ini"));
        sim.pointProfileAt(*profile);
        profile->Payscape().SetBillingDesc(QStringLiteral("Monthly service"));
        client = std::make_unique<TPelGatewayClient>(profile->Payscape());
    }

    GatewayInvoice invoice(int n) const
    {
        GatewayInvoice i;
        i.invoiceNo = QString::number(600000 + n);
        i.billingCustomerId = kCustomers[n % std::size(kCustomers)];
        i.customerName = QStringLiteral("Ann|||Lee");
        i.paymentAmount = Currency::fromCents(2995);
        i.serviceType = 2;
        i.creditCardNumber = QStringLiteral("4111111111111111");
        i.creditCardName = QStringLiteral("Ann Lee");
        i.creditCardExpireMonth = 6;
        i.creditCardExpireYear = 2028;
        return i;
    }
};

World *g_world = nullptr;
double g_programMs = 0;
double g_bareMs = 0;
double g_programMedianUs = 0;
double g_bareMedianUs = 0;

double g_programCpuUs = 0;
double g_bareCpuUs = 0;

// CPU time of this thread, in nanoseconds: unlike the wall time, not
// stretched by other work on a busy machine.
qint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

double medianUs(std::vector<qint64> ns)
{
    if (ns.empty())
        return 0;
    std::nth_element(ns.begin(), ns.begin() + ns.size() / 2, ns.end());
    return double(ns[ns.size() / 2]) / 1e3;
}

bool programInvoice(int n)
{
    const GatewayInvoice i = g_world->invoice(n);
    TPelPayscape &settings = g_world->profile->Payscape();
    const VaultLookup lookup = g_world->client->QueryCustomerVault(VaultIdOf(settings.Prefix(), i.billingCustomerId), i);
    const ComposedRequest sale = ComposeTransactRequest(i, lookup.status, settings);
    if (sale.skip)
        return false;
    return ParseGatewayAnswer(g_world->client->PostToGateway(sale.request)).Number(QStringLiteral("response")) == 1;
}

size_t collect(char *data, size_t size, size_t count, void *user)
{
    static_cast<std::string *>(user)->append(data, size * count);
    return size * count;
}

// The same two requests per invoice on one bare libcurl handle.
class BareCurl
{
public:
    BareCurl()
    {
        m_headers = curl_slist_append(m_headers, "Content-Type: application/x-www-form-urlencoded");
        m_headers = curl_slist_append(m_headers, "Expect:");
        CURL *h = m_easy;
        curl_easy_setopt(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 0L);
        curl_easy_setopt(h, CURLOPT_PROXY, "");
        curl_easy_setopt(h, CURLOPT_COOKIEFILE, "");
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &m_answer);

        // The requests are made up front: only their sending is timed.
        TPelPayscape &settings = g_world->profile->Payscape();
        const QByteArray base = (QStringLiteral("https://") + g_world->sim.host()).toUtf8();
        m_transact = base + "/api/transact.php";
        for (int n = 0; n < kInvoices; ++n) {
            const GatewayInvoice i = g_world->invoice(n);
            m_queries.push_back(base + "/api/query.php?username=" + FormEncode(settings.Username()) + "&password="
                                + FormEncode(settings.Password()) + "&report_type=customer_vault&customer_vault_id="
                                + FormEncode(VaultIdOf(settings.Prefix(), i.billingCustomerId)));
            m_bodies.push_back(ComposeTransactRequest(i, TVaultStatus::vsReady, settings).request.Body());
        }
    }
    ~BareCurl()
    {
        curl_slist_free_all(m_headers);
        curl_easy_cleanup(m_easy);
    }
    BareCurl(const BareCurl &) = delete;
    BareCurl &operator=(const BareCurl &) = delete;

    bool Invoice(int n)
    {
        const QByteArray &query = m_queries[size_t(n)];
        const QByteArray &body = m_bodies[size_t(n)];
        CURL *h = m_easy;
        m_answer.clear();
        curl_easy_setopt(h, CURLOPT_URL, query.constData());
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
        if (curl_easy_perform(h) != CURLE_OK || m_answer.find("customer_vault_id") == std::string::npos)
            return false;
        m_answer.clear();
        curl_easy_setopt(h, CURLOPT_URL, m_transact.constData());
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, m_headers);
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.constData());
        return curl_easy_perform(h) == CURLE_OK && m_answer.rfind("response=1&", 0) == 0;
    }

private:
    CURL *m_easy = curl_easy_init();
    curl_slist *m_headers = nullptr;
    std::string m_answer;
    QByteArray m_transact;
    std::vector<QByteArray> m_queries;
    std::vector<QByteArray> m_bodies;
};

// One invoice each way per iteration, alternating which goes first, so
// that load from elsewhere on the machine falls on both alike.
void BM_SideBySide(benchmark::State &state)
{
    BareCurl bare;
    QElapsedTimer timer;
    qint64 programNs = 0;
    qint64 bareNs = 0;
    qint64 programCpuNs = 0;
    qint64 bareCpuNs = 0;
    std::vector<qint64> programEach;
    std::vector<qint64> bareEach;
    bool programFirst = false;
    int n = 0;
    for (auto _ : state) {
        programFirst = !programFirst;
        for (int turn = 0; turn < 2; ++turn) {
            const bool program = (turn == 0) == programFirst;
            const qint64 cpuStart = threadCpuNs();
            timer.start();
            const bool ok = program ? programInvoice(n) : bare.Invoice(n);
            const qint64 ns = timer.nsecsElapsed();
            (program ? programCpuNs : bareCpuNs) += threadCpuNs() - cpuStart;
            (program ? programNs : bareNs) += ns;
            (program ? programEach : bareEach).push_back(ns);
            if (!ok)
                state.SkipWithError("an invoice failed");
        }
        ++n;
    }
    g_programMs = double(programNs) / 1e6;
    g_bareMs = double(bareNs) / 1e6;
    g_programCpuUs = double(programCpuNs) / 1e3 / double(state.iterations());
    g_bareCpuUs = double(bareCpuNs) / 1e3 / double(state.iterations());
    g_programMedianUs = medianUs(programEach);
    g_bareMedianUs = medianUs(bareEach);
    state.counters["program_us"] = benchmark::Counter(double(programNs) / 1e3 / double(state.iterations()));
    state.counters["bare_us"] = benchmark::Counter(double(bareNs) / 1e3 / double(state.iterations()));
}

BENCHMARK(BM_SideBySide)->Iterations(kInvoices)->Unit(benchmark::kMillisecond);

} // namespace

// The first CPU this process may use, for it and its children alone.
int pinToOneCpu()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return -1;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed))
            continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        return sched_setaffinity(0, sizeof one, &one) == 0 ? cpu : -1;
    }
    return -1;
}

int main(int argc, char **argv)
{
    // Before the simulator starts: it inherits the CPU.
    const int cpu = qEnvironmentVariableIntValue("PELLUCAN_BENCH_SPREAD") ? -1 : pinToOneCpu();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    World world;
    g_world = &world;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_bareMs > 0 && g_programMs > 0) {
        if (cpu >= 0)
            std::printf("benchmark and simulator on CPU %d\n", cpu);
        else
            std::printf("benchmark and simulator on the CPUs the scheduler picks\n");
        std::printf("%d invoices (vault query and sale): program %.0f ms, bare libcurl %.0f ms, ratio %.3f "
                    "(target <= 1.15)\n",
                    kInvoices, g_programMs, g_bareMs, g_programMs / g_bareMs);
        // Less swayed by a few invoices that waited for a busy machine.
        std::printf("median invoice: program %.0f us, bare libcurl %.0f us, ratio %.3f\n", g_programMedianUs,
                    g_bareMedianUs, g_programMedianUs / g_bareMedianUs);
        std::printf("CPU of this process per invoice: program %.0f us, bare libcurl %.0f us\n", g_programCpuUs,
                    g_bareCpuUs);
    }
    return 0;
}
