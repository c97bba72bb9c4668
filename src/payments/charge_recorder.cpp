/*
 * Brings a journaled charge's outcome into the profile's tables. The gateway's answer becomes a
 * results row and the invoice is marked. Both tables are then saved, and only after that is the
 * charge closed in the journal, so a failure anywhere earlier leaves the charge open for replay.
 * RecordAnswer handles a fresh answer. Settle handles charges found open: it replays a journaled
 * answer, or else asks the gateway for the order's transactions. Both paths share addResult, mark
 * and saveBoth. Settle closes a charge as NotCharged only once the settle time has passed since
 * its intent was written.
 */
#include "payments/charge_recorder.h"

#include "invoices/memory_table.h"
#include "invoices/profile_invoices.h"
#include "payments/gateway_answer.h"
#include "payments/gateway_client.h"
#include "payments/payscape.h"
#include "platform/clock.h"
#include "platform/crash_reporter.h"
#include "platform/elapsed_total.h"
#include "platform/platform.h"
#include "settings/profile.h"

#include <QSet>

TPelChargeRecorder::TPelChargeRecorder(TPelProfile &profile, TPelChargeJournal &journal)
    : m_profile(profile), m_journal(journal), m_settleMs(DefaultSettleTime())
{
}

// The sum is widened to qint64 before the add, so two large int timeouts cannot overflow. For
// example, a 10000 ms connect timeout and a 30000 ms read timeout give 40000 ms.
qint64 TPelChargeRecorder::DefaultSettleTime()
{
    // The longest a sale can take: connecting, then waiting for its answer.
    const GatewayTransportOptions options;
    return qint64(options.connectTimeoutMs) + options.readTimeoutMs;
}

QString TPelChargeRecorder::UnknownText(const QString &orderId)
{
    return QStringLiteral("Charge outcome unknown: check the gateway's transactions for order %1 before charging "
                          "it again.")
        .arg(orderId);
}

QString TPelChargeRecorder::FailureText(const JournalCharge &charge, const Recorded &result)
{
    return result.responseCodeText + QStringLiteral(" - ") + ResponseCodeText(result.responseCode)
        + QStringLiteral("\r\nReason: ") + result.responseText + QStringLiteral("\r\nVault ID: ")
        + charge.intent.vaultId + QStringLiteral("\r\nCustomer Name: ") + charge.intent.customerName
        + QStringLiteral("\r\nAmount: ") + charge.intent.amount;
}

// Without `replay` the result is always appended. With it, rows are scanned newest first, and the
// add is dropped when one matches invoice, time stamp and transaction id all at once. This covers
// a run whose save reached the table but whose journal close did not.
void TPelChargeRecorder::addResult(const PayscapeResult &result, bool replay)
{
    TPelPayscape &results = m_profile.Payscape();
    if (replay) {
        const MemoryTable &table = results.Table();
        const int invoiceCol = table.field(QStringLiteral("InvoiceNo"));
        const int stampCol = table.field(QStringLiteral("TimeStamp"));
        const int idCol = table.field(QStringLiteral("TransactionID"));
        for (int row = table.rowCount() - 1; row >= 0; --row) {
            if (table.text(row, invoiceCol) == result.invoiceNo && table.dateTime(row, stampCol) == result.timeStamp
                && table.text(row, idCol) == result.transactionID)
                return;
        }
    }
    results.AddResult(result);
}

// An invoice that locate cannot find is left untouched, and the caller reports it through
// invoiceFound.
bool TPelChargeRecorder::mark(const QString &invoiceNo, bool paid)
{
    MemoryTable &table = m_profile.Invoices().Table();
    const int row = table.locate(QStringLiteral("InvoiceNo"), invoiceNo);
    if (row < 0)
        return false;
    MemRecord record = table.record(row);
    record.setValue(QStringLiteral("Finalized"), paid ? 1 : 2);
    table.post(row, record);
    return true;
}

void TPelChargeRecorder::saveBoth()
{
    // The guard is handed m_saveNs, the total that SaveNanoseconds reports. The invoice table is
    // saved before the results table.
    const ElapsedTotal count(m_saveNs);
    m_profile.Invoices().SaveTable();
    m_profile.Payscape().SaveTable();
}

// The stored row takes invoice, name and amount from the intent and the rest from the answer. The
// row is stamped with `time`, which on replay is the journaled answer time, so a repeat replay
// matches the same row.
TPelChargeRecorder::Recorded TPelChargeRecorder::RecordAnswer(const JournalCharge &charge,
                                                              const GatewayAnswer &answer, const QDateTime &time,
                                                              bool replay)
{
    PayscapeResult result;
    result.invoiceNo = charge.intent.invoiceNo;
    result.timeStamp = time;
    result.response = answer.Number(QStringLiteral("response"));
    result.responseCode = answer.Number(QStringLiteral("response_code"));
    result.responseText = answer.Text(QStringLiteral("responsetext"));
    result.authCode = answer.Text(QStringLiteral("authcode"));
    result.transactionID = answer.Text(QStringLiteral("transactionid"));
    result.avsResponse = answer.Text(QStringLiteral("avsresponse"));
    result.cvvResponse = answer.Text(QStringLiteral("cvvresponse"));
    result.paymentAmount = charge.intent.paymentAmount;
    result.customerName = charge.intent.customerName;
    addResult(result, replay);

    Recorded out;
    out.response = result.response;
    // responseCodeText keeps the code exactly as received, for FailureText, next to its numeric
    // form.
    out.responseCodeText = answer.Text(QStringLiteral("response_code"));
    out.responseCode = result.responseCode;
    out.responseText = result.responseText;
    out.transactionId = result.transactionID;
    // Only an approval outside test mode finalizes the invoice.
    out.paid = answer.Text(QStringLiteral("response")) == QLatin1String("1") && !charge.intent.testMode;
    out.invoiceFound = mark(charge.intent.invoiceNo, out.paid);
    saveBoth();
    // The close comes last on purpose. If saveBoth throws, the charge stays open with its answer
    // and Settle replays it later.
    m_journal.CloseCharge(charge.id, TPelChargeJournal::Closing::Recorded);
    return out;
}

TPelChargeRecorder::Settlement TPelChargeRecorder::Settle(const JournalCharge &charge, TPelGatewayClient *gateway)
{
    Settlement out;
    // A charge marked answered but holding an empty answer is treated like an unanswered one and
    // falls through to the gateway query.
    if (charge.answered && !charge.answer.isEmpty()) {
        try {
            const GatewayAnswer answer = ParseGatewayAnswer(charge.answer);
            out.outcome = Outcome::Recorded;
            out.results.append(RecordAnswer(charge, answer, charge.answerTime, true));
            return out;
        } catch (const PelFormatError &) {
            // An answer nobody can read: ask the gateway instead.
        }
    }
    if (!gateway) {
        out.reason = QStringLiteral("The payment gateway was not asked.");
        return out;
    }
    // The report lists the sales of the account that made them.
    if (charge.intent.testMode != m_profile.Payscape().TestMode()) {
        out.reason = charge.intent.testMode
            ? QStringLiteral("The charge was made in test mode, which is now off.")
            : QStringLiteral("The charge was made outside test mode, which is now on.");
        return out;
    }
    // A failed query leaves the outcome Unknown, with the exception's message as the reason, and
    // nothing is closed.
    QList<GatewayTransaction> sales;
    try {
        sales = gateway->QueryTransactions(charge.intent.orderId);
    } catch (const std::exception &e) {
        out.reason = CrashReporter::MessageOf(e);
        return out;
    }

    // What the results table already holds of the invoice: every answer's
    // transaction id, and those recorded since this charge was begun.
    QSet<QString> known;
    QSet<QString> sinceCharge;
    {
        const MemoryTable &table = m_profile.Payscape().Table();
        const int invoiceCol = table.field(QStringLiteral("InvoiceNo"));
        const int stampCol = table.field(QStringLiteral("TimeStamp"));
        const int idCol = table.field(QStringLiteral("TransactionID"));
        for (int row = 0; row < table.rowCount(); ++row) {
            if (table.text(row, invoiceCol) != charge.intent.invoiceNo)
                continue;
            const QString id = table.text(row, idCol);
            known.insert(id);
            // Rows stamped at or after the intent's time count as this charge's own. For example,
            // with an intent at 12:00:00, a row stamped 12:00:03 belongs to this charge, while one
            // stamped 11:58:00 is an earlier charge's.
            if (table.dateTime(row, stampCol) >= charge.intent.time)
                sinceCharge.insert(id);
        }
    }
    bool approved = false;
    const QDateTime now = Platform::clock().now();
    // Each sale is handled in one of three ways. A sale the table has never seen is added, stamped
    // now. A sale already recorded since this charge is reported but not added again. A sale
    // recorded before this charge is ignored. Sales without a transaction id are skipped entirely.
    for (const GatewayTransaction &sale : std::as_const(sales)) {
        if (sale.transactionId.isEmpty())
            continue;
        const bool fresh = !known.contains(sale.transactionId);
        if (!fresh && !sinceCharge.contains(sale.transactionId))
            continue; // an answer of an earlier charge
        if (fresh) {
            PayscapeResult result;
            result.invoiceNo = charge.intent.invoiceNo;
            result.timeStamp = now;
            result.response = sale.response;
            result.responseCode = sale.responseCode;
            result.responseText = sale.responseText;
            result.authCode = sale.authCode;
            result.transactionID = sale.transactionId;
            result.paymentAmount = charge.intent.paymentAmount;
            result.customerName = charge.intent.customerName;
            addResult(result, false);
            known.insert(sale.transactionId);
        }
        Recorded r;
        r.response = sale.response;
        r.responseCodeText = QString::number(sale.responseCode);
        r.responseCode = sale.responseCode;
        r.responseText = sale.responseText;
        r.transactionId = sale.transactionId;
        out.results.append(r);
        // One approval among several listed sales is enough to make the invoice paid.
        approved = approved || sale.response == 1;
    }
    // Every reported sale shares one paid and found value, because the invoice is marked only
    // once.
    if (!out.results.isEmpty()) {
        const bool paid = approved && !charge.intent.testMode;
        const bool found = mark(charge.intent.invoiceNo, paid);
        for (Recorded &r : out.results) {
            r.paid = paid;
            r.invoiceFound = found;
        }
        saveBoth();
        m_journal.CloseCharge(charge.id, TPelChargeJournal::Closing::Recorded);
        out.outcome = Outcome::Recorded;
        return out;
    }
    // This point is reached when the gateway lists nothing for this charge. For example, with an
    // intent at 12:00:00 and a 40000 ms settle time, a query at 12:00:50 gives 50000 ≥ 40000, so
    // the charge is closed as NotCharged. A query at 12:00:20 leaves it Unknown.
    if (charge.intent.time.msecsTo(now) >= m_settleMs) {
        m_journal.CloseCharge(charge.id, TPelChargeJournal::Closing::NotCharged);
        out.outcome = Outcome::NotCharged;
        return out;
    }
    // The outcome stays Unknown and the charge stays open, so a later Settle can ask again.
    out.reason = QStringLiteral("The gateway holds no sale for the order yet; one sent moments ago may still arrive.");
    return out;
}
