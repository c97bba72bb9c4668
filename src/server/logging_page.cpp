/*
 * Binds a check box to the API traffic logging setting, which is written back only in CommitPage.
 * It also offers two actions: mailing the support files and deleting the traffic logs. Sending
 * mails the gathered files through SupportMailer while a window-modal progress dialog follows the
 * byte count. If the mail layer fails, the same files are handed to the user's mail program.
 * BusyWindowGuard and BusyScope cover the buttons and the window while a send runs.
 */
#include "server/logging_page.h"

#include "platform/busy_state.h"
#include "platform/busy_window_guard.h"
#include "platform/dialog_service.h"
#include "platform/event_wait.h"
#include "platform/mail_program.h"
#include "platform/platform.h"
#include "platform/wait_cursor.h"
#include "server/support_files.h"
#include "server/support_mail.h"
#include "settings/app_settings.h"
#include "settings/dec_ini_file.h"
#include "ui_logging_page.h"

#include <QApplication>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTimer>

#include <climits>

TfSettings_Logging::TfSettings_Logging(QWidget *owner, const SettingsPageContext &context)
    : TfBaseSettings(owner, context), ui(std::make_unique<Ui::TfSettings_Logging>())
{
    ui->setupUi(this);
    ui->cbAPILogging->setChecked(Settings().LogAPITraffic());
    new BusyWindowGuard(this, {ui->cbAPILogging, ui->bEmailVostrel, ui->bDeleteLogs});
    connect(ui->bEmailVostrel, &QAbstractButton::clicked, this, &TfSettings_Logging::bEmailVostrelClick);
    connect(ui->bDeleteLogs, &QAbstractButton::clicked, this, &TfSettings_Logging::bDeleteLogsClick);
}

TfSettings_Logging::~TfSettings_Logging() = default;

void TfSettings_Logging::CommitPage()
{
    Settings().SetLogAPITraffic(ui->cbAPILogging->isChecked());
}

void TfSettings_Logging::bEmailVostrelClick()
{
    TPelAppSettings &settings = Settings();
    const SupportMailSettings mail = SupportMailSettings::Read(settings.IniFile());
    // An empty company name is replaced by kPlaceholderCompany in both the subject and the body.
    const QString name = settings.CompanyName().isEmpty() ? kPlaceholderCompany : settings.CompanyName();
    const QStringList files = GatherSupportFiles(settings);
    const QString body = QStringLiteral("Pellucan Logs for company \"<COMPANY>\".").replace(QStringLiteral("<COMPANY>"), name);

    // The window must not close under the page while the mail is sent.
    const BusyScope busy;
    try {
        qint64 total = 0;
        for (const QString &file : files) {
            const QFileInfo info(file);
            // The file sizes are summed as the progress total; a file that is gone since it was
            // gathered counts as -1.
            total += info.exists() ? info.size() : -1;
        }
        SupportMailMessage message{QStringLiteral("Pellucan logs from ") + name, body, QStringLiteral("pellucan"),
                                   mail.supportAddress, files};
        // The maximum is 1.45 times the summed size, so 1000 bytes of files gives 1450. SMTPWork
        // ignores any sent count above that.
        SMTPWorkBegin(qint64(double(total) * 1.45));
        // End closes the progress dialog on every way out of the try block, including a throw,
        // before any catch handler opens a mail program or a message box.
        struct End
        {
            TfSettings_Logging *page;
            ~End() { page->SMTPWorkEnd(); }
        } end{this};
        SupportMailer(mail).Send(message, [this](qint64 sent) { SMTPWork(sent); });
    } catch (const PelCancelledError &) {
        // The program is ending: nothing was sent, and no mail program
        // should open now.
        return;
    } catch (const TPelMailError &) {
        // The mail server is out of reach: let the user's mail program send it.
        try {
            // The mail program gets the case address rather than the support address, with the
            // same body and the same files.
            OpenMailComposer(mail.mailProgram, mail.caseAddress, QStringLiteral("Pellucan Logs"), body, files);
        } catch (const PelError &e) {
            QString text = QStringLiteral("An error occured while trying to send the logs:\r\n") + e.message() +
                           QStringLiteral("\r\n\r\nPlease send these files to ") + mail.supportAddress +
                           QStringLiteral(":\r\n");
            for (const QString &file : files)
                text += file + QStringLiteral("\r\n");
            Platform::dialogs().error(text);
        }
        return;
    }
    Platform::dialogs().information(QStringLiteral("Logs sent"));
}

void TfSettings_Logging::SMTPWorkBegin(qint64 maximum)
{
    m_progressMax = maximum;
    m_progress = new QProgressDialog(QStringLiteral("Progress"), QString(), 0,
                                     int(std::clamp<qint64>(maximum, 0, INT_MAX)), this);
    m_progress->setWindowTitle(QStringLiteral("Progress"));
    m_progress->setWindowModality(Qt::WindowModal);
    m_progress->setMinimumDuration(0);
    m_progress->setValue(0);
    m_progress->show();
}

void TfSettings_Logging::SMTPWork(qint64 sent)
{
    // Calls after SMTPWorkEnd, and counts past the maximum, leave the dialog unchanged.
    if (m_progress && sent <= m_progressMax)
        m_progress->setValue(int(std::min<qint64>(sent, INT_MAX)));
}

void TfSettings_Logging::SMTPWorkEnd()
{
    if (!m_progress)
        return;
    m_progress->setValue(m_progress->maximum());
    // Keeps the full bar on screen for half a second while paint and timer events run and user
    // input is held back.
    waitWithEvents(500, QEventLoop::ExcludeUserInputEvents);
    m_progress->close();
    // Deletion waits for the event loop. Clearing the pointer turns later SMTPWork and SMTPWorkEnd
    // calls into no-ops.
    m_progress->deleteLater();
    m_progress = nullptr;
}

void TfSettings_Logging::bDeleteLogsClick()
{
    WaitCursor busy;
    DeleteTrafficLogs(Settings().DataFolder());
}
