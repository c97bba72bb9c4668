#include "platform/instance_lock.h"

InstanceLock::InstanceLock(const QString &folder) : m_lock(FileNameIn(folder))
{
    // Not stale by age: only a lock whose program is gone is taken over.
    m_lock.setStaleLockTime(0);
}

bool InstanceLock::TryLock()
{
    return m_lock.tryLock(0);
}

QString InstanceLock::FileNameIn(const QString &folder)
{
    return folder + QStringLiteral("pellucan.lock");
}

QString InstanceLock::AlreadyRunningText()
{
    return QStringLiteral("Pellucan is already running.");
}
