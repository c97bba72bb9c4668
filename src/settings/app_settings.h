#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TDecIniFile;
class TPelProfile;

// The one application-wide settings object: the data folder, pellucan.ini,
// the profile list and the current profile.
class TPelAppSettings
{
public:
    // Chooses the data folder, copies an older installation's files on
    // first start, opens pellucan.ini and loads every profile.
    TPelAppSettings();
    // Writes pellucan.ini unless close() already did; profiles are not saved.
    ~TPelAppSettings();
    TPelAppSettings(const TPelAppSettings &) = delete;
    TPelAppSettings &operator=(const TPelAppSettings &) = delete;

    // The end of the run: writes every profile's tables, then pellucan.ini.
    // A file that cannot be written is reported with the system's message
    // while its data is still held, and the user may try again; the others
    // are written all the same.
    void close();

    // With a trailing "/", created if missing; chosen anew on each call:
    // the folder named on the command line, else the machine-wide folder
    // when the user may write there, else the user's own.
    QString DataFolder() const;
    // The same choice before a settings object exists.
    static QString ChooseDataFolder();
    // The folder of an older installation (pellucan, not pellucan4).
    QString OldDataFolder() const;
    const QString &ExeFolder() const { return m_exeFolder; }

    void MigrateOldData();
    void LoadSettings();
    void SaveSettings();
    void LoadProfiles();
    QString NewProfileFile();
    TPelProfile *AddProfile(const QString &name);
    void RemoveProfile(TPelProfile *profile);
    int ProfileCount() const { return int(m_profiles.size()); }
    TPelProfile *ProfileAt(int index) const;
    int EnabledProfileCount() const;
    void SetDefaultProfile(TPelProfile *profile);
    // Saves every changed profile, also after one fails; then throws
    // PelIoError naming each profile that could not be saved.
    void SaveChangedProfiles();
    // Where this run kept the settings files it could not read (each one
    // beside its file, which now holds defaults).
    QStringList UnreadableFilesKept() const;

    TPelProfile *CurrentProfile() const { return m_currentProfile; }
    void SetCurrentProfile(TPelProfile *profile) { m_currentProfile = profile; }

    bool AutoUpdate() const { return m_autoUpdate; }
    void SetAutoUpdate(bool value) { m_autoUpdate = value; }
    int UpdateFreq() const { return m_updateFreq; }
    void SetUpdateFreq(int value) { m_updateFreq = value; }
    // Address of the update information page: [Updater] UpdateURL of
    // pellucan.ini, else of the system configuration; empty when neither
    // sets one, and then nothing is checked.
    const QString &UpdateURL() const { return m_updateURL; }
    // Kept in pellucan.ini at once: SaveSettings writes a fixed set of keys.
    void SetUpdateURL(const QString &value);
    // The system configuration's address, or empty.
    static QString DefaultUpdateURL();
    bool LogAPITraffic() const { return m_logAPITraffic; }
    void SetLogAPITraffic(bool value) { m_logAPITraffic = value; }

    int NumOfRuns() const { return m_numOfRuns; }
    const QString &Version() const { return m_version; }
    const QString &CompanyName() const { return m_companyName; }
    bool Migrated() const { return m_migrated; }
    TDecIniFile &IniFile() { return *m_iniFile; }

private:
    QString m_exeFolder;
    std::unique_ptr<TDecIniFile> m_iniFile;
    int m_numOfRuns = 0;
    bool m_logAPITraffic = false;
    bool m_autoUpdate = true;
    int m_updateFreq = 3;
    QString m_updateURL;
    QString m_version;
    std::vector<std::unique_ptr<TPelProfile>> m_profiles;
    TPelProfile *m_currentProfile = nullptr;
    QString m_companyName;
    bool m_migrated = false;
};
