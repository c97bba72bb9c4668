/*
 * Keeps an append-only, encrypted journal of card charges so that a charge begun but not closed
 * survives a crash. Each entry is a 4-byte big-endian length, the encrypted JSON payload, and a
 * CRC-32 over length and payload; the constructor replays all entries through apply() to rebuild
 * the open charges and the highest id. The file is opened for writing on first use, first cut back
 * to the last whole entry, and m_validLength advances only after an entry is fully written.
 * BeginCharge, RecordAnswer and CloseCharge each write their entry before changing the in-memory
 * list, and Compact cuts the file back to its header once no charge is open.
 */
#include "payments/charge_journal.h"

#include "invoices/record_stream.h"
#include "platform/atomic_file.h"
#include "platform/data_permissions.h"
#include "platform/elapsed_total.h"
#include "platform/errors.h"
#include "settings/stored_file_cipher.h"
#include "settings/stored_file_passphrase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kHeader("PELJRNL\x01", 8);
// Far above any entry the run writes; a larger length is damage.
constexpr quint32 kMaxEntry = 1u << 20;

const QString kKind = QStringLiteral("k");
const QString kId = QStringLiteral("id");

// Stored in close entries; apply() uses only the kind and id of a close, never this text.
QString closingName(TPelChargeJournal::Closing how)
{
    switch (how) {
    case TPelChargeJournal::Closing::Recorded: return QStringLiteral("recorded");
    case TPelChargeJournal::Closing::NotSent: return QStringLiteral("not-sent");
    case TPelChargeJournal::Closing::NotCharged: return QStringLiteral("not-charged");
    case TPelChargeJournal::Closing::Cleared: return QStringLiteral("cleared");
    }
    return {};
}

QString timeText(const QDateTime &time)
{
    // Times are kept as a decimal string of milliseconds since the epoch; timeOf reverses it.
    return QString::number(time.toMSecsSinceEpoch());
}

QDateTime timeOf(const QJsonValue &value)
{
    return QDateTime::fromMSecsSinceEpoch(value.toString().toLongLong());
}

bool allZero(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (c != 0)
            return false;
    }
    return true;
}

} // namespace

TPelChargeJournal::TPelChargeJournal(QString path)
    : m_path(std::move(path)), m_cipher(std::make_unique<StoredFileCipher>(storedFilePassphrase()))
{
    read();
}

TPelChargeJournal::~TPelChargeJournal()
{
    // The descriptor is opened only by the first write, so a journal that was only read holds
    // none.
    if (m_fd >= 0)
        ::close(m_fd);
}

QString TPelChargeJournal::FileNameIn(const QString &profileFolder)
{
    // The name is appended with no separator added, so profileFolder must already end with one.
    return profileFolder + QStringLiteral("Payscape.Journal");
}

[[noreturn]] void TPelChargeJournal::fail(const QString &what, int err) const
{
    // Names the action, the native path and the system's error text; it always throws.
    throw PelIoError(QStringLiteral("%1 \"%2\": %3")
                         .arg(what, QDir::toNativeSeparators(m_path), QString::fromLocal8Bit(std::strerror(err))));
}

void TPelChargeJournal::read()
{
    bool exists = false;
    const QByteArray data = readWholeFile(m_path, &exists);
    // A missing file is an empty journal: nothing open and no id used.
    if (!exists)
        return;
    const auto damaged = [&](const QString &why) {
        return PelFormatError(QStringLiteral("The charge journal \"%1\" is damaged (%2). Nothing will be charged "
                                             "until it is repaired; keep the file for support.")
                                  .arg(QDir::toNativeSeparators(m_path), why));
    };
    if (data.size() < kHeader.size()) {
        // Cut off while it was being created.
        if (!kHeader.startsWith(data))
            throw damaged(QStringLiteral("unknown header"));
        // Any non-empty prefix of the header counts as a torn tail; an empty file does not.
        m_tornTail = !data.isEmpty();
        return;
    }
    if (!data.startsWith(kHeader))
        throw damaged(QStringLiteral("unknown header"));
    qint64 at = kHeader.size();
    // m_validLength marks the end of the last whole entry and moves only after that entry has been
    // applied.
    m_validLength = at;
    while (at < data.size()) {
        const qint64 left = data.size() - at;
        // An entry needs at least its 4-byte length and 4-byte CRC; a zero length or one above
        // kMaxEntry is never whole.
        bool whole = left >= 8;
        quint32 length = 0;
        if (whole) {
            length = qFromBigEndian<quint32>(data.constData() + at);
            whole = length > 0 && length <= kMaxEntry && left >= 8 + qint64(length);
        }
        if (whole) {
            // The CRC covers the length field and the encrypted bytes: with length 100 it checks
            // bytes at..at+103 against the CRC read at at+104.
            const QByteArrayView framed(data.constData() + at, 4 + qsizetype(length));
            const quint32 crc = qFromBigEndian<quint32>(data.constData() + at + 4 + length);
            whole = RecordStream::crc32(framed) == crc;
        }
        if (!whole) {
            // A crash tears only the entry being written: what follows it
            // is nothing, or blocks the file system left zeroed. Anything
            // else means damage in the middle, where charges could be lost.
            const bool sane = left < 8 || (length > 0 && length <= kMaxEntry);
            // end is where the broken entry would stop if its length is plausible, else the
            // entry's own start; only zero bytes may follow it, so a bad CRC on the last entry
            // counts as a torn tail rather than damage.
            const qint64 end = sane ? std::min(data.size(), at + 8 + qint64(length)) : at;
            if (end < data.size() && !allZero(QByteArrayView(data).sliced(end)))
                throw damaged(QStringLiteral("a broken entry at byte %1").arg(at));
            m_tornTail = true;
            return;
        }
        // Only entries whose CRC matched are decrypted; apply() throws if the result is not JSON.
        const QByteArray plain =
            m_cipher->decrypt(QByteArray(data.constData() + at + 4, qsizetype(length)));
        apply(plain);
        at += 8 + length;
        m_validLength = at;
    }
}

void TPelChargeJournal::apply(const QByteArray &payload)
{
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(payload, &error).object();
    // A JSON error, such as a wrong passphrase yields, stops the whole replay with a format error.
    if (error.error != QJsonParseError::NoError)
        throw PelFormatError(QStringLiteral("The charge journal \"%1\" cannot be read with this passphrase or is "
                                            "damaged. Nothing will be charged until it is repaired.")
                                 .arg(QDir::toNativeSeparators(m_path)));
    // Ids are decimal strings; m_lastId takes the largest seen in any kind of entry, so a new id
    // never reuses an old one.
    const quint64 id = o.value(kId).toString().toULongLong();
    m_lastId = std::max(m_lastId, id);
    const QString kind = o.value(kKind).toString();
    if (kind == QLatin1String("intent")) {
        JournalCharge c;
        c.id = id;
        c.intent.invoiceNo = o.value(QStringLiteral("invoice")).toString();
        c.intent.orderId = o.value(QStringLiteral("order")).toString();
        c.intent.amount = o.value(QStringLiteral("amount")).toString();
        // The raw Currency integer is stored as a string, so it keeps all its digits through JSON,
        // whose numbers are doubles.
        c.intent.paymentAmount = Currency::fromRaw(o.value(QStringLiteral("payment")).toString().toLongLong());
        c.intent.vaultId = o.value(QStringLiteral("vault")).toString();
        c.intent.customerName = o.value(QStringLiteral("name")).toString();
        c.intent.testMode = o.value(QStringLiteral("test")).toBool();
        c.intent.time = timeOf(o.value(QStringLiteral("at")));
        m_open.append(c);
        return;
    }
    // Answer and close entries act only on a charge still open with that id; an entry for an
    // unknown id, or of an unknown kind, is ignored.
    for (qsizetype i = 0; i < m_open.size(); ++i) {
        if (m_open[i].id != id)
            continue;
        if (kind == QLatin1String("answer")) {
            m_open[i].answered = true;
            m_open[i].answer = o.value(QStringLiteral("text")).toString();
            m_open[i].answerTime = timeOf(o.value(QStringLiteral("at")));
        } else if (kind == QLatin1String("close")) {
            m_open.removeAt(i);
        }
        return;
    }
}

const JournalCharge *TPelChargeJournal::OpenChargeFor(const QString &invoiceNo) const
{
    // Returns the first open charge for the invoice; the pointer points into m_open and is invalid
    // once that list changes.
    for (const JournalCharge &c : m_open) {
        if (c.intent.invoiceNo == invoiceNo)
            return &c;
    }
    return nullptr;
}

const JournalCharge *TPelChargeJournal::OpenCharge(quint64 id) const
{
    for (const JournalCharge &c : m_open) {
        if (c.id == id)
            return &c;
    }
    return nullptr;
}

void TPelChargeJournal::openForWriting()
{
    // Opened once per object; later appends reuse the descriptor.
    if (m_fd >= 0)
        return;
    const QByteArray native = QFile::encodeName(m_path);
    // Checked before open, because O_CREAT makes the file exist either way.
    const bool created = !QFileInfo::exists(m_path);
    const QString folder = QFileInfo(m_path).absolutePath();
    // No O_TRUNC or O_APPEND: the file keeps its bytes, and every write goes through pwrite at an
    // explicit offset.
    m_fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (m_fd < 0)
        fail(QStringLiteral("Cannot open the charge journal"), errno);
    // Like every data file: the owner's, or the group's in a shared folder.
    if (created && ::fchmod(m_fd, mode_t(dataFileMode(folder))) != 0)
        fail(QStringLiteral("Cannot open the charge journal"), errno);
    // A torn tail is dropped before anything new follows it.
    if (m_validLength < kHeader.size()) {
        // With less than a whole header on record, the file is cleared and given a fresh header.
        if (::ftruncate(m_fd, 0) != 0)
            fail(QStringLiteral("Cannot write the charge journal"), errno);
        if (::pwrite(m_fd, kHeader.constData(), size_t(kHeader.size()), 0) != kHeader.size())
            fail(QStringLiteral("Cannot write the charge journal"), errno);
        m_validLength = kHeader.size();
    } else if (::ftruncate(m_fd, m_validLength) != 0) {
        fail(QStringLiteral("Cannot write the charge journal"), errno);
    }
    // The cut and the header reach the disk before any new entry follows them.
    if (::fdatasync(m_fd) != 0)
        fail(QStringLiteral("Cannot write the charge journal"), errno);
    // A new file's folder entry is synced too, so the file itself survives a crash.
    if (created)
        syncFolder(folder);
    m_tornTail = false;
}

void TPelChargeJournal::append(const QByteArray &payload, bool flush)
{
    // The time spent here is added to m_writeNs when count goes out of scope.
    const ElapsedTotal count(m_writeNs);
    openForWriting();
    const QByteArray cipher = m_cipher->encrypt(payload);
    // Layout: 4-byte big-endian length of the ciphertext, the ciphertext, then a 4-byte CRC over
    // both.
    QByteArray entry(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(cipher.size()), entry.data());
    entry += cipher;
    QByteArray crc(4, Qt::Uninitialized);
    qToBigEndian<quint32>(RecordStream::crc32(entry), crc.data());
    entry += crc;

    qsizetype done = 0;
    while (done < entry.size()) {
        // Written at m_validLength plus what is already done, retried on EINTR and continued after
        // short writes.
        const ssize_t n = ::pwrite(m_fd, entry.constData() + done, size_t(entry.size() - done), m_validLength + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno, so it is reported as ENOSPC.
            const int err = n < 0 ? errno : ENOSPC;
            // Leave no half entry for the next one to follow.
            if (::ftruncate(m_fd, m_validLength) != 0) {
                // The torn entry is dropped when the journal is read again.
            }
            fail(QStringLiteral("Cannot write the charge journal"), err);
        }
        done += n;
    }
    // Without flush the entry may still sit in the page cache; with flush, a failed sync also cuts
    // the entry back.
    if (flush && ::fdatasync(m_fd) != 0) {
        const int err = errno;
        if (::ftruncate(m_fd, m_validLength) != 0) {
            // As above.
        }
        fail(QStringLiteral("Cannot write the charge journal"), err);
    }
    // Advanced only after the write, and the sync when asked for, succeeded, so after a failure
    // the next append writes at the same offset.
    m_validLength += entry.size();
}

quint64 TPelChargeJournal::BeginCharge(const ChargeIntent &intent)
{
    // m_lastId is raised only after the entry is written, so a failed write leaves the id free for
    // the next try.
    const quint64 id = m_lastId + 1;
    QJsonObject o;
    o.insert(kKind, QStringLiteral("intent"));
    o.insert(kId, QString::number(id));
    o.insert(QStringLiteral("invoice"), intent.invoiceNo);
    o.insert(QStringLiteral("order"), intent.orderId);
    o.insert(QStringLiteral("amount"), intent.amount);
    o.insert(QStringLiteral("payment"), QString::number(intent.paymentAmount.raw()));
    o.insert(QStringLiteral("vault"), intent.vaultId);
    o.insert(QStringLiteral("name"), intent.customerName);
    o.insert(QStringLiteral("test"), intent.testMode);
    o.insert(QStringLiteral("at"), timeText(intent.time));
    // Flushed, so the intent is on disk before this returns.
    append(QJsonDocument(o).toJson(QJsonDocument::Compact), true);
    m_lastId = id;
    JournalCharge c;
    c.id = id;
    c.intent = intent;
    m_open.append(c);
    return id;
}

void TPelChargeJournal::RecordAnswer(quint64 id, const QString &answer, const QDateTime &time)
{
    QJsonObject o;
    o.insert(kKind, QStringLiteral("answer"));
    o.insert(kId, QString::number(id));
    o.insert(QStringLiteral("text"), answer);
    o.insert(QStringLiteral("at"), timeText(time));
    // Flushed like the intent; the in-memory charge is updated only if it is still open.
    append(QJsonDocument(o).toJson(QJsonDocument::Compact), true);
    for (JournalCharge &c : m_open) {
        if (c.id == id) {
            c.answered = true;
            c.answer = answer;
            c.answerTime = time;
        }
    }
}

void TPelChargeJournal::CloseCharge(quint64 id, Closing how)
{
    QJsonObject o;
    o.insert(kKind, QStringLiteral("close"));
    o.insert(kId, QString::number(id));
    o.insert(QStringLiteral("how"), closingName(how));
    // Not flushed: if the close entry is lost in a crash, replay finds the charge still open.
    append(QJsonDocument(o).toJson(QJsonDocument::Compact), false);
    m_open.removeIf([id](const JournalCharge &c) { return c.id == id; });
}

void TPelChargeJournal::Compact()
{
    // Only with no charge open and at least one entry past the header; otherwise nothing is
    // written.
    if (!m_open.isEmpty() || m_validLength <= kHeader.size())
        return;
    openForWriting();
    // Cutting back to the header drops every entry, all of which belong to closed charges.
    if (::ftruncate(m_fd, kHeader.size()) != 0 || ::fdatasync(m_fd) != 0)
        fail(QStringLiteral("Cannot write the charge journal"), errno);
    m_validLength = kHeader.size();
}
