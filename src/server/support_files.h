#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class IniContent;
class TPelAppSettings;
struct CrashReport;

// Where support mail goes and how it gets there: settings of pellucan.ini
// ([SupportMail]), each with our own default.
struct SupportMailSettings
{
    QString server = QStringLiteral("smtp.vostrel.com");
    int port = 587;
    QString userName = QStringLiteral("pellucan@vostrel.com");
    QString password;                      // empty: no login
    QString senderName = QStringLiteral("Pellucan");
    QString senderAddress = QStringLiteral("pellucan@vostrel.com");
    QString supportAddress = QStringLiteral("support@vostrel.com");
    QString caseAddress = QStringLiteral("cases@vostrel.com");
    QString caFile;                        // extra trusted CA certificates (PEM)
    QString mailProgram = QStringLiteral("xdg-email");

    static SupportMailSettings Read(const IniContent &ini);
};

// Stands for the company name in support mail when none is set.
inline const QString kPlaceholderCompany = QStringLiteral("Unknown Company");

// The files sent to support, in the order they go: pellucan.ini, the
// traffic logs of the last fifteen days, the crash logs of the data and
// program folders, and the results table of every enabled profile.
QStringList GatherSupportFiles(TPelAppSettings &settings);

// Deletes every file in the Logs folder whose name contains ".log" in any
// letter case and does not begin with "."; files that resist stay.
void DeleteTrafficLogs(const QString &dataFolder);

// The crash report hook: the report's message names the company, and
// pellucan.ini and today's traffic log are attached when they exist.
void SupportCrashHook(TPelAppSettings *settings, CrashReport &report, QStringList &attachments);

// Registers SupportCrashHook with the crash reporter and keeps pellucan.elf
// in the data folder. `settings` answers the settings object, or null
// before it exists or after it is gone.
void InstallSupportCrashHook(std::function<TPelAppSettings *()> settings);
