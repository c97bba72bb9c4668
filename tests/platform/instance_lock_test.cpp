#include "platform/instance_lock.h"
#include "test_platform.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include <sys/file.h>

// One copy of the program per data folder; a copy that crashed leaves a
// lock the next start takes over.
TEST(InstanceLock, OneHolderPerFolderAndACrashedOneIsTakenOver)
{
    TestPlatform platform;
    const QString folder = platform.root();
    {
        InstanceLock first(folder);
        ASSERT_TRUE(first.TryLock());
        InstanceLock second(folder);
        EXPECT_FALSE(second.TryLock());
    }

    QProcess other;
    other.start(QStringLiteral(INSTANCE_LOCK_CHILD), {folder});
    ASSERT_TRUE(other.waitForStarted(10000));
    QByteArray output;
    while (!output.contains("locked") && other.waitForReadyRead(10000))
        output += other.readAllStandardOutput();
    ASSERT_TRUE(output.contains("locked"));
    InstanceLock mine(folder);
    EXPECT_FALSE(mine.TryLock()) << "another running copy holds it";

    other.kill(); // SIGKILL: the lock file stays behind
    other.waitForFinished(10000);
    EXPECT_TRUE(QFile::exists(InstanceLock::FileNameIn(folder)));
    EXPECT_TRUE(mine.TryLock());
}

// A copy killed while it was making the lock file leaves it empty: that
// file is left over and taken over, unless somebody still holds it.
TEST(InstanceLock, AnEmptyLockFileNobodyHoldsIsTakenOver)
{
    TestPlatform platform;
    const QString folder = platform.root();
    const QString path = InstanceLock::FileNameIn(folder);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(::flock(file.handle(), LOCK_EX | LOCK_NB), 0);
    {
        InstanceLock mine(folder);
        EXPECT_FALSE(mine.TryLock()) << "its maker still holds it";
    }
    file.close();
    InstanceLock mine(folder);
    EXPECT_TRUE(mine.TryLock());
    InstanceLock second(folder);
    EXPECT_FALSE(second.TryLock());
}
