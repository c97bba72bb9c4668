/*
 * Finds the administrator's configuration file in the platform's system folder and reads single
 * values from it, opening and parsing the file again on every call.
 */
#include "settings/system_config.h"

#include "platform/platform.h"
#include "platform/special_folders.h"
#include "settings/ini_content.h"

#include <QFile>

QString systemConfigFile()
{
    const QString folder = Platform::folders().systemConfigFolder();
    // An empty folder gives an empty path, which systemConfigValue treats as no file.
    return folder.isEmpty() ? QString() : withTrailingSlash(folder) + QStringLiteral("pellucan.conf");
}

QString systemConfigValue(const QString &section, const QString &key)
{
    const QString path = systemConfigFile();
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    IniContent conf;
    conf.setText(file.readAll());
    return conf.readString(section, key, QString());
}
