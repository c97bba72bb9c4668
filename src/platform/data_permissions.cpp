/*
 * Picks modes for data files and folders according to whether the folder is set-group-ID and
 * group-writable, and creates folder chains with POSIX calls.
 */
#include "platform/data_permissions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

bool isGroupSharedFolder(const QString &folder)
{
    struct stat st{};
    // An empty folder means the current directory.
    const QByteArray native = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
    return ::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISGID)
           && (st.st_mode & S_IWGRP);
}

unsigned dataFileMode(const QString &folder)
{
    return isGroupSharedFolder(folder) ? 0660u : 0600u;
}

QFileDevice::Permissions dataFilePermissions(const QString &folder)
{
    QFileDevice::Permissions p = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (isGroupSharedFolder(folder))
        p |= QFileDevice::ReadGroup | QFileDevice::WriteGroup;
    return p;
}

bool makeDataFolder(const QString &path)
{
    // Relative paths are resolved against the current directory; at the root the parent equals the
    // path, which ends the recursion.
    const QString clean = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    if (QFileInfo(clean).isDir())
        return true;
    const QString parent = QFileInfo(clean).absolutePath();
    if (parent != clean && !makeDataFolder(parent))
        return false;
    const QByteArray native = QFile::encodeName(clean);
    // Sharing is judged from the parent before the new folder exists.
    const bool shared = isGroupSharedFolder(parent);
    // The mode is set after mkdir because the umask may narrow it.
    if (::mkdir(native.constData(), 0700) != 0)
        return QFileInfo(clean).isDir(); // made meanwhile by someone else
    // 02770 keeps the set-group-ID bit, so folders made inside it are shared too.
    return ::chmod(native.constData(), shared ? 02770 : 0700) == 0;
}
