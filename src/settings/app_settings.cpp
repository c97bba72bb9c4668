/*
 * Holds the program's settings and owns its profiles. The constructor must run in order: record
 * the exe folder, migrate pellucan.ini and each profile.ini from the older pellucan folder, open
 * the ini file with the stored passphrase, load the settings and profiles, then warn about
 * unreadable files that were kept. Profiles live in m_profiles as unique pointers;
 * m_currentProfile is a raw pointer into that list. SaveSettings writes the values and any changed
 * profiles. close() saves each profile's tables and then the ini file, offering a retry on each
 * failure.
 */
#include "settings/app_settings.h"

#include "platform/data_permissions.h"
#include "platform/dialog_service.h"
#include "platform/errors.h"
#include "platform/platform.h"
#include "platform/special_folders.h"
#include "platform/version_info.h"
#include "settings/dec_ini_file.h"
#include "settings/profile.h"
#include "settings/stored_file_passphrase.h"
#include "settings/system_config.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <functional>

namespace {

const QString kIniName = QStringLiteral("pellucan.ini");
const QString kProfileIni = QStringLiteral("profile.ini");

// Creates a folder that will hold card and bank data: owner-only when we
// make it (or the group's, inside a folder that a group shares).
QString ensureFolder(const QString &path)
{
    makeDataFolder(path);
    return path;
}

void copyOwnerOnly(const QString &from, const QString &to)
{
    // An existing target is never overwritten, so files already in the new folder survive a second
    // migration.
    if (QFile::exists(to))
        return;
    // Permissions are set only after a successful copy; a failed copy is skipped without any
    // report.
    if (QFile::copy(from, to))
        QFile::setPermissions(to, dataFilePermissions(QFileInfo(to).absolutePath()));
}

} // namespace

TPelAppSettings::TPelAppSettings()
{
    // This must be set before MigrateOldData, because OldDataFolder falls back to m_exeFolder.
    m_exeFolder = withTrailingSlash(Platform::folders().exeFolder());
    // Migration runs before the ini file is opened, so a copied pellucan.ini is the one that gets
    // read.
    MigrateOldData();
    m_iniFile = std::make_unique<TDecIniFile>(DataFolder() + kIniName);
    // The passphrase is set before LoadSettings reads any value.
    m_iniFile->SetPassphrase(storedFilePassphrase());
    LoadSettings();
    // This is asked after LoadSettings, because the profiles are created there and each one may
    // report its own kept copy.
    const QStringList kept = UnreadableFilesKept();
    if (!kept.isEmpty()) {
        Platform::dialogs().warning(
            QStringLiteral("These settings files could not be read (written with another passphrase, or "
                           "damaged). Pellucan uses default settings in their place and has kept each file "
                           "unchanged as:\r\n")
            + kept.join(QStringLiteral("\r\n")));
    }
}

TPelAppSettings::~TPelAppSettings()
{
    m_iniFile.reset(); // writes pellucan.ini unless close() did
    // Profiles are destroyed from last to first, after the ini file has been released.
    while (!m_profiles.empty())
        m_profiles.pop_back();
}

void TPelAppSettings::close()
{
    // Each save is retried until it succeeds or the user answers No. No drops only that item, so
    // one failure does not stop the later saves.
    const auto write = [](const QString &what, const std::function<void()> &save) {
        for (;;) {
            try {
                save();
                return;
            } catch (const PelError &e) {
                if (!Platform::dialogs().askYesNo(QStringLiteral("%1 could not be saved:\r\n%2\r\n\r\n"
                                                                 "Try again? (No loses these changes.)")
                                                      .arg(what, e.message()),
                                                  MsgIcon::Error))
                    return;
            }
        }
    };
    // Profile tables are closed before the settings file.
    for (const auto &p : m_profiles) {
        TPelProfile *profile = p.get();
        write(QStringLiteral("The data of the profile \"%1\"").arg(profile->ProfileName()),
              [profile] { profile->CloseTables(); });
    }
    write(QStringLiteral("The settings file"), [this] { m_iniFile->close(); });
}

QString TPelAppSettings::DataFolder() const
{
    // The folder is chosen again on every call, and that choice may create it.
    return ChooseDataFolder();
}

// The order is: an explicitly named folder, then pellucan4/ under shared app data, then pellucan4/
// under the user's app data, and last the exe folder, which is the only one not passed through
// ensureFolder.
QString TPelAppSettings::ChooseDataFolder()
{
    const SpecialFolders &folders = Platform::folders();
    const QString named = withTrailingSlash(folders.explicitDataFolder());
    if (!named.isEmpty())
        return ensureFolder(named);
    const QString common = withTrailingSlash(folders.commonAppData());
    if (!common.isEmpty())
        return ensureFolder(common + QStringLiteral("pellucan4/"));
    const QString user = withTrailingSlash(folders.userAppData());
    if (!user.isEmpty())
        return ensureFolder(user + QStringLiteral("pellucan4/"));
    return withTrailingSlash(folders.exeFolder());
}

// Old data sits in pellucan/, while the current layout uses pellucan4/.
QString TPelAppSettings::OldDataFolder() const
{
    // A folder named on the command line starts as it is: nothing is copied into it.
    if (!Platform::folders().explicitDataFolder().isEmpty())
        return DataFolder();
    const QString common = withTrailingSlash(Platform::folders().commonAppData());
    if (common.isEmpty())
        return m_exeFolder;
    const QString folder = common + QStringLiteral("pellucan/");
    // The old folder is created even when it has nothing in it.
    makeDataFolder(folder);
    return folder;
}

void TPelAppSettings::MigrateOldData()
{
    const QString dataFolder = DataFolder();
    const QString oldFolder = OldDataFolder();
    // Migration happens only when the new folder lacks pellucan.ini and the old one has it.
    if (QFile::exists(dataFolder + kIniName))
        return;
    if (!QFile::exists(oldFolder + kIniName))
        return;
    // Equal folders occur with an explicit folder, where OldDataFolder returns DataFolder, and can
    // occur with the exe-folder fallbacks; copying a folder onto itself is skipped.
    if (QFileInfo(dataFolder) == QFileInfo(oldFolder))
        return;
    // The flag is set before copying, so it is true even when a copy fails.
    m_migrated = true;
    copyOwnerOnly(oldFolder + kIniName, dataFolder + kIniName);
    const QDir oldProfiles(oldFolder + QStringLiteral("Profiles"));
    const auto entries = oldProfiles.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        // Only folders whose names start with "Profile" (case-sensitive) and that hold a
        // profile.ini are copied, keeping their folder names.
        if (!entry.fileName().startsWith(QStringLiteral("Profile")))
            continue;
        const QString source = entry.absoluteFilePath() + u'/' + kProfileIni;
        if (!QFile::exists(source))
            continue;
        const QString target = ensureFolder(dataFolder + QStringLiteral("Profiles/") + entry.fileName() + u'/');
        copyOwnerOnly(source, target + kProfileIni);
    }
}

void TPelAppSettings::LoadSettings()
{
    TDecIniFile &ini = *m_iniFile;
    m_version = ini.readString(QStringLiteral("Setting"), QStringLiteral("Version"), QStringLiteral("0.0.0.0"));
    m_numOfRuns = ini.readInteger(QStringLiteral("Setting"), QStringLiteral("NumOfRuns"), 0);
    m_companyName = ini.readString(QStringLiteral("CompanyInfo"), QStringLiteral("Name"), QString());
    // Traffic logging always starts off, whatever the file holds; SaveSettings still writes the
    // current value under LogSettings.
    m_logAPITraffic = false;
    m_autoUpdate = ini.readBool(QStringLiteral("Updater"), QStringLiteral("AutoUpdate"), true);
    m_updateFreq = ini.readInteger(QStringLiteral("Updater"), QStringLiteral("UpdateFreq"), 3);
    // A blank or missing URL falls back to the system configuration value, which may itself be
    // empty.
    m_updateURL = ini.readString(QStringLiteral("Updater"), QStringLiteral("UpdateURL"), QString()).trimmed();
    if (m_updateURL.isEmpty())
        m_updateURL = DefaultUpdateURL();
    LoadProfiles();
}

void TPelAppSettings::SaveSettings()
{
    TDecIniFile &ini = *m_iniFile;
    ini.writeString(QStringLiteral("Setting"), QStringLiteral("Version"), Platform::version().fileVersion());
    // The count saved is the loaded value plus one. Every save in one run therefore writes the
    // same number: a loaded 4 is saved as 5 each time.
    ini.writeInteger(QStringLiteral("Setting"), QStringLiteral("NumOfRuns"), m_numOfRuns + 1);
    ini.writeString(QStringLiteral("CompanyInfo"), QStringLiteral("Name"), m_companyName);
    ini.writeBool(QStringLiteral("LogSettings"), QStringLiteral("LogAPITraffic"), m_logAPITraffic);
    ini.writeBool(QStringLiteral("Updater"), QStringLiteral("AutoUpdate"), m_autoUpdate);
    ini.writeInteger(QStringLiteral("Updater"), QStringLiteral("UpdateFreq"), m_updateFreq);
    SaveChangedProfiles();
}

QString TPelAppSettings::DefaultUpdateURL()
{
    // No built-in host: a packaged install is updated by the package manager,
    // and a first start must not tell a stranger's server who runs us.
    return systemConfigValue(QStringLiteral("Updater"), QStringLiteral("UpdateURL")).trimmed();
}

// SaveSettings does not write UpdateURL, so it is stored here immediately. An empty value is
// stored as it is and turns into the default on the next load.
void TPelAppSettings::SetUpdateURL(const QString &value)
{
    m_updateURL = value;
    m_iniFile->writeString(QStringLiteral("Updater"), QStringLiteral("UpdateURL"), value);
}

void TPelAppSettings::LoadProfiles()
{
    const QString folder = ensureFolder(DataFolder() + QStringLiteral("Profiles/"));
    // Names are sorted ignoring case, and this order becomes the order of m_profiles. Folders
    // without a profile.ini are skipped.
    const auto entries = QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        const QString file = entry.absoluteFilePath() + u'/' + kProfileIni;
        if (QFileInfo(file).isFile())
            m_profiles.push_back(std::make_unique<TPelProfile>(this, file));
    }
    // With no profiles, a new one is created and made both default and current, so a first start
    // always has a current profile.
    if (m_profiles.empty()) {
        TPelProfile *profile = AddProfile(QStringLiteral("New Profile"));
        SetDefaultProfile(profile);
        m_currentProfile = profile;
        return;
    }
    // Otherwise the current profile is the first enabled default in name order; if there is none,
    // it stays null.
    m_currentProfile = nullptr;
    for (const auto &p : m_profiles) {
        if (p->ProfileDefault() && !p->ProfileDisabled()) {
            m_currentProfile = p.get();
            break;
        }
    }
}

QString TPelAppSettings::NewProfileFile()
{
    const QString folder = ensureFolder(DataFolder() + QStringLiteral("Profiles/"));
    const auto names = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    int highest = 0;
    for (const QString &name : names) {
        if (!name.contains(QStringLiteral("Profile")))
            continue;
        // Any name containing "Profile_" counts. With Profile_2 and Profile_10 the highest is 10,
        // so the new folder is Profile_11. Profile_x fails toInt and is skipped.
        const qsizetype at = name.indexOf(QStringLiteral("Profile_"));
        if (at < 0)
            continue;
        bool ok = false;
        // 8 is the length of "Profile_", so only the text after it is parsed, in base 10.
        const int n = name.mid(at + 8).toInt(&ok, 10);
        if (ok)
            highest = std::max(highest, n);
    }
    const QString profileFolder = ensureFolder(folder + QStringLiteral("Profile_%1/").arg(highest + 1));
    return profileFolder + kProfileIni;
}

TPelProfile *TPelAppSettings::AddProfile(const QString &name)
{
    auto profile = std::make_unique<TPelProfile>(this, NewProfileFile());
    profile->SetProfileName(name);
    // The profile is saved at once, so its new folder holds a profile.ini that LoadProfiles will
    // find on the next start.
    profile->Save();
    m_profiles.push_back(std::move(profile));
    return m_profiles.back().get();
}

void TPelAppSettings::RemoveProfile(TPelProfile *profile)
{
    const auto it = std::find_if(m_profiles.begin(), m_profiles.end(),
                                 [&](const auto &p) { return p.get() == profile; });
    // A pointer that this object does not own is ignored.
    if (!profile || it == m_profiles.end())
        return;
    // Remove runs while the object is still alive; the erase below frees it.
    profile->Remove();
    // Never leave the current profile pointing at a freed one.
    if (m_currentProfile == profile)
        m_currentProfile = nullptr;
    m_profiles.erase(it);
}

TPelProfile *TPelAppSettings::ProfileAt(int index) const
{
    // An index out of range gives null rather than failing.
    if (index < 0 || index >= ProfileCount())
        return nullptr;
    return m_profiles[size_t(index)].get();
}

int TPelAppSettings::EnabledProfileCount() const
{
    return int(std::count_if(m_profiles.begin(), m_profiles.end(),
                             [](const auto &p) { return !p->ProfileDisabled(); }));
}

void TPelAppSettings::SetDefaultProfile(TPelProfile *profile)
{
    // All flags are cleared first, so passing null leaves no profile marked as default.
    for (const auto &p : m_profiles)
        p->SetProfileDefault(false);
    if (profile)
        profile->SetProfileDefault(true);
}

QStringList TPelAppSettings::UnreadableFilesKept() const
{
    QStringList kept;
    // A non-empty kept copy is listed with native separators for the startup warning.
    if (!m_iniFile->keptCopy().isEmpty())
        kept.append(QDir::toNativeSeparators(m_iniFile->keptCopy()));
    for (const auto &p : m_profiles)
        if (!p->UnreadableFileKept().isEmpty())
            kept.append(QDir::toNativeSeparators(p->UnreadableFileKept()));
    return kept;
}

void TPelAppSettings::SaveChangedProfiles()
{
    QStringList failures;
    // Unchanged profiles are not rewritten. Each profile is tried even after an earlier one fails,
    // and all failures are joined into one PelIoError thrown at the end.
    for (const auto &p : m_profiles) {
        try {
            if (p->Changed())
                p->Save();
        } catch (const PelError &e) {
            failures.append(QStringLiteral("The profile \"%1\" could not be saved: %2").arg(p->ProfileName(), e.message()));
        }
    }
    if (!failures.isEmpty())
        throw PelIoError(failures.join(QStringLiteral("\r\n")));
}
