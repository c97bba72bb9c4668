#pragma once

#include <QString>

#include <utility>

// Where the desktop keeps application data. Every folder ends in "/";
// an empty text means the folder is not available.
class SpecialFolders
{
public:
    virtual ~SpecialFolders() = default;
    // Machine-wide application data (the parent of "pellucan4/").
    virtual QString commonAppData() const = 0;
    // The user's own application data.
    virtual QString userAppData() const = 0;
    // Folder of the program file.
    virtual QString exeFolder() const = 0;
    // Folder of the administrator's configuration.
    virtual QString systemConfigFolder() const = 0;
    // The data folder named on the command line (pellucan --data-folder);
    // empty: the program chooses one from the folders above.
    virtual QString explicitDataFolder() const { return {}; }
};

// /var/lib when a system install made /var/lib/pellucan4 writable for us,
// $XDG_DATA_HOME (or ~/.local/share) otherwise.
class SystemSpecialFolders final : public SpecialFolders
{
public:
    explicit SystemSpecialFolders(QString dataFolder = {}) : m_dataFolder(std::move(dataFolder)) {}
    QString commonAppData() const override;
    QString userAppData() const override;
    QString exeFolder() const override;
    QString systemConfigFolder() const override;
    QString explicitDataFolder() const override { return m_dataFolder; }

private:
    QString m_dataFolder;
};

// Folders below one root, for tests.
class FixedSpecialFolders final : public SpecialFolders
{
public:
    QString common;
    QString user;
    QString exe;
    QString config;
    QString data; // empty: chosen from common and user

    explicit FixedSpecialFolders(const QString &root);
    QString commonAppData() const override { return common; }
    QString userAppData() const override { return user; }
    QString exeFolder() const override { return exe; }
    QString systemConfigFolder() const override { return config; }
    QString explicitDataFolder() const override { return data; }
};

// Appends "/" unless the path already ends in one.
QString withTrailingSlash(const QString &path);
