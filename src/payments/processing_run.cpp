/*
 * Runs a batch of gateway sales for one profile's invoices and settles sales whose outcome an
 * earlier run never recorded. Every entry point opens a Session that holds the profile folder's
 * lock, the charge journal and the recorder for the length of one call. ProcessInvoices first
 * settles the journal's open charges, then for each invoice checks for skips, queries the customer
 * vault and hands off to ProcessInvoice, which writes the charge to the journal before posting it
 * and writes the answer there before the recorder stores it in the tables. Caller hooks receive
 * errors, status and the cancel question; PelRunStopped ends the run, while other exceptions count
 * as one failed invoice.
 */
#include "payments/processing_run.h"

#include "invoices/memory_table.h"
#include "invoices/profile_invoices.h"
#include "payments/charge_recorder.h"
#include "payments/compose_request.h"
#include "payments/customer_name.h"
#include "payments/gateway_answer.h"
#include "payments/gateway_client.h"
#include "payments/gateway_invoice.h"
#include "payments/payscape.h"
#include "platform/busy_state.h"
#include "platform/clock.h"
#include "platform/crash_reporter.h"
#include "platform/elapsed_total.h"
#include "platform/instance_lock.h"
#include "platform/platform.h"
#include "platform/regional_settings.h"
#include "platform/tls_trust.h"
#include "server/sw21_traffic_log.h"
#include "settings/profile.h"

#include <QLockFile>
#include <QtDebug>

namespace {

QString yesNo(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// The amount comes in already formatted, and callers pass it in differing forms: raw journal text,
// gateway amount text or regional currency.
QString customerLines(const QString &vaultId, const QString &name, const QString &amount)
{
    return QStringLiteral("\r\nVault ID: ") + vaultId + QStringLiteral("\r\nCustomer Name: ") + name
        + QStringLiteral("\r\nAmount: ") + amount;
}

// Used where the answer is already in the journal but could not be stored in the tables.
const QString kKeptInJournal = QStringLiteral(
    "\r\nThe run was stopped before the next charge. The gateway's answer is kept in the charge journal and is "
    "recorded when the processing window is opened again.");

} // namespace

// Owns the lock for as long as it lives; members are destroyed in reverse order, so the recorder
// and the journal go before QLockFile releases the lock.
struct TPelProcessingRun::Session
{
    QLockFile lock;
    std::unique_ptr<TPelChargeJournal> journal;
    std::unique_ptr<TPelChargeRecorder> recorder;

    explicit Session(const QString &lockFile) : lock(lockFile) {}
};

TPelProcessingRun::TPelProcessingRun(TPelProfile &profile, TPelGatewayClient &gateway, QString logFolder)
    : m_profile(profile),
      m_gateway(gateway),
      m_logFolder(std::move(logFolder)),
      m_settleMs(TPelChargeRecorder::DefaultSettleTime())
{
}

TPelProcessingRun::~TPelProcessingRun() = default;

QString TPelProcessingRun::LockFileIn(const QString &profileFolder)
{
    return profileFolder + QStringLiteral("Payscape.lock");
}

QString TPelProcessingRun::LockedText()
{
    return QStringLiteral("The invoices of this profile are being processed by another Pellucan window. Try again "
                          "when that run has ended.");
}

// The lock is taken before the journal is opened, so two windows never work on the same journal; a
// held lock throws PelError with LockedText.
std::unique_ptr<TPelProcessingRun::Session> TPelProcessingRun::openSession()
{
    const QString folder = m_profile.Folder();
    auto session = std::make_unique<Session>(LockFileIn(folder));
    if (!TryLockInFolder(session->lock, folder))
        throw PelError(LockedText());
    session->journal = std::make_unique<TPelChargeJournal>(TPelChargeJournal::FileNameIn(folder));
    session->recorder = std::make_unique<TPelChargeRecorder>(m_profile, *session->journal);
    session->recorder->SetSettleTime(m_settleMs);
    return session;
}

void TPelProcessingRun::Log(const QString &message) const
{
    // A failure to write the traffic log only warns, so logging never stops or fails a charge.
    try {
        WriteTrafficLog(m_logFolder, message);
    } catch (const std::exception &e) {
        qWarning("Could not write the traffic log: %s", e.what());
    }
}

void TPelProcessingRun::addError(const QString &invoiceNo, const QString &text)
{
    // Without hooks, or without an addError hook, the error is dropped.
    if (m_hooks && m_hooks->addError)
        m_hooks->addError(invoiceNo, text);
}

void TPelProcessingRun::status(const QString &text)
{
    // Time spent in the status hook is added to m_timings.pauses.
    const ElapsedTotal watch(m_timings.pauses);
    if (m_hooks && m_hooks->showStatus)
        m_hooks->showStatus(text, 10);
}

// Counts each invoice in at most one tally. processOne clears m_tallied, and only the first call
// counts: if settleAfterFailure tallies an approval and the PelError then reaches processOne's
// catch, its failed tally is ignored.
void TPelProcessingRun::tally(RunSummary::Tally &tally, Currency amount)
{
    if (m_tallied)
        return;
    m_tallied = true;
    tally.add(amount);
}

// Settles every open charge with the gateway and logs each outcome. It returns entries for
// recorded answers that did not pay and, flagged unknown, for charges whose outcome is still
// unknown; a NotCharged outcome gives only a log line.
QList<TPelProcessingRun::Entry> TPelProcessingRun::settleAll(Session &session)
{
    QList<Entry> entries;
    // A copy: settling closes charges, which takes them off the list.
    const QList<JournalCharge> open = session.journal->OpenCharges();
    for (const JournalCharge &charge : open) {
        const TPelChargeRecorder::Settlement s = session.recorder->Settle(charge, &m_gateway);
        const QString order = charge.intent.orderId;
        switch (s.outcome) {
        case TPelChargeRecorder::Outcome::Recorded:
            for (const TPelChargeRecorder::Recorded &r : s.results) {
                Log(QStringLiteral("Invoice: %1, Reponse: %2, TransID: %3, recorded after the run was cut off")
                        .arg(order)
                        .arg(r.response)
                        .arg(r.transactionId));
                if (!r.paid)
                    entries.append({charge.intent.invoiceNo, TPelChargeRecorder::FailureText(charge, r)});
            }
            break;
        case TPelChargeRecorder::Outcome::NotCharged:
            Log(QStringLiteral("Invoice: %1, the gateway holds no charge for the order").arg(order));
            break;
        case TPelChargeRecorder::Outcome::Unknown:
            Log(QStringLiteral("Invoice: %1, charge outcome unknown: %2").arg(order, s.reason));
            entries.append({charge.intent.invoiceNo,
                            TPelChargeRecorder::UnknownText(order) + QStringLiteral("\r\n") + s.reason
                                + customerLines(charge.intent.vaultId, charge.intent.customerName,
                                                charge.intent.amount),
                            true});
            break;
        }
    }
    // Compacted once, after all charges are settled.
    session.journal->Compact();
    return entries;
}

QList<TPelProcessingRun::Entry> TPelProcessingRun::SettleOpenCharges()
{
    const BusyScope busy;
    std::unique_ptr<Session> session = openSession();
    // The lock is still taken when nothing is open, so a profile locked by another window throws
    // even then.
    if (session->journal->OpenCharges().isEmpty())
        return {};
    return settleAll(*session);
}

QList<JournalCharge> TPelProcessingRun::UnknownCharges()
{
    // The session, and with it the lock, lasts only for this call.
    return openSession()->journal->OpenCharges();
}

void TPelProcessingRun::ClearUnknownCharge(quint64 id)
{
    std::unique_ptr<Session> session = openSession();
    const JournalCharge *charge = session->journal->OpenCharge(id);
    if (!charge)
        return;
    // The order is copied before CloseCharge, which takes the charge off the open list that the
    // pointer points into.
    const QString order = charge->intent.orderId;
    session->journal->CloseCharge(id, TPelChargeJournal::Closing::Cleared);
    session->journal->Compact();
    Log(QStringLiteral("Invoice: %1, charge outcome unknown, cleared by the user").arg(order));
}

void TPelProcessingRun::ProcessInvoices(const QStringList &invoiceNos, const ProcessingHooks &hooks)
{
    // Per-run state is reset here; m_hooks points to the caller's hooks only during this call and
    // is cleared again on both shown exits.
    m_hooks = &hooks;
    m_summary = RunSummary();
    m_summary.testMode = m_profile.Payscape().TestMode();
    m_stop.clear();
    m_errorCount = 0;
    m_timings = RunTimings();
    const ElapsedTotal total(m_timings.total);
    const BusyScope busy;
    std::unique_ptr<Session> session;
    try {
        // If opening the session or the first settlement fails, the message goes to m_stop and no
        // invoice is touched.
        session = openSession();
        // An unknown outcome of an invoice of this run is listed when the
        // run comes to it.
        for (const Entry &e : settleAll(*session)) {
            // For example, an unknown outcome for invoice 1001, which is in this run, is reported
            // by processOne when the loop reaches it; one for 1002, outside the run, and every
            // non-unknown entry are reported here.
            if (!e.unknown || !invoiceNos.contains(e.invoiceNo))
                addError(e.invoiceNo, e.text);
        }
        m_lastCodes.clear();
        // Read once, before any charge of this run, so answers received during the run do not
        // change which invoices are skipped.
        if (m_profile.Payscape().NoRetryHardDeclines())
            m_lastCodes = m_profile.Payscape().LastResponseCodes();
    } catch (const std::exception &e) {
        m_stop = CrashReporter::MessageOf(e);
        m_hooks = nullptr;
        return;
    }

    bool dontAsk = false;
    const int count = int(invoiceNos.size());
    int n = 0;
    const auto running = [&] {
        // A missing running hook counts as running; a cancel through BusyState ends the loop as
        // well.
        return (!hooks.running || hooks.running()) && !BusyState::instance().cancelRequested();
    };
    for (const QString &invoiceNo : invoiceNos) {
        if (!running())
            break;
        if (hooks.processMessages)
            hooks.processMessages();
        // Checked again because processing messages can close the window or request a cancel.
        if (!running())
            break;
        // Once ten exceptions have been counted, the user is asked: Yes ends the run, No resets
        // the count so the question returns after ten more, and NoToAll never asks again. Without
        // an askCancel hook the answer is No.
        if (!dontAsk && m_errorCount >= 10) {
            const ErrorQuestionAnswer answer = hooks.askCancel ? hooks.askCancel() : ErrorQuestionAnswer::No;
            if (answer == ErrorQuestionAnswer::Yes)
                break;
            if (answer == ErrorQuestionAnswer::No)
                m_errorCount = 0;
            else if (answer == ErrorQuestionAnswer::NoToAll)
                dontAsk = true;
        }
        // Counts every invoice that was tried, skips included, for the "(n/count)" status prefix.
        ++n;
        try {
            processOne(*session, n, count, invoiceNo);
        } catch (const PelRunStopped &e) {
            addError(invoiceNo, e.message());
            m_stop = e.message();
            break;
        }
    }
    try {
        // Compacted even after a stop; a failure only warns.
        session->journal->Compact();
    } catch (const std::exception &e) {
        qWarning("Could not compact the charge journal: %s", e.what());
    }
    m_timings.journal = session->journal->WriteNanoseconds();
    m_timings.tableSaves = session->recorder->SaveNanoseconds();
    m_hooks = nullptr;
}

void TPelProcessingRun::processOne(Session &session, int n, int count, const QString &invoiceNo)
{
    MemoryTable &table = m_profile.Invoices().Table();
    // An invoice number missing from the invoice table is passed over without an error or a tally.
    const int row = table.locate(QStringLiteral("InvoiceNo"), invoiceNo);
    if (row < 0)
        return;
    const GatewayInvoice invoice = GatewayInvoice::fromRow(table, row);
    TPelPayscape &payscape = m_profile.Payscape();
    const QString counter = QStringLiteral("(%1/%2) ").arg(n).arg(count);
    // Opens this invoice's single tally slot.
    m_tallied = false;
    // Finalized invoices are skipped only outside test mode; in test mode they still go to the
    // gateway.
    if (invoice.finalized == 1 && !payscape.TestMode()) {
        status(counter + QStringLiteral("Skipping PAID Invoice: ") + invoice.invoiceNo);
        tally(m_summary.skipped, invoice.paymentAmount);
        return;
    }
    try {
        const QString vaultId = VaultIdOf(payscape.Prefix(), invoice.billingCustomerId);
        const QString name = CustomerName::DisplayName(invoice.customerName);
        // A charge whose outcome is unknown is never made again on a guess.
        if (const JournalCharge *open = session.journal->OpenChargeFor(invoice.invoiceNo)) {
            addError(invoice.invoiceNo,
                     TPelChargeRecorder::UnknownText(open->intent.orderId)
                         + customerLines(open->intent.vaultId, open->intent.customerName, open->intent.amount));
            tally(m_summary.skipped, invoice.paymentAmount);
            return;
        }
        // value() gives 0 for an invoice with no recorded answer.
        if (payscape.NoRetryHardDeclines() && TPelPayscape::IsHardDecline(m_lastCodes.value(invoice.invoiceNo))) {
            addError(invoice.invoiceNo,
                     QStringLiteral("Skipped: The card issuer asked not to charge this card again (code %1). Update "
                                    "the customer's payment data first.")
                             .arg(m_lastCodes.value(invoice.invoiceNo))
                         + customerLines(vaultId, name,
                                         FormatGatewayAmount(invoice.paymentAmount.toPlainString(4))));
            tally(m_summary.skipped, invoice.paymentAmount);
            return;
        }
        status(counter + QStringLiteral("Querying customer vault for ") + vaultId);
        VaultLookup lookup;
        {
            const ElapsedTotal watch(m_timings.network);
            lookup = m_gateway.QueryCustomerVault(vaultId, invoice);
        }
        // Counted as failed but not toward the ten-error question, which counts only exceptions.
        if (lookup.status == TVaultStatus::vsVaultError) {
            addError(invoice.invoiceNo,
                     QStringLiteral("Customer Vault Error: \r\nResponse: ") + lookup.errorText
                         + customerLines(vaultId, name, Platform::regional().formatCurrency(invoice.paymentAmount)));
            tally(m_summary.failed, invoice.paymentAmount);
            return;
        }
        status(counter + QStringLiteral("Processing Invoice: ") + invoice.invoiceNo);
        ProcessInvoice(session, invoice, lookup.status);
    } catch (const PelRunStopped &) {
        tally(m_summary.failed, invoice.paymentAmount);
        throw;
    } catch (const TPelUntrustedCertificateError &e) {
        // Nothing reaches a gateway that is not trusted; every other
        // invoice would end the same way.
        tally(m_summary.failed, invoice.paymentAmount);
        throw PelRunStopped(e.message() + QStringLiteral("\r\nNothing was sent. The run was stopped."));
    } catch (const std::exception &e) {
        // One failed invoice; the run goes on with the next one.
        ++m_errorCount;
        CrashReporter::instance().HandledException(e);
        addError(invoice.invoiceNo, CrashReporter::MessageOf(e));
        tally(m_summary.failed, invoice.paymentAmount);
    }
}

void TPelProcessingRun::ProcessInvoice(Session &session, const GatewayInvoice &invoice, TVaultStatus status)
{
    TPelPayscape &payscape = m_profile.Payscape();
    // The composer can mark an invoice as skipped, with or without an explanatory text.
    const ComposedRequest composed = ComposeTransactRequest(invoice, status, payscape);
    const TransactRequest &request = composed.request;
    const QString orderId = request.Value(QStringLiteral("orderid"));
    const QString amount = request.Value(QStringLiteral("amount"));
    if (composed.skip && !composed.skipText.isEmpty())
        addError(invoice.invoiceNo, composed.skipText);
    // Logged before the skip check, so skipped invoices appear in the traffic log too.
    Log(QStringLiteral("Invoice: %1, Amount: %2, Skip: %3, Test Mode: %4")
            .arg(orderId, amount, yesNo(composed.skip), yesNo(payscape.TestMode())));
    if (composed.skip) {
        tally(m_summary.skipped, invoice.paymentAmount);
        return;
    }

    JournalCharge charge;
    charge.intent.invoiceNo = invoice.invoiceNo;
    charge.intent.orderId = orderId;
    charge.intent.amount = amount;
    charge.intent.paymentAmount = invoice.paymentAmount;
    charge.intent.vaultId = request.Value(QStringLiteral("customer_vault_id"));
    charge.intent.customerName = CustomerName::DisplayName(invoice.customerName);
    charge.intent.testMode = payscape.TestMode();
    charge.intent.time = Platform::clock().now();
    try {
        // If the intent cannot be written down, the run stops without posting.
        charge.id = session.journal->BeginCharge(charge.intent);
    } catch (const std::exception &e) {
        throw PelRunStopped(CrashReporter::MessageOf(e)
                            + QStringLiteral("\r\nNothing was sent for this invoice. The run was stopped: no charge "
                                             "is made before it is written down."));
    }

    QString answer;
    try {
        const ElapsedTotal watch(m_timings.network);
        answer = m_gateway.PostToGateway(request);
    } catch (const TPelGatewayNotSentError &) {
        session.journal->CloseCharge(charge.id, TPelChargeJournal::Closing::NotSent);
        throw;
    } catch (const TPelUntrustedCertificateError &) {
        session.journal->CloseCharge(charge.id, TPelChargeJournal::Closing::NotSent);
        throw;
    } catch (const std::exception &e) {
        // The sale may have been made all the same.
        const QString message = CrashReporter::MessageOf(e);
        // The outcome is uncertain, so the gateway is asked. settleAfterFailure's text is appended
        // and may already tally the invoice; the PelError then counts as one error in processOne.
        throw PelError(message + settleAfterFailure(session, charge));
    }

    const QDateTime at = Platform::clock().now();
    QString journalProblem;
    try {
        // A failure here is held back until the answer has reached the tables and the tally.
        session.journal->RecordAnswer(charge.id, answer, at);
        charge.answered = true;
        charge.answer = answer;
        charge.answerTime = at;
    } catch (const std::exception &e) {
        // The answer still goes into the tables; then the run stops.
        journalProblem = CrashReporter::MessageOf(e);
    }
    const auto stopForJournal = [&] {
        if (!journalProblem.isEmpty())
            throw PelRunStopped(journalProblem + QStringLiteral("\r\nThe answer was recorded; the run was stopped: "
                                                                "no charge is made before it is written down."));
    };
    Log(QStringLiteral("Invoice: %1, Length: %2").arg(orderId).arg(answer.size()));
    // An empty answer is settled with the gateway; its tally from settleAfterFailure, if any, wins
    // over the failed one below.
    if (answer.isEmpty()) {
        addError(invoice.invoiceNo,
                 QStringLiteral("The payment gateway's answer was empty.") + settleAfterFailure(session, charge));
        tally(m_summary.failed, invoice.paymentAmount);
        stopForJournal();
        return;
    }

    GatewayAnswer parsed;
    try {
        // A parse failure is settled the same way as a failed post.
        parsed = ParseGatewayAnswer(answer);
    } catch (const std::exception &e) {
        const QString message = CrashReporter::MessageOf(e);
        throw PelError(message + settleAfterFailure(session, charge));
    }
    Log(QStringLiteral("Invoice: %1, Reponse: %2, TransID: %3")
            .arg(orderId)
            .arg(parsed.Number(QStringLiteral("response")))
            .arg(parsed.Text(QStringLiteral("transactionid"))));

    TPelChargeRecorder::Recorded recorded;
    try {
        // The journal already holds the answer, so a failure to store it stops the run; the next
        // opening of the processing window records it.
        recorded = session.recorder->RecordAnswer(charge, parsed, at);
    } catch (const std::exception &e) {
        throw PelRunStopped(CrashReporter::MessageOf(e) + kKeptInJournal);
    }
    if (!recorded.paid)
        addError(invoice.invoiceNo, TPelChargeRecorder::FailureText(charge, recorded));
    // 1 is approved and 2 declined; any other response counts as failed.
    if (recorded.response == 1)
        tally(m_summary.approved, invoice.paymentAmount);
    else if (recorded.response == 2)
        tally(m_summary.declined, invoice.paymentAmount);
    else
        tally(m_summary.failed, invoice.paymentAmount);
    // Runs only after the answer is recorded and tallied.
    stopForJournal();
}

// Returns text to append to an error message. A Recorded outcome tallies approved if any result
// approved, otherwise declined if any declined, otherwise failed; NotCharged and Unknown leave the
// tally to the caller.
QString TPelProcessingRun::settleAfterFailure(Session &session, const JournalCharge &charge)
{
    TPelChargeRecorder::Settlement s;
    try {
        // If settling itself throws, the run stops, and the charge stays open in the journal.
        s = session.recorder->Settle(charge, &m_gateway);
    } catch (const std::exception &e) {
        throw PelRunStopped(CrashReporter::MessageOf(e) + kKeptInJournal);
    }
    const QString order = charge.intent.orderId;
    switch (s.outcome) {
    case TPelChargeRecorder::Outcome::Recorded: {
        QString lines;
        bool approved = false;
        bool declined = false;
        for (const TPelChargeRecorder::Recorded &r : s.results) {
            lines += QStringLiteral("\r\nThe gateway's transactions show order %1: %2 - %3 (transaction %4).")
                         .arg(order, r.responseCodeText, ResponseCodeText(r.responseCode), r.transactionId);
            approved = approved || r.response == 1;
            declined = declined || r.response == 2;
        }
        // Only the first result's paid flag decides the "marked paid" line.
        if (!s.results.isEmpty() && s.results.constFirst().paid)
            lines += QStringLiteral("\r\nThe invoice is marked paid.");
        tally(approved ? m_summary.approved : declined ? m_summary.declined : m_summary.failed,
              charge.intent.paymentAmount);
        return lines;
    }
    case TPelChargeRecorder::Outcome::NotCharged:
        return QStringLiteral("\r\nThe gateway holds no charge for order %1.").arg(order);
    case TPelChargeRecorder::Outcome::Unknown:
        break;
    }
    // Reached only for Unknown; the charge stays open and blocks this invoice in later runs.
    return QStringLiteral("\r\n") + TPelChargeRecorder::UnknownText(order);
}
