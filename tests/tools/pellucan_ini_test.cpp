#include "ini_tool.h"

#include "platform/atomic_file.h"
#include "test_platform.h"

#include <gtest/gtest.h>

TEST(PellucanIni, ShowGetAndSetOnAnEncryptedFile)
{
    TestPlatform platform;
    const QString file = platform.root() + QStringLiteral("pellucan.ini");
    writeEncrypted(file, "[Setting]\r\nNumOfRuns=3\r\n\r\n");

    auto r = runIniTool({QStringLiteral("show"), file});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, QByteArray("[Setting]\r\nNumOfRuns=3\r\n\r\n"));

    r = runIniTool({QStringLiteral("set"), file, QStringLiteral("Updater"), QStringLiteral("AutoUpdate"),
                    QStringLiteral("0")});
    EXPECT_EQ(r.exitCode, 0) << r.error.toStdString();
    r = runIniTool({QStringLiteral("get"), file, QStringLiteral("updater"), QStringLiteral("autoupdate")});
    EXPECT_EQ(r.out, QByteArray("0\n"));
    EXPECT_EQ(decryptedText(file), QStringLiteral("[Setting]\r\nNumOfRuns=3\r\n\r\n[Updater]\r\nAutoUpdate=0\r\n\r\n"));

    const QString plain = platform.root() + QStringLiteral("plain.ini");
    EXPECT_EQ(runIniTool({QStringLiteral("decrypt"), file, plain}).exitCode, 0);
    EXPECT_EQ(readWholeFile(plain), decryptedText(file).toUtf8());
    const QString again = platform.root() + QStringLiteral("again.ini");
    EXPECT_EQ(runIniTool({QStringLiteral("encrypt"), plain, again}).exitCode, 0);
    EXPECT_EQ(readWholeFile(again), readWholeFile(file));
}

TEST(PellucanIni, WrongPassphraseOrForeignFileChangesNothing)
{
    TestPlatform platform;
    const QString file = platform.root() + QStringLiteral("profile.ini");
    writeEncrypted(file, "[Setting]\r\nProfileName=Main\r\n");
    const QByteArray before = readWholeFile(file);

    auto r = runIniTool({QStringLiteral("--passphrase"), QStringLiteral("wrong"), QStringLiteral("set"), file,
                         QStringLiteral("Setting"), QStringLiteral("ProfileName"), QStringLiteral("X")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.error.contains(QStringLiteral("wrong passphrase"))) << r.error.toStdString();
    EXPECT_EQ(readWholeFile(file), before);

    const QString foreign = platform.root() + QStringLiteral("foreign.bin");
    writeFileAtomically(foreign, QByteArray(64, '\x7f'));
    EXPECT_EQ(runIniTool({QStringLiteral("show"), foreign}).exitCode, 1);
    EXPECT_EQ(runIniTool({QStringLiteral("get"), file, QStringLiteral("Setting"), QStringLiteral("Nope")}).exitCode, 1);
    EXPECT_EQ(runIniTool({QStringLiteral("frobnicate"), file}).exitCode, 2);
    EXPECT_EQ(runIniTool({QStringLiteral("show"), platform.root() + QStringLiteral("absent")}).exitCode, 1);
}

// Files of earlier versions show as UTF-8; plain text typed without a last
// line break is encrypted so that the program can read it.
TEST(PellucanIni, EarlierVersionsTextAndAMissingLastLineBreak)
{
    TestPlatform platform;
    const QString file = platform.root() + QStringLiteral("profile.ini");
    writeEncrypted(file, "[Setting]\r\nProfileName=Caf\xe9\r\n\r\n");
    EXPECT_EQ(runIniTool({QStringLiteral("show"), file}).out, QByteArray("[Setting]\r\nProfileName=Caf\xc3\xa9\r\n\r\n"));

    const QString plain = platform.root() + QStringLiteral("typed.txt");
    writeFileAtomically(plain, "[Setting]\nNumOfRuns=2");
    ASSERT_EQ(runIniTool({QStringLiteral("encrypt"), plain, file}).exitCode, 0);
    EXPECT_EQ(runIniTool({QStringLiteral("get"), file, QStringLiteral("Setting"), QStringLiteral("NumOfRuns")}).out,
              QByteArray("2\n"));
}
