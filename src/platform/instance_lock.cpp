#include "platform/instance_lock.h"

#include "platform/data_permissions.h"

#include <QFile>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Whether nobody holds the file's kernel lock, which its owner takes the
// moment it has made the file and keeps until it ends.
bool nobodyHolds(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

bool unreadable(const QLockFile &lock)
{
    qint64 pid = 0;
    QString host;
    QString application;
    return !lock.getLockInfo(&pid, &host, &application);
}

// A program killed while it made the lock file leaves it without the
// owner's details, which QLockFile never takes as stale. Taken as left
// over when it is still without them a moment later (its owner writes them
// at once) and nobody holds it.
bool removeLeftOver(const QLockFile &lock)
{
    if (!unreadable(lock) || !nobodyHolds(lock.fileName()))
        return false;
    QThread::msleep(100);
    if (!unreadable(lock) || !nobodyHolds(lock.fileName()))
        return false;
    return QFile::remove(lock.fileName());
}

} // namespace

bool TryLockInFolder(QLockFile &lock, const QString &folder)
{
    // Not stale by age: only a lock whose program is gone is taken over.
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) {
        if (lock.error() != QLockFile::LockFailedError || !removeLeftOver(lock) || !lock.tryLock(0))
            return false;
    }
    QFile::setPermissions(lock.fileName(), dataFilePermissions(folder));
    return true;
}

InstanceLock::InstanceLock(const QString &folder) : m_folder(folder), m_lock(FileNameIn(folder)) {}

bool InstanceLock::TryLock()
{
    return TryLockInFolder(m_lock, m_folder);
}

QString InstanceLock::FileNameIn(const QString &folder)
{
    return folder + QStringLiteral("pellucan.lock");
}

QString InstanceLock::AlreadyRunningText()
{
    return QStringLiteral("Pellucan is already running.");
}
