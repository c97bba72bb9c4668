#pragma once

#include "payments/base_data_export.h"

#include <QPointer>

#include <memory>

class QFrame;
class QLabel;
class TfErrorList;
class TPelGatewayClient;
class TPelProcessingRun;

// The processing window: the invoices of the profile's invoice date in a
// grid, and the run that charges them through the gateway. The run itself
// is TPelProcessingRun; this window shows its status, asks its questions
// and shows its error report.
class TfDataExportPayscape : public TfBaseDataExport
{
    Q_OBJECT

public:
    explicit TfDataExportPayscape(QWidget *parent = nullptr);
    ~TfDataExportPayscape() override;

    // Opens the view on the invoices of `date` and gets the window's gateway
    // client ready. Throws PelError "Could not connect to Invoice table.".
    void OpenInvoices(TPelProfile *profile, const QString &date) override;

    void FormShow();
    void sbProcessClick();
    void sbCancelClick();
    void bViewErrorReportClick();
    // Asks about each charge whose outcome is unknown whether to clear it.
    void bClearUnknownChargesClick();

    // Switches the buttons between idle and running.
    void SetRunning(bool running);
    bool Running() const { return m_running; }
    // Shows the text in the status line, or hides the line for an empty
    // text; then pauses (keeping the window alive).
    void ShowStatus(const QString &text, int pauseMs);
    // The run over the invoices shown.
    void ProcessInvoices();
    // Settles charges an earlier run left open; at every opening.
    void SettleOpenCharges();

    // The error report of the last run (or of the settling), or null.
    TfErrorList *ErrorList() const;
    TPelProcessingRun *Run() const { return m_run.get(); }
    // The invoice numbers shown, in grid order.
    QStringList ShownInvoices() const;

protected:
    void DefineHiddenColumns(QStringList &hidden) override;
    void DefineColumnCaptions(QStringList &captions) override;
    void DefineColumnWidths(QStringList &widths) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    TfErrorList *newErrorList();
    void showSummary();
    void refreshUnknownCharges();
    void layoutButtons();
    QString logFolder() const;

    QLabel *m_lStatus;
    QLabel *m_lCurrentStatus;
    QFrame *m_deStatus;
    QLabel *m_lRunSummary;
    QPushButton *m_sbProcess;
    QPushButton *m_sbCancel;
    QPushButton *m_bClearUnknownCharges;

    std::unique_ptr<TPelGatewayClient> m_gateway;
    std::unique_ptr<TPelProcessingRun> m_run;
    QPointer<TfErrorList> m_errorList;
    bool m_running = false;
    bool m_settling = false;
    bool m_statusShown = false;
    bool m_closeAfterRun = false;
    bool m_settled = false;
};
