#include "settings/stored_file_passphrase.h"

#include "platform/platform.h"
#include "platform/special_folders.h"
#include "settings/ini_content.h"

#include <QFile>

QString defaultStoredFilePassphrase()
{
    return QStringLiteral("Jtambrelo7X");
}

QString storedFilePassphrase()
{
    const QString folder = Platform::folders().systemConfigFolder();
    if (!folder.isEmpty()) {
        QFile file(folder + QStringLiteral("pellucan.conf"));
        if (file.open(QIODevice::ReadOnly)) {
            IniContent conf;
            conf.setText(file.readAll());
            const QString value = conf.readString(QStringLiteral("Security"),
                                                  QStringLiteral("StoredFilePassphrase"), QString());
            if (!value.isEmpty())
                return value;
        }
    }
    return defaultStoredFilePassphrase();
}
