/*
 * Reads the stored-file passphrase from the system configuration, or the built-in one when unset
 * or empty.
 */
#include "settings/stored_file_passphrase.h"

#include "settings/system_config.h"

QString defaultStoredFilePassphrase()
{
    return QStringLiteral("Jtambrelo7X");
}

QString storedFilePassphrase()
{
    const QString value = systemConfigValue(QStringLiteral("Security"), QStringLiteral("StoredFilePassphrase"));
    return value.isEmpty() ? defaultStoredFilePassphrase() : value;
}
