/*
 * Finds the folders for the program's data and configuration on Linux, each made to end in '/' by
 * withTrailingSlash. The machine-wide folder is offered only when the install made it writable.
 * The user folder comes from XDG_DATA_HOME or the home folder, and the test class builds all its
 * folders under one root.
 */
#include "platform/special_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

QString withTrailingSlash(const QString &path)
{
    if (path.isEmpty() || path.endsWith(u'/'))
        return path;
    return path + u'/';
}

QString SystemSpecialFolders::commonAppData() const
{
    const QString machineWide = QStringLiteral("/var/lib/pellucan4");
    const QByteArray native = QFile::encodeName(machineWide);
    // The result is the parent, /var/lib/, not the folder itself. Both W_OK and X_OK are required
    // because creating files in a folder needs write and search permission on it.
    if (QFileInfo(machineWide).isDir() && ::access(native.constData(), W_OK | X_OK) == 0)
        return QStringLiteral("/var/lib/");
    return {};
}

QString SystemSpecialFolders::userAppData() const
{
    const QByteArray xdg = qgetenv("XDG_DATA_HOME");
    // A relative value is ignored, and the default under the home folder is used instead.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(QFile::decodeName(xdg)))
        return withTrailingSlash(QFile::decodeName(xdg));
    const QString home = QDir::homePath();
    if (home.isEmpty())
        return {};
    return withTrailingSlash(home + QStringLiteral("/.local/share"));
}

QString SystemSpecialFolders::exeFolder() const
{
    QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    if (dir.isEmpty())
        dir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2);
    return withTrailingSlash(dir);
}

QString SystemSpecialFolders::systemConfigFolder() const
{
    return QStringLiteral("/etc/pellucan4/");
}

FixedSpecialFolders::FixedSpecialFolders(const QString &root)
    : common(), user(withTrailingSlash(root) + QStringLiteral("user/")),
      exe(withTrailingSlash(root) + QStringLiteral("exe/")),
      config(withTrailingSlash(root) + QStringLiteral("etc/"))
{
    // Only the user and exe folders are created; common stays empty, which means no machine-wide
    // folder.
    QDir().mkpath(user);
    QDir().mkpath(exe);
}
