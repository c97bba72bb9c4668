// The charge journal, as a crash or damage on disk leaves it. The first
// input byte chooses whether the rest is the file as it is (odd), or the
// plain entries, split at each 0xFF byte, that the harness encrypts and
// frames with their checksums (even), so that what an entry says is fuzzed
// too.
// Whatever reads, the next charge must follow it: a torn tail is dropped,
// and the journal read again holds what it held and the new charge.

#include "fuzz_support.h"

#include "invoices/record_stream.h"
#include "payments/charge_journal.h"
#include "platform/errors.h"
#include "settings/stored_file_cipher.h"
#include "settings/stored_file_passphrase.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <cstdlib>

namespace {

QString g_path;

QByteArray framed(const QByteArray &data)
{
    static const StoredFileCipher cipher(defaultStoredFilePassphrase());
    QByteArray file("PELJRNL\x01", 8);
    for (const QByteArray &plain : data.split('\xff')) {
        QByteArray entry(4, Qt::Uninitialized);
        const QByteArray encrypted = cipher.encrypt(plain);
        qToBigEndian<quint32>(quint32(encrypted.size()), entry.data());
        entry += encrypted;
        QByteArray crc(4, Qt::Uninitialized);
        qToBigEndian<quint32>(RecordStream::crc32(entry), crc.data());
        file += entry + crc;
    }
    return file;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzSetUp();
    // The journal file lives in memory where the system allows it.
    const QByteArray base = QDir(QStringLiteral("/dev/shm")).exists() ? "/dev/shm" : QDir::tempPath().toLocal8Bit();
    QByteArray folder = base + "/pellucan-journal-XXXXXX";
    if (!mkdtemp(folder.data()))
        std::abort();
    g_path = QString::fromLocal8Bit(folder) + QStringLiteral("/Payscape.Journal");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest = fuzzBytes(data + 1, size - 1);
    const QByteArray file = (data[0] & 1) ? rest : framed(rest);
    {
        QFile f(g_path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(file) != file.size())
            std::abort();
    }

    qsizetype before = 0;
    ChargeIntent intent;
    intent.invoiceNo = QStringLiteral("500101");
    intent.orderId = QStringLiteral("500101");
    intent.amount = QStringLiteral("149.00");
    intent.time = QDateTime(QDate(2026, 12, 13), QTime(10, 0));
    try {
        TPelChargeJournal journal(g_path);
        before = journal.OpenCharges().size();
        FUZZ_CHECK(journal.ValidLength() <= file.size());
        for (const JournalCharge &c : journal.OpenCharges())
            FUZZ_CHECK(journal.OpenCharge(c.id) != nullptr);
        journal.BeginCharge(intent);
    } catch (const PelFormatError &) {
        // Refused whole, the file left for support.
        QFile f(g_path);
        FUZZ_CHECK(f.open(QIODevice::ReadOnly) && f.readAll() == file);
        return 0;
    }

    try {
        TPelChargeJournal again(g_path);
        FUZZ_CHECK(!again.HadTornTail());
        FUZZ_CHECK(again.OpenCharges().size() == before + 1);
        FUZZ_CHECK(again.OpenCharges().last().intent.invoiceNo == intent.invoiceNo);
    } catch (const PelFormatError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        FUZZ_CHECK(!"the journal does not read after the next charge was written");
    }
    return 0;
}
