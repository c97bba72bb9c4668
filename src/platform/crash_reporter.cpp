/*
 * Records exceptions as entries appended to a log file in the data folder; unhandled ones are also
 * shown as an error box through the dialog service. Each overload turns its exception into text
 * with MessageOf and passes it on, and every path ends in Report. Report stamps the clock's time,
 * lets the attach hook fill in the mail message and attachments, masks payment data and appends
 * the entry as UTF-8. A flag keeps a report raised during reporting from recursing.
 */
#include "platform/crash_reporter.h"

#include "platform/clock.h"
#include "platform/data_permissions.h"
#include "platform/dialog_service.h"
#include "platform/errors.h"
#include "platform/log_masking.h"
#include "platform/platform.h"
#include "platform/special_folders.h"
#include "platform/version_info.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>

CrashReporter &CrashReporter::instance()
{
    static CrashReporter reporter;
    return reporter;
}

// Folder order: the set log folder if it returns a non-empty path, else a subfolder of the
// per-user data folder, else the executable's folder when no user folder exists; the slash is
// added again so a set folder without one still works.
QString CrashReporter::LogFileName() const
{
    QString folder;
    if (m_folder)
        folder = m_folder();
    if (folder.isEmpty()) {
        const QString user = Platform::folders().userAppData();
        folder = user.isEmpty() ? withTrailingSlash(Platform::folders().exeFolder())
                                : withTrailingSlash(user) + QStringLiteral("pellucan4/");
    }
    return withTrailingSlash(folder) + QStringLiteral("pellucan.elf");
}

QString CrashReporter::MessageOf(const std::exception &e)
{
    // PelError keeps its QString, while what() holds UTF-8 that fromLocal8Bit could decode wrongly
    // on a non-UTF-8 locale.
    if (const auto *pel = dynamic_cast<const PelError *>(&e))
        return pel->message();
    return QString::fromLocal8Bit(e.what());
}

void CrashReporter::HandledException(const QString &message)
{
    Report({true, message, {}, Platform::clock().now()});
}

void CrashReporter::HandledException(const std::exception &e)
{
    HandledException(MessageOf(e));
}

void CrashReporter::UnhandledException(const QString &message)
{
    // Written before the modal box, so the entry is on disk while the box waits for the user.
    Report({false, message, {}, Platform::clock().now()});
    Platform::dialogs().error(message);
}

void CrashReporter::UnhandledException(const std::exception &e)
{
    UnhandledException(MessageOf(e));
}

void CrashReporter::Report(CrashReport report)
{
    // A failure while reporting must neither recurse nor escape: the report
    // is the last line of defence.
    if (m_reporting)
        return;
    // Reset after the try, so a throw in the hook or the write still leaves the reporter ready for
    // the next report.
    m_reporting = true;
    try {
        QStringList attachments;
        if (m_hook)
            m_hook(report, attachments);
        // Each entry starts with a header line holding the ISO time and the kind; lines end in
        // CRLF.
        QString text = QStringLiteral("==== %1 %2 exception\r\n")
                           .arg(report.time.toString(Qt::ISODate),
                                report.handled ? QStringLiteral("Handled") : QStringLiteral("Unhandled"));
        text += QStringLiteral("Version: ") + Platform::version().fileVersion() + QStringLiteral("\r\n");
        // The log goes to support by mail: no card number or password in it.
        text += QStringLiteral("Message: ") + LogMasking::MaskPaymentData(report.exceptionMessage) + QStringLiteral("\r\n");
        if (!report.mailMessage.isEmpty())
            text += QStringLiteral("Report: ") + LogMasking::MaskPaymentData(report.mailMessage) + QStringLiteral("\r\n");
        // Attachments are only listed by path; their contents are not copied into the log.
        for (const QString &file : std::as_const(attachments))
            text += QStringLiteral("Attached: ") + file + QStringLiteral("\r\n");

        const QString path = LogFileName();
        makeDataFolder(QFileInfo(path).absolutePath());
        QFile file(path);
        // Checked before open, which creates the file; permissions are set only on creation, so an
        // existing log keeps its mode.
        const bool isNew = !file.exists();
        if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
            if (isNew)
                file.setPermissions(dataFilePermissions(QFileInfo(path).absolutePath()));
            file.write(text.toUtf8());
        }
    } catch (...) {
    }
    m_reporting = false;
}
