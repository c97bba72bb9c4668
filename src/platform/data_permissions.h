#pragma once

#include <QFileDevice>
#include <QString>

// Data files hold card and bank data: they are readable by their owner
// only, and data folders are entered by their owner only. A folder that is
// set-group-ID and group-writable, as the package makes /var/lib/pellucan4
// for a machine-wide installation, is shared by the members of its group:
// what is made in it is theirs too (files 0660, folders 02770), and others
// still cannot enter it.

bool isGroupSharedFolder(const QString &folder);

// For a new data file in `folder`.
QFileDevice::Permissions dataFilePermissions(const QString &folder);
unsigned dataFileMode(const QString &folder);

// Creates `path` and its missing parents, each new folder made like its
// parent says. False when it cannot; an existing folder is left as it is.
bool makeDataFolder(const QString &path);
