#pragma once

#include "payments/charge_journal.h"
#include "payments/customer_vault.h"
#include "payments/run_summary.h"
#include "platform/errors.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TPelChargeRecorder;
class TPelGatewayClient;
class TPelProfile;
struct GatewayInvoice;

// Ends a run before its next charge: going on could charge without a
// record (the journal or a table cannot be written) or is pointless (the
// gateway's certificate is not trusted).
class PelRunStopped : public PelError
{
public:
    using PelError::PelError;
};

// Where the time of the last run went, in nanoseconds.
struct RunTimings
{
    qint64 network = 0;    // vault lookups and sales
    qint64 journal = 0;    // writing and flushing the charge journal
    qint64 tableSaves = 0; // saving both tables after each answer
    qint64 pauses = 0;     // the status line and its pauses
    qint64 total = 0;
};

// The answers to "Cancel Processing Invoices?".
enum class ErrorQuestionAnswer { Yes, No, NoToAll, Other };

// What the run needs from the window that shows it.
struct ProcessingHooks
{
    // Shows a status text, then pauses that many milliseconds.
    std::function<void(const QString &text, int pauseMs)> showStatus;
    // One entry of the error report.
    std::function<void(const QString &invoiceNo, const QString &problems)> addError;
    // Lets the window handle what the user did meanwhile (Cancel).
    std::function<void()> processMessages;
    // False once the user cancelled.
    std::function<bool()> running;
    // Asked after ten errors.
    std::function<ErrorQuestionAnswer()> askCancel;
};

// A processing run without its window: for each invoice the vault lookup,
// the sale and the recording of its answer, every charge journaled before
// it is posted. One run at a time per profile: the run and the settling of
// earlier charges hold the profile's run lock.
class TPelProcessingRun
{
public:
    // `logFolder`: the data folder, whose traffic log gets the run's lines.
    TPelProcessingRun(TPelProfile &profile, TPelGatewayClient &gateway, QString logFolder);
    ~TPelProcessingRun();
    TPelProcessingRun(const TPelProcessingRun &) = delete;
    TPelProcessingRun &operator=(const TPelProcessingRun &) = delete;

    static QString LockFileIn(const QString &profileFolder);
    static QString LockedText();

    // One entry for the error report.
    struct Entry
    {
        QString invoiceNo;
        QString text;
        bool unknown = false; // a charge whose outcome nobody can tell
    };

    // Settles the charges that an earlier run left open (cut off between
    // the sale and the tables): from the journaled answer or the gateway's
    // transactions. Returns the entries for the user: answers that did not
    // mark their invoice paid and charges whose outcome stays unknown.
    // Throws PelError when the profile is locked by another run or the
    // journal cannot be read, PelIoError when the tables cannot be saved.
    QList<Entry> SettleOpenCharges();
    // The charges whose outcome is unknown, oldest first.
    QList<JournalCharge> UnknownCharges();
    // The user checked the gateway: the charge is closed, and the invoice
    // may be charged by the next run.
    void ClearUnknownCharge(quint64 id);

    // The run over the invoices (by number, in the order shown). Never
    // throws: a reason to stop early is kept in StopMessage().
    void ProcessInvoices(const QStringList &invoiceNos, const ProcessingHooks &hooks);

    const RunSummary &Summary() const { return m_summary; }
    const QString &StopMessage() const { return m_stop; }
    int ErrorCount() const { return m_errorCount; }
    const RunTimings &Timings() const { return m_timings; }

    // See TPelChargeRecorder::SetSettleTime.
    void SetSettleTime(qint64 ms) { m_settleMs = ms; }

    // A traffic log line; a failure to write it never stops the work.
    void Log(const QString &message) const;

private:
    struct Session;
    // Takes the run lock and reads the journal. Throws PelError.
    std::unique_ptr<Session> openSession();
    QList<Entry> settleAll(Session &session);
    void processOne(Session &session, int n, int count, const QString &invoiceNo);
    // The work on one invoice after its vault lookup.
    void ProcessInvoice(Session &session, const GatewayInvoice &invoice, TVaultStatus status);
    // After a sale whose answer was lost or unreadable: what the gateway's
    // record says, as lines for the invoice's entry.
    QString settleAfterFailure(Session &session, const JournalCharge &charge);
    void addError(const QString &invoiceNo, const QString &text);
    void status(const QString &text);
    void tally(RunSummary::Tally &tally, Currency amount);

    TPelProfile &m_profile;
    TPelGatewayClient &m_gateway;
    QString m_logFolder;
    qint64 m_settleMs;
    const ProcessingHooks *m_hooks = nullptr;
    RunSummary m_summary;
    QString m_stop;
    int m_errorCount = 0;
    bool m_tallied = false;
    RunTimings m_timings;
    QHash<QString, int> m_lastCodes;
};
