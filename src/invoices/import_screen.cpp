/*
 * A wizard screen that runs the invoice import once for each fresh showing. FormShow locks
 * navigation, resets the progress bar and starts a 250 ms timer, and the first tick stops the
 * timer and runs the import. Timer1Timer builds a new error report and hands ImportInvoices a set
 * of ImportSinks wired to the progress bar, the error report and the Back button. Afterwards it
 * shows any warning and then the report. The report stays reachable through the View button until
 * the next run replaces it.
 */
#include "invoices/import_screen.h"

#include "app/data_module.h"
#include "invoices/error_list.h"
#include "invoices/invoice_import.h"
#include "invoices/profile_invoices.h"
#include "platform/busy_state.h"
#include "platform/crash_reporter.h"
#include "platform/dialog_service.h"
#include "platform/errors.h"
#include "platform/platform.h"
#include "platform/wait_cursor.h"
#include "settings/profile.h"
#include "ui_import_screen.h"

#include <QAbstractButton>
#include <QTimer>

#include <optional>

TfImportBilling::TfImportBilling(QWidget *parent)
    : TfBase(parent), ui(std::make_unique<Ui::TfImportBilling>()), m_timer1(new QTimer(this))
{
    ui->setupUi(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(250);
    connect(m_timer1, &QTimer::timeout, this, &TfImportBilling::Timer1Timer);
    connect(ui->bView, &QAbstractButton::clicked, this, &TfImportBilling::bViewClick);
    ui->pCount->hide();
    ui->pErrors->hide();
}

TfImportBilling::~TfImportBilling() = default;

void TfImportBilling::FormShow()
{
    TfBase::FormShow();
    // Every showing imports again: FreshVisit stays set.
    if (!FreshVisit)
        return;
    DisableNavigation();
    ui->pbImportBilling->setValue(0);
    ui->pCount->hide();
    m_timer1->start();
}

bool TfImportBilling::DoBack()
{
    ui->pErrors->hide();
    return true;
}

void TfImportBilling::allowBackOnly()
{
    EnableNavigation();
    if (NextBtn())
        NextBtn()->setEnabled(false);
}

void TfImportBilling::Timer1Timer()
{
    // Stopped at once so that the import runs only once per start.
    m_timer1->stop();
    std::optional<WaitCursor> cursor(std::in_place);
    QString warning;
    bool stopped = false; // the program asked the work to stop (it is closing)
    try {
        TdmPellucan *dm = dmPellucan();
        TPelProfile *profile = CurrentProfile();
        if (!dm || !profile)
            throw PelError(QStringLiteral("There is no profile to import the invoices for."));
        // The import waits for the server with the window answering input.
        const BusyScope busy;
        profile->Invoices().PurgeOld();

        // The previous run's report is deleted later, through the event loop, before its
        // replacement is made.
        if (m_errorList)
            m_errorList->deleteLater();
        m_errorList = new TfErrorList(this);
        try {
            const ImportSinks sinks{[this](int count) { SetProgressMax(count); },
                                    [this] { StepProgress(); },
                                    [this](const QString &no, const QString &problems) { AddError(no, problems); },
                                    [this] {
                                        if (BackBtn())
                                            BackBtn()->setEnabled(true);
                                    }};
            ImportInvoices(dm->SW21(), *profile, sinks);
            ui->pCount->setText(QStringLiteral("Invoices Imported"));
            ui->pCount->show();
            EnableNavigation();
        } catch (const std::exception &e) {
            allowBackOnly();
            stopped = BusyState::instance().cancelRequested();
            warning = CrashReporter::MessageOf(e);
        }
    } catch (const std::exception &e) {
        // The old rows could not be purged: nothing was imported.
        cursor.reset();
        allowBackOnly();
        Platform::dialogs().error(CrashReporter::MessageOf(e));
        return;
    }
    cursor.reset();
    // Closing waits for the import to end; it then closes at once.
    if (stopped)
        return;
    // The warning comes before the report, which opens modally only if at least one invoice
    // failed.
    if (!warning.isEmpty())
        Platform::dialogs().warning(warning);
    if (m_errorList && m_errorList->EntryCount() > 0) {
        ui->pErrors->show();
        m_errorList->exec();
    }
}

void TfImportBilling::SetProgressMax(int count)
{
    // A maximum of at least 1 keeps both minimum and maximum from being 0, which QProgressBar
    // shows as a busy indicator.
    ui->pbImportBilling->setMaximum(qMax(1, count));
}

void TfImportBilling::StepProgress()
{
    // Clamped so that extra steps never push the value past the maximum; repaint draws the bar at
    // once during the long run.
    ui->pbImportBilling->setValue(qMin(ui->pbImportBilling->value() + 1, ui->pbImportBilling->maximum()));
    ui->pbImportBilling->repaint();
}

void TfImportBilling::AddError(const QString &invoiceNo, const QString &problems)
{
    // Entries are dropped when no report exists.
    if (m_errorList)
        m_errorList->AddError(invoiceNo, problems);
}

void TfImportBilling::bViewClick()
{
    if (m_errorList)
        m_errorList->exec();
}

TfErrorList *TfImportBilling::ErrorList() const
{
    return m_errorList.data();
}
