/*
 * These tests check atomic file writing in a fresh QTemporaryDir each: a write replaces the
 * content, even of a read-only file, leaves owner-only permissions and leaves no temporary files,
 * hidden ones included. The backup variant keeps the previous content, and plain writes leave the
 * backup alone. A missing file reads as empty with exists false, and writing into missing folders
 * throws PelIoError. AtomicFileWriter takes pieces but replaces the file only on commit.
 */
#include "platform/atomic_file.h"

#include "platform/errors.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

TEST(AtomicFile, ReplacesContentOwnerOnlyAndLeavesNoTemporaryFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.bin"));
    writeFileAtomically(path, "old");
    QFile::setPermissions(path, QFile::ReadOwner); // read-only files are replaced too
    writeFileAtomically(path, "new content");
    bool exists = false;
    EXPECT_EQ(readWholeFile(path, &exists), QByteArray("new content"));
    EXPECT_TRUE(exists);
    // ReadUser and WriteUser are masked out, so what is checked is that only the owner can read
    // and write and that group and others get nothing.
    EXPECT_EQ(QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);
    // Hidden is included so that dot-named temporary files would also be caught.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList(QStringLiteral("data.bin")));
}

TEST(AtomicFile, BackupHoldsThePreviousContentAndNothingElseIsLeft)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Invoices.bin"));
    const QString backup = dir.filePath(QStringLiteral("Invoices.bak"));
    writeFileAtomicallyKeepingBackup(path, "first", backup);
    // The first write has no previous content, so no backup is made.
    EXPECT_FALSE(QFile::exists(backup)) << "nothing to keep yet";
    writeFileAtomicallyKeepingBackup(path, "second", backup);
    writeFileAtomicallyKeepingBackup(path, "third", backup);
    EXPECT_EQ(readWholeFile(path), QByteArray("third"));
    EXPECT_EQ(readWholeFile(backup), QByteArray("second"));
    // A plain write leaves the backup as it was.
    writeFileAtomically(path, "fourth"); // the backup keeps its own content
    EXPECT_EQ(readWholeFile(backup), QByteArray("second"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({QStringLiteral("Invoices.bak"), QStringLiteral("Invoices.bin")}));
}

TEST(AtomicFile, MissingFileReadsEmptyAndUnwritableFolderThrows)
{
    QTemporaryDir dir;
    bool exists = true;
    EXPECT_TRUE(readWholeFile(dir.filePath(QStringLiteral("none")), &exists).isEmpty());
    EXPECT_FALSE(exists);
    // Missing parent folders are not created, so the write throws.
    EXPECT_THROW(writeFileAtomically(dir.filePath(QStringLiteral("no/such/file")), "x"), PelIoError);
}

TEST(AtomicFile, PiecesReplaceTheFileOnlyOnCommit)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("export.csv"));
    writeFileAtomically(path, "old");
    {
        AtomicFileWriter writer(path);
        writer.write("first ");
        writer.write("second");
        // Until commit, readers still see the old content.
        EXPECT_EQ(readWholeFile(path), QByteArray("old"));
        // Gone without commit: the old content stays, no temporary file.
    }
    // A writer destroyed without commit leaves the old file and no temporary file.
    EXPECT_EQ(readWholeFile(path), QByteArray("old"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList(QStringLiteral("export.csv")));
    {
        AtomicFileWriter writer(path);
        writer.write("first ");
        writer.write("second");
        writer.commit();
    }
    EXPECT_EQ(readWholeFile(path), QByteArray("first second"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList(QStringLiteral("export.csv")));
}
