#include "platform/instance_lock.h"

#include "platform/data_permissions.h"

#include <QFile>

bool TryLockInFolder(QLockFile &lock, const QString &folder)
{
    // Not stale by age: only a lock whose program is gone is taken over.
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0))
        return false;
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
