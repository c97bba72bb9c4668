#pragma once

#include "payments/charge_journal.h"

#include <QDateTime>
#include <QList>
#include <QString>

class GatewayAnswer;
class TPelGatewayClient;
class TPelProfile;
struct GatewayTransaction;
struct PayscapeResult;

// Brings the outcome of a journaled charge into the profile's tables: the
// answer appended to the results table, the invoice marked, both tables
// saved, then the charge closed in the journal. Also settles charges that
// were cut off before that end, from their journaled answer or from the
// gateway's own record of the order.
class TPelChargeRecorder
{
public:
    // What one recorded answer said.
    struct Recorded
    {
        int response = 0;
        QString responseCodeText; // "response_code" as received
        int responseCode = 0;
        QString responseText;
        QString transactionId;
        bool paid = false; // the invoice was marked paid
        bool invoiceFound = true;
    };

    enum class Outcome {
        Recorded,   // the gateway's answer is in the tables
        NotCharged, // the gateway holds no sale for the order
        Unknown,    // nobody can say yet: the invoice must not be charged
    };
    struct Settlement
    {
        Outcome outcome = Outcome::Unknown;
        QList<Recorded> results;
        // Why the outcome stays unknown.
        QString reason;
    };

    TPelChargeRecorder(TPelProfile &profile, TPelChargeJournal &journal);

    // A gateway that holds no sale for an order this long after the sale
    // was about to go out never got it. Shorter than the longest a sale can
    // be on its way, an absent sale could still arrive.
    void SetSettleTime(qint64 ms) { m_settleMs = ms; }
    static qint64 DefaultSettleTime();

    // Records the answer of an open charge, stamped `time`: AddResult, the
    // mark, SaveTable of the invoice table and the results table, then the
    // charge is closed. With `replay` an answer already in the results
    // table (same invoice, time stamp and transaction) is not added again.
    // Throws PelIoError when a table cannot be saved: the charge then stays
    // open with its answer, to be replayed.
    Recorded RecordAnswer(const JournalCharge &charge, const GatewayAnswer &answer, const QDateTime &time,
                          bool replay = false);

    // Settles a charge that is open in the journal: replays its answer, or
    // asks `gateway` (null: nobody to ask) for the order's transactions and
    // records those not yet in the results table. Throws like RecordAnswer.
    Settlement Settle(const JournalCharge &charge, TPelGatewayClient *gateway);

    // Time spent saving the two tables.
    qint64 SaveNanoseconds() const { return m_saveNs; }

    // The problem entry of an answer that did not mark the invoice paid.
    static QString FailureText(const JournalCharge &charge, const Recorded &result);
    // The entry of a charge whose outcome nobody can tell.
    static QString UnknownText(const QString &orderId);

private:
    // Appends the result unless `replay` finds it recorded already.
    void addResult(const PayscapeResult &result, bool replay);
    // Marks the invoice paid (1) or failed (2); false when it is gone.
    bool mark(const QString &invoiceNo, bool paid);
    void saveBoth();

    TPelProfile &m_profile;
    TPelChargeJournal &m_journal;
    qint64 m_settleMs;
    qint64 m_saveNs = 0;
};
