#pragma once

#include <QLockFile>
#include <QString>

// Takes `lock`, a lock file in `folder`, unless a running program holds
// it; a lock left by a program that is gone (it crashed) is taken over,
// whatever its age. The file is made like the folder's data files, so that
// the members of a shared data folder can see whose it is.
bool TryLockInFolder(QLockFile &lock, const QString &folder);

// One copy of the program per data folder: a lock file in the folder, held
// for the life of the object. Two copies on one folder would both charge
// the same invoices and overwrite each other's tables.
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
    QString m_folder;
    QLockFile m_lock;
};
