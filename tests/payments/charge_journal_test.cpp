/*
 * Tests TPelChargeJournal, a file-backed log in which BeginCharge records a charge intent,
 * RecordAnswer adds the gateway's answer and CloseCharge ends it, so that reopening the file lists
 * the charges still open. The tests reopen the same path in nested scopes to see what persists.
 * They then change the bytes directly: cuts and zero padding at the end count as a torn tail that
 * is dropped and overwritten by the next entry. A changed byte earlier, or a different 8-byte
 * header, makes the constructor throw PelFormatError. Compact rewrites the file so that only open
 * charges remain.
 */
#include "payments/charge_journal.h"
#include "platform/errors.h"
#include "test_platform.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

namespace {

// The invoice number doubles as the order id; the 250 ms in the time checks that reopening keeps
// milliseconds.
ChargeIntent intent(const QString &invoice)
{
    ChargeIntent i;
    i.invoiceNo = invoice;
    i.orderId = invoice;
    i.amount = QStringLiteral("149.00");
    i.paymentAmount = Currency::fromCents(14900);
    i.vaultId = QStringLiteral("AR_70000");
    i.customerName = QStringLiteral("Ann Lee");
    i.testMode = true;
    i.time = QDateTime(QDate(2026, 12, 13), QTime(10, 0, 1, 250));
    return i;
}

// A file that cannot be opened reads as an empty array.
QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncate makes shorter content replace a longer file entirely; the ASSERT only ends this helper,
// not the calling test.
void write(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

struct ChargeJournal : ::testing::Test
{
    TestPlatform platform;
    QString path = platform.root() + QStringLiteral("Payscape.Journal");
};

} // namespace

TEST_F(ChargeJournal, KeepsOpenChargesWithTheirAnswersAcrossReopening)
{
    {
        // The inner scope destroys the journal before the file is reopened below.
        TPelChargeJournal journal(path);
        const quint64 a = journal.BeginCharge(intent(QStringLiteral("500101")));
        const quint64 b = journal.BeginCharge(intent(QStringLiteral("500102")));
        const quint64 c = journal.BeginCharge(intent(QStringLiteral("500103")));
        journal.RecordAnswer(a, QStringLiteral("response=1&transactionid=7"), QDateTime(QDate(2026, 12, 13), QTime(10, 0, 2)));
        // Charge a is answered and closed as Recorded, so it must not come back as open.
        journal.CloseCharge(a, TPelChargeJournal::Closing::Recorded);
        journal.RecordAnswer(b, QStringLiteral("response=2"), QDateTime(QDate(2026, 12, 13), QTime(10, 0, 3)));
        // Ids are handed out consecutively within one session.
        EXPECT_EQ(c, b + 1);
    }
    TPelChargeJournal journal(path);
    EXPECT_FALSE(journal.HadTornTail());
    // Only b and c remain open, in the order they were begun.
    ASSERT_EQ(journal.OpenCharges().size(), 2);
    const JournalCharge &b = journal.OpenCharges()[0];
    EXPECT_EQ(b.intent.invoiceNo, QStringLiteral("500102"));
    EXPECT_EQ(b.intent.amount, QStringLiteral("149.00"));
    EXPECT_EQ(b.intent.paymentAmount, Currency::fromCents(14900));
    EXPECT_EQ(b.intent.vaultId, QStringLiteral("AR_70000"));
    EXPECT_EQ(b.intent.customerName, QStringLiteral("Ann Lee"));
    EXPECT_TRUE(b.intent.testMode);
    // intent(QString()) carries the same fixed time, milliseconds included.
    EXPECT_EQ(b.intent.time, intent(QString()).time);
    EXPECT_TRUE(b.answered);
    EXPECT_EQ(b.answer, QStringLiteral("response=2"));
    EXPECT_EQ(b.answerTime, QDateTime(QDate(2026, 12, 13), QTime(10, 0, 3)));
    EXPECT_FALSE(journal.OpenCharges()[1].answered);
    // OpenChargeFor finds an open charge by invoice number and returns nullptr for a closed one.
    EXPECT_EQ(journal.OpenChargeFor(QStringLiteral("500103"))->id, journal.OpenCharges()[1].id);
    EXPECT_EQ(journal.OpenChargeFor(QStringLiteral("500101")), nullptr);

    // New ids never repeat one still in the file.
    EXPECT_GT(journal.BeginCharge(intent(QStringLiteral("500104"))), journal.OpenCharges()[1].id);
}

TEST_F(ChargeJournal, IsEncryptedAndOwnerOnly)
{
    // The temporary journal is destroyed at once; what it wrote must hold no plain invoice number,
    // name or vault id.
    TPelChargeJournal(path).BeginCharge(intent(QStringLiteral("987654")));
    const QByteArray bytes = read(path);
    EXPECT_FALSE(bytes.contains("987654"));
    EXPECT_FALSE(bytes.contains("Ann Lee"));
    EXPECT_FALSE(bytes.contains("AR_70000"));
    // Only owner permission bits may be set: no read or write for group or others.
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
}

// A crash may cut the last entry at any byte, or leave blocks of zeros
// after it: the journal reads up to the last whole entry, and the next
// entry replaces the torn one.
TEST_F(ChargeJournal, ATornTailIsReadUpToTheLastWholeEntry)
{
    QByteArray whole;
    qint64 before = 0;
    {
        TPelChargeJournal journal(path);
        journal.BeginCharge(intent(QStringLiteral("500101")));
        // before is the size with one entry, so every cut from before + 1 up to whole.size() - 1
        // falls inside the second entry.
        before = QFileInfo(path).size();
        journal.BeginCharge(intent(QStringLiteral("500102")));
        whole = read(path);
    }
    QList<QByteArray> torn;
    for (qint64 cut = before + 1; cut < whole.size(); ++cut)
        torn << whole.left(cut);
    // One padded case keeps the first entry plus 5 bytes of the second before 4096 zeros; the
    // other keeps both whole entries and then adds zeros.
    torn << whole.left(before + 5) + QByteArray(4096, '\0') << whole + QByteArray(4096, '\0');
    for (const QByteArray &content : std::as_const(torn)) {
        write(path, content);
        SCOPED_TRACE(content.size());
        {
            TPelChargeJournal journal(path);
            // Only the zero-padded whole file starts with whole; it keeps both charges, and every
            // cut keeps one.
            const bool complete = content.startsWith(whole);
            ASSERT_EQ(journal.OpenCharges().size(), complete ? 2 : 1);
            // Every content built here differs in size from whole, so each counts as torn.
            EXPECT_EQ(journal.HadTornTail(), content.size() != whole.size());
            // This third entry must overwrite the torn bytes; the reopen below finds no tear and
            // the new entry last.
            journal.BeginCharge(intent(QStringLiteral("500103")));
        }
        TPelChargeJournal again(path);
        EXPECT_FALSE(again.HadTornTail());
        ASSERT_EQ(again.OpenCharges().size(), content.startsWith(whole) ? 3 : 2);
        EXPECT_EQ(again.OpenCharges().last().intent.invoiceNo, QStringLiteral("500103"));
    }

    // Cut inside the header: an empty journal.
    write(path, whole.left(5));
    // Five bytes are fewer than the header's eight; this reads as empty rather than throwing.
    EXPECT_TRUE(TPelChargeJournal(path).OpenCharges().isEmpty());
}

// Damage before the end is no crash: charges after it could be lost, so
// the journal refuses to be used.
TEST_F(ChargeJournal, DamageBeforeTheEndIsRefused)
{
    {
        TPelChargeJournal journal(path);
        journal.BeginCharge(intent(QStringLiteral("500101")));
        journal.BeginCharge(intent(QStringLiteral("500102")));
    }
    QByteArray bytes = read(path);
    // Flipping bit 0x40 of byte 20 damages the first entry while a whole entry still follows, so
    // this is no torn tail.
    bytes[20] = char(bytes[20] ^ 0x40);
    write(path, bytes);
    EXPECT_THROW(TPelChargeJournal journal(path), PelFormatError);

    // The first 8 bytes are the header; replacing them with other text must be refused.
    write(path, QByteArray("NOTOURS!") + bytes.mid(8));
    EXPECT_THROW(TPelChargeJournal journal(path), PelFormatError);
}

TEST_F(ChargeJournal, CompactEmptiesAJournalWithNothingOpen)
{
    TPelChargeJournal journal(path);
    const quint64 a = journal.BeginCharge(intent(QStringLiteral("500101")));
    journal.Compact();
    // More than the 8 bytes an empty journal takes.
    EXPECT_GT(QFileInfo(path).size(), 8); // an open charge is kept
    journal.CloseCharge(a, TPelChargeJournal::Closing::NotSent);
    journal.Compact();
    // With nothing open, Compact leaves only the 8-byte header.
    EXPECT_EQ(QFileInfo(path).size(), 8);
    EXPECT_TRUE(TPelChargeJournal(path).OpenCharges().isEmpty());
    // The compacted journal can still be appended to, and a reopen sees the new charge.
    journal.BeginCharge(intent(QStringLiteral("500102")));
    EXPECT_EQ(TPelChargeJournal(path).OpenCharges().size(), 1);
}
