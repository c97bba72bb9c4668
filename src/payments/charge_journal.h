#pragma once

#include "platform/currency.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

class StoredFileCipher;

// What the run was about to charge: written to disk before the sale goes
// out, so that a charge is never lost between the gateway and the tables.
struct ChargeIntent
{
    QString invoiceNo;
    QString orderId;
    QString amount; // the request's amount text
    Currency paymentAmount; // the invoice's
    QString vaultId;
    QString customerName; // as shown
    bool testMode = false;
    QDateTime time;
};

// A charge the journal holds: its intent and, once it arrived, the
// gateway's answer.
struct JournalCharge
{
    quint64 id = 0;
    ChargeIntent intent;
    bool answered = false;
    QString answer;
    QDateTime answerTime;
};

// The write-ahead journal of a profile's charges ("Payscape.Journal" in the
// profile folder), encrypted with the stored-file cipher entry by entry.
//
// A charge is opened (flushed to disk before the sale is posted), gets the
// gateway's answer as soon as it arrives (flushed too), and is closed once
// both tables hold what the answer says. A charge that is still open when
// the journal is read again was cut off somewhere on that way.
//
// The file: an 8-byte header, then entries of a 4-byte big-endian length,
// that many bytes of cipher text and a CRC-32 of both. Reading stops at the
// first entry that is cut short or damaged (a crash during a write); the
// next write starts there.
class TPelChargeJournal
{
public:
    enum class Closing {
        Recorded,   // the answer is in the tables
        NotSent,    // the request never left the program
        NotCharged, // the gateway holds no sale for the order
        Cleared,    // the user cleared an unknown outcome
    };

    // Reads the journal at `path`; an absent file is an empty journal.
    // Throws PelIoError when the file cannot be read.
    explicit TPelChargeJournal(QString path);
    ~TPelChargeJournal();
    TPelChargeJournal(const TPelChargeJournal &) = delete;
    TPelChargeJournal &operator=(const TPelChargeJournal &) = delete;

    static QString FileNameIn(const QString &profileFolder);
    const QString &Path() const { return m_path; }

    // Open charges, oldest first.
    const QList<JournalCharge> &OpenCharges() const { return m_open; }
    // The open charge of an invoice, or null.
    const JournalCharge *OpenChargeFor(const QString &invoiceNo) const;
    const JournalCharge *OpenCharge(quint64 id) const;

    // Writes the intent and flushes it to disk; returns the charge's id.
    quint64 BeginCharge(const ChargeIntent &intent);
    // Appends the gateway's answer and flushes it to disk.
    void RecordAnswer(quint64 id, const QString &answer, const QDateTime &time);
    // Closes the charge. Not flushed on its own: replaying a charge whose
    // close was lost finds its answer already in the tables.
    void CloseCharge(quint64 id, Closing how);
    // With no open charge, empties the file (it would otherwise grow with
    // every charge ever made).
    void Compact();

    // Bytes of whole entries read when the journal was opened, and whether
    // a damaged or cut-off tail followed them.
    qint64 ValidLength() const { return m_validLength; }
    bool HadTornTail() const { return m_tornTail; }

    // Time spent writing and flushing entries since the journal was read.
    qint64 WriteNanoseconds() const { return m_writeNs; }

    // All I/O failures throw PelIoError naming the journal file.

private:
    void read();
    void apply(const QByteArray &payload);
    void append(const QByteArray &payload, bool flush);
    void openForWriting();
    [[noreturn]] void fail(const QString &what, int err) const;

    QString m_path;
    std::unique_ptr<StoredFileCipher> m_cipher;
    QList<JournalCharge> m_open;
    quint64 m_lastId = 0;
    qint64 m_validLength = 0;
    bool m_tornTail = false;
    int m_fd = -1;
    qint64 m_writeNs = 0;
};
