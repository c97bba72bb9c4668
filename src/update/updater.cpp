/*
 * Implements the update check window: it connects each TPelWebUpdate event to a handler that sets
 * the window's labels and progress bar or shows a message box, and runs the check once the window
 * is first shown. A single-shot timer starts the check after the window has appeared; the check
 * runs inside that timer handler and waits in a local event loop, so the window still answers Esc.
 * The result picks the dialog outcome: Accepted when an installer was started, Rejected otherwise,
 * with a short pause before closing after "No update found.".
 */
#include "update/updater.h"

#include "ui_updater.h"

#include "app/data_module.h"
#include "platform/dialog_service.h"
#include "platform/platform.h"
#include "platform/version_info.h"
#include "settings/app_settings.h"
#include "settings/system_config.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QScreen>

#include <limits>

TfUpdater::TfUpdater(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfUpdater>())
{
    ui->setupUi(this);
    FormCreate();
}

TfUpdater::~TfUpdater() = default;

void TfUpdater::FormCreate()
{
    setFixedSize(401, 166);
    ui->pDownload->hide();
    // The bar is announced by the label's text and renamed whenever that label changes.
    ui->g32ProgressBar->setAccessibleName(ui->Label1->text());
    m_forceUpdate = false;

    m_webUpdate.setRunningVersion(Platform::version().fileVersion());
    TdmPellucan *dm = dmPellucan();
    // Without a data module the default address from the settings class is used.
    m_webUpdate.setInfoUrl(QUrl(dm ? dm->Settings().UpdateURL() : TPelAppSettings::DefaultUpdateURL()));

    // The handlers capture this; m_webUpdate is a member, so it is destroyed with the window and
    // cannot call them afterwards.
    m_webUpdate.OnBeforeGetInfo = [this] { mxWebUpdateBeforeGetInfo(); };
    m_webUpdate.OnAfterGetInfo = [this](UpdatePageItems &items) { mxWebUpdateAfterGetInfo(items); };
    m_webUpdate.OnNoUpdateFound = [this] { mxWebUpdateNoUpdateFound(); };
    m_webUpdate.OnUpdateAvailable = [this](const QString &running, const QString &published) {
        return mxWebUpdateUpdateAvailable(running, published);
    };
    m_webUpdate.OnClientFileExists = [this](const QString &path) { return mxWebUpdateClientFileExists(path); };
    m_webUpdate.OnBeforeDownload = [this](const QString &fileName) { mxWebUpdateBeforeDownload(fileName); };
    m_webUpdate.OnDownload = [this](qint64 total, qint64 received) { mxWebUpdateDownload(total, received); };
    m_webUpdate.OnAfterDownload = [this] { mxWebUpdateAfterDownload(); };
    m_webUpdate.OnDownloadError = [this] { mxWebUpdateDownloadError(); };
    m_webUpdate.OnStartError = [this](const QString &reason) { mxWebUpdateStartError(reason); };

    Timer1.setSingleShot(true);
    // 250 ms lets the window appear and paint before the check takes over the timer handler.
    Timer1.setInterval(250);
    connect(&Timer1, &QTimer::timeout, this, &TfUpdater::Timer1Timer);
}

void TfUpdater::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_firstShow(event))
        FormShow();
}

void TfUpdater::FormShow()
{
    // Centred on the screen's available area, which leaves out panels and docks.
    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    Timer1.start();
}

void TfUpdater::Timer1Timer()
{
    Timer1.stop();
    // An empty address ends here without any network call.
    if (m_webUpdate.infoUrl().isEmpty()) {
        NoUpdateAddress();
        done(QDialog::Rejected);
        return;
    }
    // Reset before each check; mxWebUpdateNoUpdateFound sets it, which tells "no update" apart
    // from errors and cancels once the check returns.
    m_noUpdate = false;
    const bool started = m_webUpdate.CheckForUpdate();
    if (started) {
        done(QDialog::Accepted);
        return;
    }
    // Leave "No update found." readable for a moment; Esc closes at once.
    if (m_noUpdate && m_noUpdateDelayMs > 0 && isVisible()) {
        QTimer::singleShot(m_noUpdateDelayMs, this, [this] {
            if (isVisible())
                done(QDialog::Rejected);
        });
        return;
    }
    done(QDialog::Rejected);
}

void TfUpdater::reject()
{
    // busy() is true from the start of CheckForUpdate until it returns, so Esc during the check,
    // including while its questions are open, only asks it to stop.
    if (m_webUpdate.busy()) {
        m_webUpdate.cancel(); // Timer1Timer closes the window when the check returns
        return;
    }
    // Stops a pending start, so Esc before the timer fires closes without any check.
    Timer1.stop();
    QDialog::reject();
}

void TfUpdater::NoUpdateAddress()
{
    ui->Panel_Message->setText(QStringLiteral("No update address is configured."));
    Platform::dialogs().information(
        QStringLiteral("No update address is configured.\r\n"
                       "Pellucan installed from a package is updated by the system's package manager. "
                       "An administrator can set UpdateURL in the section [Updater] of %1.")
            .arg(systemConfigFile()));
}

void TfUpdater::mxWebUpdateBeforeGetInfo()
{
    ui->Panel_Message->setText(QStringLiteral("Checking for an update"));
    ui->Panel_Message->repaint();
}

void TfUpdater::mxWebUpdateAfterGetInfo(UpdatePageItems &items)
{
    if (m_forceUpdate)
        items.insert(UpdateTags::Version, QStringLiteral("99.99.99.99"));
}

void TfUpdater::mxWebUpdateNoUpdateFound()
{
    m_noUpdate = true;
    ui->Panel_Message->setText(QStringLiteral("No update found."));
}

bool TfUpdater::mxWebUpdateUpdateAvailable(const QString &running, const QString &published)
{
    // Lets the window repaint its last message before the modal question appears.
    QCoreApplication::processEvents();
    const QString text = QStringLiteral("You are using version %1, but version %2 is available to \r\n"
                                        "download at the author's website.\r\n"
                                        "Do you want to update your application now?")
                             .arg(running, published);
    const bool update = Platform::dialogs().messageBox({text, MsgIcon::Warning, MsgButtons::YesNo, {}})
                        == MsgResult::Yes;
    ui->Panel_Message->setText(QStringLiteral("Update Found"));
    if (update) {
        ui->Label1->setText(QStringLiteral("Downloading Update:"));
        ui->g32ProgressBar->setAccessibleName(ui->Label1->text());
        ui->pDownload->show();
    }
    return update;
}

bool TfUpdater::mxWebUpdateClientFileExists(const QString &)
{
    return true; // an earlier download is replaced
}

void TfUpdater::mxWebUpdateBeforeDownload(const QString &fileName)
{
    ui->Panel_Message->setText(QStringLiteral("Downloading file %1").arg(QFileInfo(fileName).fileName()));
}

// Example: a 3 GiB total (3221225472 bytes) exceeds the int range, so the maximum becomes 3145728
// KiB and 1 GiB received shows as 1048576. A total of 0 while unknown sets the maximum to 0, and
// the bar then shows only a busy indicator. Received is capped at total so the value never passes
// the maximum.
void TfUpdater::mxWebUpdateDownload(qint64 total, qint64 received)
{
    // A progress bar counts in int: count in KiB for files beyond 2 GiB.
    const bool large = total > std::numeric_limits<int>::max();
    const qint64 unit = large ? 1024 : 1;
    ui->g32ProgressBar->setMaximum(int(total / unit));
    ui->g32ProgressBar->setValue(int(std::min(received, total) / unit));
}

void TfUpdater::mxWebUpdateAfterDownload()
{
    QCoreApplication::processEvents();
    Platform::dialogs().information(QStringLiteral("Update has been downloaded and will now be installed."));
}

void TfUpdater::mxWebUpdateDownloadError()
{
    // Every failure that TPelWebUpdate reports through OnDownloadError shows this one text; its
    // lastError holds the actual reason.
    Platform::dialogs().error(QStringLiteral("Update URL not working!"));
}

void TfUpdater::mxWebUpdateStartError(const QString &reason)
{
    Platform::dialogs().error(QStringLiteral("The downloaded update could not be started.\n%1").arg(reason));
}
