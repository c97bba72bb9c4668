/*
 * Builds the reconciliation report when the screen is shown, then lets the user view the built
 * lines in a text editor or print them. On a fresh visit FormShow disables navigation and starts a
 * timer. Its first tick runs the build through the data module, feeds the progress bar through the
 * OnProgress hook, then shows the summary and re-enables the buttons. Printing goes through
 * LinePrinter, whose callbacks drive a second bar and a wait cursor.
 */
#include "report/build_report_screen.h"

#include "app/data_module.h"
#include "platform/busy_state.h"
#include "platform/busy_window_guard.h"
#include "platform/crash_reporter.h"
#include "platform/dialog_service.h"
#include "platform/errors.h"
#include "platform/event_wait.h"
#include "platform/launcher.h"
#include "platform/platform.h"
#include "platform/wait_cursor.h"
#include "report/line_printer.h"
#include "report/report_text.h"
#include "settings/app_settings.h"
#include "ui_build_report_screen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QResizeEvent>
#include <QTimer>

namespace {

// This is the build bar's starting maximum. ReconciliationReportBuilder::build advances thirteen
// times: once at the start, once per summary line (six), once per section (four), and twice around
// the last section.
constexpr int kSteps = 13;

} // namespace

TfBuildReport::TfBuildReport(QWidget *parent)
    : TfBase(parent), ui(std::make_unique<Ui::TfBuildReport>()), m_timer1(new QTimer(this))
{
    ui->setupUi(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    // The timer only defers the build until the screen is on view; Timer1Timer stops it on its
    // first tick.
    m_timer1->setInterval(250);
    m_timer1->setSingleShot(false);
    connect(m_timer1, &QTimer::timeout, this, &TfBuildReport::Timer1Timer);
    connect(ui->bView, &QAbstractButton::clicked, this, &TfBuildReport::bViewClick);
    connect(ui->bPrint, &QAbstractButton::clicked, this, &TfBuildReport::bPrintClick);
    ui->pPrint->installEventFilter(this);
    // Printing pauses with events: View and Print wait until it has ended.
    new BusyWindowGuard(this, {ui->pPrint});
    ui->rlDone->hide();
    ui->pPrint->hide();
    ui->pPrinting->hide();
}

TfBuildReport::~TfBuildReport()
{
    // The progress hook captures this screen, so it is cleared before the screen goes away.
    if (TdmPellucan *dm = dmPellucan())
        dm->OnProgress = nullptr;
}

void TfBuildReport::FormShow()
{
    TfBase::FormShow();
    // When FreshVisit is false, the report already built stays. DoBack sets FreshVisit again, so
    // the next showing rebuilds the report.
    if (!FreshVisit)
        return;
    DisableNavigation();
    ui->pbBuildReport->setMaximum(kSteps);
    ui->pbBuildReport->setValue(0);
    ui->pPrint->hide();
    ui->rlDone->hide();
    FreshVisit = false;
    m_timer1->start();
}

bool TfBuildReport::DoBack()
{
    const bool result = TfBase::DoBack();
    FreshVisit = true;
    return result;
}

void TfBuildReport::Timer1Timer()
{
    // The timer is stopped before the build so that the events the build processes cannot start a
    // second build through another tick.
    m_timer1->stop();
    // Request after request the build waits inside the event loop: the
    // program stays busy from the first to the last, and until the boxes
    // below are answered, so that nothing frees this screen meanwhile.
    const BusyScope busy;
    TdmPellucan *dm = dmPellucan();
    if (dm)
        dm->OnProgress = [this](int advance, int extendMaximum) { Progress(advance, extendMaximum); };

    QStringList report;
    QStringList summary;
    bool cancelled = false;
    {
        WaitCursor cursor;
        m_printLines.clear();
        // Whatever the build throws, the screen ends built, with the lines
        // built up to the failure and its message shown.
        try {
            if (!dm)
                throw PelError(QStringLiteral("The report cannot be built: the program is not started."));
            dm->BuildReconciliationReport(&report, &summary);
        } catch (const PelCancelledError &e) {
            cancelled = true;
            Platform::dialogs().error(e.message());
        } catch (const PelError &e) {
            Platform::dialogs().error(e.message());
        } catch (const std::exception &e) {
            CrashReporter::instance().HandledException(e);
            Platform::dialogs().error(CrashReporter::MessageOf(e));
        } catch (...) {
            const QString text = QStringLiteral("The report could not be built: an unknown error occurred.");
            CrashReporter::instance().HandledException(text);
            Platform::dialogs().error(text);
        }
        if (dm)
            dm->OnProgress = nullptr;
        // Lines built before a failure are kept, so View and Print also work on a partial report.
        m_printLines.append(report);
        ui->rlDone->show();
        ui->pPrint->show();
        pPrintResize();
        if (NextBtn())
            NextBtn()->setEnabled(true);
        if (OtherBtn())
            OtherBtn()->setEnabled(true);
    }
    // The summary box is modal: the normal cursor comes back first. A
    // cancelled build (the program is closing) has no summary to offer.
    if (!cancelled)
        Platform::dialogs().information(squeezeBlanks(joinLinesCrLf(summary)));
    if (BackBtn())
        BackBtn()->setEnabled(true);
}

void TfBuildReport::Progress(int advance, int extendMaximum)
{
    if (advance > 0) {
        // Each call with a positive advance moves the bar by one, whatever the amount, and never
        // past the maximum. Only a call without an advance can widen the bar.
        ui->pbBuildReport->setValue(qMin(ui->pbBuildReport->value() + 1, ui->pbBuildReport->maximum()));
        ui->pbBuildReport->repaint();
    } else if (extendMaximum > 0) {
        ui->pbBuildReport->setMaximum(ui->pbBuildReport->maximum() + extendMaximum);
    }
    // The build calls this from inside its own work, so processing events here keeps the window
    // painted and responsive.
    QCoreApplication::processEvents();
}

void TfBuildReport::pPrintResize()
{
    // For a 300-pixel panel, half is 150: View ends at 148 and Print starts at 152, which leaves a
    // 4-pixel gap at the centre.
    const int half = ui->pPrint->width() / 2;
    ui->bView->move(half - ui->bView->width() - 2, ui->bView->y());
    ui->bPrint->move(half + 2, ui->bPrint->y());
}

bool TfBuildReport::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->pPrint && event->type() == QEvent::Resize)
        pPrintResize();
    return TfBase::eventFilter(watched, event);
}

void TfBuildReport::bPrintClick()
{
    LinePrinter printer({[this](int count) { PrintStarted(count); },
                         [this](int line) { PrintLine(line); },
                         [this] { PrintFinished(); }});
    try {
        // A cancelled print dialog returns false and needs no message; only a printer that cannot
        // be opened is reported.
        printer.printChosen(m_printLines, QStringLiteral("Print Report"),
                            QStringLiteral("Agreement Reconciliation Report"));
    } catch (const PelError &e) {
        Platform::dialogs().error(e.message());
    }
}

void TfBuildReport::PrintStarted(int lineCount)
{
    m_printCursor.emplace();
    // qMax keeps the maximum at 1 or more when the report has no lines.
    ui->pbPrint->setMaximum(qMax(1, lineCount));
    ui->pbPrint->setValue(0);
    ui->pPrinting->show();
    ui->pPrinting->repaint();
    waitWithEvents(250);
}

void TfBuildReport::PrintLine(int lineNumber)
{
    ui->pbPrint->setValue(qMin(lineNumber, ui->pbPrint->maximum()));
    ui->pbPrint->repaint();
}

void TfBuildReport::PrintFinished()
{
    waitWithEvents(250);
    ui->pPrinting->hide();
    m_printCursor.reset();
}

void TfBuildReport::bViewClick()
{
    const QString path = writeReportFile(AppSettings().DataFolder(), m_printLines);
    // writeReportFile gets the data folder and the built lines. When no editor starts for its
    // path, PelError is thrown.
    if (!Platform::launcher().openInTextEditor(path))
        throw PelError(QStringLiteral("No text editor could be started for \"%1\".").arg(path));
}
