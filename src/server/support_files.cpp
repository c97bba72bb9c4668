/*
 * Supplies what support needs: the mail settings read over their defaults, the list of files to
 * send, deletion of the traffic logs, and the crash-report hook. Every path is built by appending
 * a name directly to DataFolder or ExeFolder, so those folder strings must end in a separator.
 * Each file is checked for existence before it is listed, so missing files are left out.
 */
#include "server/support_files.h"

#include "platform/clock.h"
#include "platform/crash_reporter.h"
#include "platform/platform.h"
#include "settings/app_settings.h"
#include "settings/ini_content.h"
#include "settings/profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kSection = QStringLiteral("SupportMail");

QString todaysTrafficLog(const QString &dataFolder)
{
    // Named by today's date on the program clock, written as yyyyMMdd: eight digits, year first.
    return dataFolder + QStringLiteral("Logs/Pellucan_") +
           Platform::clock().today().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log");
}

} // namespace

SupportMailSettings SupportMailSettings::Read(const IniContent &ini)
{
    SupportMailSettings s;
    // Each key falls back to the value already in s, so a missing key or a missing section keeps
    // the struct default.
    s.server = ini.readString(kSection, QStringLiteral("Server"), s.server);
    s.port = ini.readInteger(kSection, QStringLiteral("Port"), s.port);
    s.userName = ini.readString(kSection, QStringLiteral("UserName"), s.userName);
    s.password = ini.readString(kSection, QStringLiteral("Password"), s.password);
    s.senderName = ini.readString(kSection, QStringLiteral("SenderName"), s.senderName);
    s.senderAddress = ini.readString(kSection, QStringLiteral("SenderAddress"), s.senderAddress);
    s.supportAddress = ini.readString(kSection, QStringLiteral("SupportAddress"), s.supportAddress);
    s.caseAddress = ini.readString(kSection, QStringLiteral("CaseAddress"), s.caseAddress);
    s.caFile = ini.readString(kSection, QStringLiteral("CAFile"), s.caFile);
    s.mailProgram = ini.readString(kSection, QStringLiteral("MailProgram"), s.mailProgram);
    return s;
}

QStringList GatherSupportFiles(TPelAppSettings &settings)
{
    const QString data = settings.DataFolder();
    QStringList files;
    if (QFileInfo::exists(data + QStringLiteral("pellucan.ini")))
        files << data + QStringLiteral("pellucan.ini");

    // The cut-off is midnight at the start of the day fifteen days before today, so a log modified
    // at any time on that day is still sent.
    const QDateTime cutOff(Platform::clock().today().addDays(-15), QTime(0, 0));
    const QDir logs(data + QStringLiteral("Logs"));
    // QDir::Name sorts by file name, which puts logs named the way todaysTrafficLog names them
    // oldest first. Hidden files are included.
    const auto entries = logs.entryInfoList({QStringLiteral("Pellucan_*.log")}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &entry : entries)
        if (entry.lastModified() >= cutOff)
            files << entry.absoluteFilePath();

    if (QFileInfo::exists(data + QStringLiteral("pellucan.elf")))
        files << data + QStringLiteral("pellucan.elf");
    const QString exeElf = settings.ExeFolder() + QStringLiteral("pellucan.elf");
    // When the data folder and the program folder are the same path, the crash log is listed only
    // once.
    if (QFileInfo::exists(exeElf) && !files.contains(exeElf))
        files << exeElf;

    for (int i = 0; i < settings.ProfileCount(); ++i) {
        const TPelProfile *profile = settings.ProfileAt(i);
        // A disabled profile is skipped even when its log file exists.
        if (profile->ProfileDisabled())
            continue;
        const QString results = profile->Folder() + QStringLiteral("Payscape.Log");
        if (QFileInfo::exists(results))
            files << results;
    }
    return files;
}

void DeleteTrafficLogs(const QString &dataFolder)
{
    QDir logs(dataFolder + QStringLiteral("Logs"));
    const auto names = logs.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        // Files beginning with a dot are spared. The match runs over the whole upper-cased name,
        // so "a.log.bak" is deleted too.
        if (name.startsWith(u'.') || !name.toUpper().contains(QStringLiteral(".LOG")))
            continue;
        QFile::remove(logs.filePath(name));
    }
}

void SupportCrashHook(TPelAppSettings *settings, CrashReport &report, QStringList &attachments)
{
    // With no settings object, only a generic message is set and nothing is attached.
    if (!settings) {
        report.mailMessage = QStringLiteral("Pellucan Exception Logs");
        return;
    }
    QString text = QStringLiteral("Pellucan Logs for company \"<COMPANY>\".");
    report.mailMessage = text.replace(QStringLiteral("<COMPANY>"), settings->CompanyName());
    const QString data = settings->DataFolder();
    if (QFileInfo::exists(data + QStringLiteral("pellucan.ini")))
        attachments << data + QStringLiteral("pellucan.ini");
    const QString log = todaysTrafficLog(data);
    if (QFileInfo::exists(log))
        attachments << log;
}

void InstallSupportCrashHook(std::function<TPelAppSettings *()> settings)
{
    CrashReporter &reporter = CrashReporter::instance();
    // The getter is called at crash time, not now, so the hook sees whatever settings object
    // exists then, or null.
    reporter.setAttachHook([settings](CrashReport &report, QStringList &attachments) {
        SupportCrashHook(settings(), report, attachments);
    });
    reporter.setLogFolder([settings]() -> QString {
        TPelAppSettings *s = settings();
        return s ? s->DataFolder() : QString();
    });
}
