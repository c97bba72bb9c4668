#pragma once

#include <QString>

// The administrator's configuration, pellucan.conf in the system
// configuration folder (/etc/pellucan4/). Only root can change it, so it
// holds what a user must not choose for the whole machine: the stored-file
// passphrase, the update address and the key that signs releases.
// A missing or unreadable file reads as empty.
QString systemConfigValue(const QString &section, const QString &key);

// Path of the file, for messages.
QString systemConfigFile();
