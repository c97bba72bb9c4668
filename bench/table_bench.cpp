// Save and load of a 50,000-row invoice table against the stored-file
// cipher alone on a buffer of the file's size, in the same run, and the
// memory a loaded table takes against its file size.
//
// Counters: "vs_encrypt" is the mean wall time of one save (or load)
// divided by the mean wall time of encrypting a buffer as large as the
// table file, timed right after in the same process; "cpu_vs_encrypt" is
// the same with the thread's CPU time, which other load on the machine
// disturbs less (the wall time of a save also holds the flush to disk);
// "mem_per_file_byte" is the heap the loaded table holds divided by the
// file size.

#include "invoices/mem_table.h"
#include "invoices/memory_table.h"
#include "invoices/profile_invoices.h"
#include "platform/currency.h"
#include "settings/profile.h"
#include "settings/stored_file_cipher.h"
#include "settings/stored_file_passphrase.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <QDate>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <chrono>
#include <ctime>
#include <malloc.h>
#include <memory>

namespace {

constexpr int kRows = 50000;

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Wall and CPU seconds spent in the measured part of a benchmark.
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

// A profile folder holding a saved invoice table of kRows rows, shared
// by the benchmarks.
class InvoiceFixture
{
public:
    static InvoiceFixture &instance()
    {
        static InvoiceFixture fixture;
        return fixture;
    }

    QString profileIni() const { return m_dir.path() + QStringLiteral("/profile.ini"); }
    QString tableFile() const { return m_dir.path() + QStringLiteral("/Invoices.bin"); }
    qint64 fileSize() const { return QFileInfo(tableFile()).size(); }

private:
    InvoiceFixture()
    {
        TPelProfile profile(nullptr, profileIni());
        MemoryTable &t = profile.Invoices().Table();
        fill(t);
        profile.CloseTables();
    }

    // Rows as an import makes them: every column filled, names and
    // addresses of everyday lengths, a card number masked but for its last
    // four digits, dates spread over the last three months.
    static void fill(MemoryTable &t)
    {
        static const char *const first[] = {"James", "Mary", "Robert", "Patricia", "Michael", "Jennifer",
                                            "William", "Linda", "David", "Elizabeth", "Richard", "Barbara"};
        static const char *const last[] = {"Smith", "Johnson", "Williams", "Brown", "Jones", "Garcia",
                                           "Miller", "Davis", "Rodriguez", "Martinez", "Hernandez", "Wilson"};
        static const char *const streets[] = {"Main St", "Oak Avenue", "Maple Drive", "Cedar Lane",
                                              "Washington Blvd", "Lakeview Terrace", "Park Road"};
        static const char *const cities[] = {"Springfield", "Riverside", "Fairview", "Greenville",
                                             "Madison", "Georgetown", "Salem", "Clinton"};
        static const char *const states[] = {"TX", "CA", "FL", "OH", "GA", "NC", "IL", "PA"};
        static const char *const methods[] = {"Visa", "MasterCard", "American Express", "Discover", "Checking"};
        QRandomGenerator rng(20261213);
        const QDate today(2026, 12, 13);
        const int cols[] = {
            t.field(QStringLiteral("InvoiceNo")), t.field(QStringLiteral("LocationID")),
            t.field(QStringLiteral("CreditCardExpireMonth")), t.field(QStringLiteral("CreditCardExpireYear")),
            t.field(QStringLiteral("AR_BillingCustomerID")), t.field(QStringLiteral("Date")),
            t.field(QStringLiteral("PaymentAmount")), t.field(QStringLiteral("CreditCardName")),
            t.field(QStringLiteral("CreditCardNumber")), t.field(QStringLiteral("CustomerName")),
            t.field(QStringLiteral("Address1")), t.field(QStringLiteral("Address2")),
            t.field(QStringLiteral("City")), t.field(QStringLiteral("State")), t.field(QStringLiteral("Zip")),
            t.field(QStringLiteral("PaymentType")), t.field(QStringLiteral("PaymentMethod")),
            t.field(QStringLiteral("ServiceType")), t.field(QStringLiteral("VaultType")),
            t.field(QStringLiteral("Finalized"))};
        for (int i = 0; i < kRows; ++i) {
            const auto pick = [&](const auto &list) {
                return QString::fromLatin1(list[rng.bounded(int(std::size(list)))]);
            };
            const QString name = pick(first) + u' ' + pick(last);
            const QString method = pick(methods);
            MemRecord r = t.newRecord();
            r.setValue(cols[0], QStringLiteral("INV-%1").arg(1000000 + i));
            r.setValue(cols[1], int(rng.bounded(1, 400)));
            r.setValue(cols[2], int(rng.bounded(1, 13)));
            r.setValue(cols[3], int(rng.bounded(2027, 2032)));
            r.setValue(cols[4], int(rng.bounded(10000, 900000)));
            r.setValue(cols[5], today.addDays(-int(rng.bounded(90))));
            r.setValue(cols[6], QVariant::fromValue(Currency::fromRaw(qint64(rng.bounded(2500, 95000)) * 100)));
            r.setValue(cols[7], name);
            r.setValue(cols[8], QStringLiteral("XXXXXXXXXXXX%1").arg(rng.bounded(10000), 4, 10, QLatin1Char('0')));
            r.setValue(cols[9], name);
            r.setValue(cols[10], QStringLiteral("%1 %2").arg(rng.bounded(1, 9999)).arg(pick(streets)));
            if (rng.bounded(4) == 0)
                r.setValue(cols[11], QStringLiteral("Suite %1").arg(rng.bounded(1, 500)));
            r.setValue(cols[12], pick(cities));
            r.setValue(cols[13], pick(states));
            r.setValue(cols[14], QStringLiteral("%1-%2").arg(rng.bounded(10000, 99999)).arg(rng.bounded(1000, 9999)));
            r.setValue(cols[15], method == QLatin1String("Checking") ? QStringLiteral("ACH")
                                                                      : QStringLiteral("Credit Card"));
            r.setValue(cols[16], method);
            r.setValue(cols[17], int(rng.bounded(1, 4)));
            r.setValue(cols[18], int(rng.bounded(2)));
            r.setValue(cols[19], int(rng.bounded(3)));
            t.append(r);
        }
    }

    QTemporaryDir m_dir;
};

// Encrypts a buffer of `bytes` bytes a few times, the way a table save
// does (a cipher made from the passphrase, then the whole buffer), and
// sets the counters comparing `spent` per iteration with one encryption.
void compareWithEncryption(benchmark::State &state, const Spent &spent, qint64 bytes)
{
    QByteArray buffer(bytes, Qt::Uninitialized);
    for (qint64 i = 0; i < bytes; ++i)
        buffer[i] = char(i * 131 + (i >> 7));
    constexpr int kRounds = 5;
    Spent encrypt;
    for (int i = 0; i < kRounds; ++i)
        encrypt.measure([&] { benchmark::DoNotOptimize(StoredFileCipher(storedFilePassphrase()).encrypt(buffer)); });
    const double n = double(state.iterations());
    state.counters["vs_encrypt"] = seconds(spent.wall) / n / (seconds(encrypt.wall) / kRounds);
    state.counters["cpu_vs_encrypt"] = spent.cpu / n / (encrypt.cpu / kRounds);
}

void BM_EncryptTableSizedBuffer(benchmark::State &state)
{
    const qint64 bytes = InvoiceFixture::instance().fileSize();
    QByteArray buffer(bytes, 'x');
    for (auto _ : state)
        benchmark::DoNotOptimize(StoredFileCipher(storedFilePassphrase()).encrypt(buffer));
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["file_bytes"] = double(bytes);
}

// The stored-file cipher as a save uses it (made from the passphrase, then
// the whole buffer) against a bare pass of OpenSSL's own Blowfish-CBC over
// the same bytes (one context set up outside the loop, keyed anew and
// run in one update over the whole buffer, the output buffer reused),
// alternating the two in each iteration so that load on the machine hits
// both alike. Counters from the thread's CPU time, which other load
// disturbs less: "ours_MBps" and "bare_MBps", and "speed_vs_bare", our
// speed over the bare speed (1 means the cipher adds nothing of its own to
// the Blowfish work); "wall_speed_vs_bare" is the same from wall time.
void BM_CipherVersusBareBlowfishCbc(benchmark::State &state)
{
    const qint64 bytes = qint64(state.range(0));
    QByteArray buffer(bytes, Qt::Uninitialized);
    for (qint64 i = 0; i < bytes; ++i)
        buffer[i] = char(i * 131 + (i >> 7));
    const StoredFileCipher keys(storedFilePassphrase());

    OSSL_PROVIDER_load(nullptr, "default");
    OSSL_PROVIDER_load(nullptr, "legacy");
    EVP_CIPHER *bf = EVP_CIPHER_fetch(nullptr, "BF-CBC", "provider=legacy");
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    if (!bf || !ctx || !EVP_EncryptInit_ex2(ctx, bf, nullptr, nullptr, nullptr)
        || !EVP_CIPHER_CTX_set_key_length(ctx, 20) || !EVP_CIPHER_CTX_set_padding(ctx, 0)) {
        state.SkipWithError("Blowfish is not available");
        return;
    }
    QByteArray bare(bytes, Qt::Uninitialized);
    const qint64 full = bytes - bytes % 8;
    Spent ours, theirs;
    for (auto _ : state) {
        ours.measure([&] { benchmark::DoNotOptimize(StoredFileCipher(storedFilePassphrase()).encrypt(buffer)); });
        theirs.measure([&] {
            int n = 0;
            EVP_EncryptInit_ex2(ctx, nullptr, keys.key().data(), keys.initialChainingValue().data(), nullptr);
            EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char *>(bare.data()), &n,
                              reinterpret_cast<const unsigned char *>(buffer.constData()), int(full));
            benchmark::DoNotOptimize(bare.data());
        });
    }
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(bf);
    const double n = double(state.iterations());
    state.counters["ours_MBps"] = double(bytes) * n / ours.cpu / 1e6;
    state.counters["bare_MBps"] = double(bytes) * n / theirs.cpu / 1e6;
    state.counters["speed_vs_bare"] = theirs.cpu / ours.cpu;
    state.counters["wall_speed_vs_bare"] = seconds(theirs.wall) / seconds(ours.wall);
}

void BM_SaveInvoiceTable(benchmark::State &state)
{
    InvoiceFixture &fixture = InvoiceFixture::instance();
    TPelProfile profile(nullptr, fixture.profileIni());
    TPelProfileInvoices &invoices = profile.Invoices();
    invoices.Table();
    Spent spent;
    for (auto _ : state)
        spent.measure([&] { invoices.SaveTable(); });
    const qint64 bytes = fixture.fileSize();
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["rows"] = invoices.Table().rowCount();
    state.counters["file_bytes"] = double(bytes);
    compareWithEncryption(state, spent, bytes);
}

void BM_LoadInvoiceTable(benchmark::State &state)
{
    InvoiceFixture &fixture = InvoiceFixture::instance();
    Spent spent;
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto profile = std::make_unique<TPelProfile>(nullptr, fixture.profileIni());
        state.ResumeTiming();
        spent.measure([&] { rows = profile->Invoices().Table().rowCount(); });
        state.PauseTiming();
        profile.reset(); // writes the table back; not part of a load
        state.ResumeTiming();
    }
    const qint64 bytes = fixture.fileSize();
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["rows"] = rows;
    state.counters["file_bytes"] = double(bytes);
    compareWithEncryption(state, spent, bytes);
}

// Heap held by the open table (rows, indexes, definitions) after the file
// data read for it was freed, per byte of the table file.
void BM_LoadedTableMemory(benchmark::State &state)
{
    InvoiceFixture &fixture = InvoiceFixture::instance();
    double held = 0;
    for (auto _ : state) {
        TPelProfile profile(nullptr, fixture.profileIni());
        TPelProfileInvoices &invoices = profile.Invoices();
        malloc_trim(0);
        const size_t before = mallinfo2().uordblks;
        invoices.Table();
        const size_t after = mallinfo2().uordblks;
        held = double(after) - double(before);
        state.PauseTiming();
        profile.CloseTables();
        state.ResumeTiming();
    }
    const double bytes = double(fixture.fileSize());
    state.counters["file_bytes"] = bytes;
    state.counters["table_heap_bytes"] = held;
    state.counters["mem_per_file_byte"] = held / bytes;
}

} // namespace

BENCHMARK(BM_EncryptTableSizedBuffer)->Unit(benchmark::kMillisecond);
// 64 KiB (a profile), 1 MiB, and about a table of 50,000 rows.
BENCHMARK(BM_CipherVersusBareBlowfishCbc)->Arg(64 << 10)->Arg(1 << 20)->Arg(5 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveInvoiceTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadInvoiceTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadedTableMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
