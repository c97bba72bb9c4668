#pragma once

#include <QLockFile>
#include <QString>

// One copy of the program per data folder: a lock file in the folder, held
// for the life of the object. Two copies on one folder would both charge
// the same invoices and overwrite each other's tables. A lock left by a
// copy that is gone (it crashed) is taken over.
class InstanceLock
{
public:
    explicit InstanceLock(const QString &folder);

    // False when another running copy holds the lock.
    bool TryLock();
    bool IsLocked() const { return m_lock.isLocked(); }

    static QString FileNameIn(const QString &folder);
    static QString AlreadyRunningText();

private:
    QLockFile m_lock;
};
