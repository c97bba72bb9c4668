#pragma once

#include "platform/clock.h"
#include "platform/dialog_service.h"
#include "platform/launcher.h"
#include "platform/regional_settings.h"
#include "platform/special_folders.h"
#include "platform/version_info.h"

#include <QDateTime>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// Installs test stand-ins for every desktop service for the lifetime of
// the object: United States regional settings, a clock fixed at
// 2026-12-13 10:00, folders below a fresh temporary folder, a scripted
// dialog service, a launcher that only records and version 4.0.16.55. Restores the previous ones after.
class TestPlatform
{
public:
    TestPlatform();
    ~TestPlatform();
    TestPlatform(const TestPlatform &) = delete;
    TestPlatform &operator=(const TestPlatform &) = delete;

    QString root() const { return m_dir.path() + u'/'; }
    // Where the data folder lands (the per-user folder + "pellucan4/").
    QString dataFolder() const { return folders->userAppData() + QStringLiteral("pellucan4/"); }
    QString common() const { return folders->commonAppData(); }

    FixedRegionalSettings *regional;
    FixedClock *clock;
    FixedSpecialFolders *folders;
    ScriptedDialogService *dialogs;
    RecordingLauncher *launcher;

    // Replaces the regional settings (e.g. with FixedRegionalSettings::german()).
    void useRegional(const FixedRegionalSettings &settings);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<RegionalSettings> m_oldRegional;
    std::unique_ptr<Clock> m_oldClock;
    std::unique_ptr<SpecialFolders> m_oldFolders;
    std::unique_ptr<DialogService> m_oldDialogs;
    std::unique_ptr<VersionInfo> m_oldVersion;
    std::unique_ptr<Launcher> m_oldLauncher;
};

// The message of the PelError that `f` throws, or "<no error>".
QString messageOf(const std::function<void()> &f);

// Reads an encrypted settings file with the default passphrase, for checks.
QString decryptedText(const QString &path);
// Writes INI text as an encrypted settings file with the default passphrase.
void writeEncrypted(const QString &path, const QByteArray &iniText);
