/*
 * Drives the settings-file command-line tool through runIniTool, each test inside a TestPlatform
 * so files land in a fresh temporary folder. Files are prepared with writeEncrypted and checked
 * with decryptedText and readWholeFile, so each test checks the tool's effect on disk as well as
 * its exit code and output. In these tests exit code 0 is success, 1 a failing command or file,
 * and 2 a command-line mistake.
 */
#include "ini_tool.h"

#include "platform/atomic_file.h"
#include "test_platform.h"

#include <gtest/gtest.h>

TEST(PellucanIni, ShowGetAndSetOnAnEncryptedFile)
{
    TestPlatform platform;
    const QString file = platform.root() + QStringLiteral("pellucan.ini");
    writeEncrypted(file, "[Setting]\r\nNumOfRuns=3\r\n\r\n");

    // show prints the decrypted text byte for byte, CRLF line ends included.
    auto r = runIniTool({QStringLiteral("show"), file});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, QByteArray("[Setting]\r\nNumOfRuns=3\r\n\r\n"));

    r = runIniTool({QStringLiteral("set"), file, QStringLiteral("Updater"), QStringLiteral("AutoUpdate"),
                    QStringLiteral("0")});
    EXPECT_EQ(r.exitCode, 0) << r.error.toStdString();
    // The section and key are given in lower case here, so lookups ignore case; the value is
    // printed with a trailing newline.
    r = runIniTool({QStringLiteral("get"), file, QStringLiteral("updater"), QStringLiteral("autoupdate")});
    EXPECT_EQ(r.out, QByteArray("0\n"));
    // Existing text is kept exactly, and the new section is appended in the same CRLF layout with
    // a blank line after it.
    EXPECT_EQ(decryptedText(file), QStringLiteral("[Setting]\r\nNumOfRuns=3\r\n\r\n[Updater]\r\nAutoUpdate=0\r\n\r\n"));

    const QString plain = platform.root() + QStringLiteral("plain.ini");
    EXPECT_EQ(runIniTool({QStringLiteral("decrypt"), file, plain}).exitCode, 0);
    EXPECT_EQ(readWholeFile(plain), decryptedText(file).toUtf8());
    const QString again = platform.root() + QStringLiteral("again.ini");
    EXPECT_EQ(runIniTool({QStringLiteral("encrypt"), plain, again}).exitCode, 0);
    // Encrypting the decrypted text again gives the same bytes as the original file, so encryption
    // of the same text is repeatable.
    EXPECT_EQ(readWholeFile(again), readWholeFile(file));
}

TEST(PellucanIni, WrongPassphraseOrForeignFileChangesNothing)
{
    TestPlatform platform;
    const QString file = platform.root() + QStringLiteral("profile.ini");
    writeEncrypted(file, "[Setting]\r\nProfileName=Main\r\n");
    // A snapshot to prove that the failing runs below write nothing.
    const QByteArray before = readWholeFile(file);

    auto r = runIniTool({QStringLiteral("--passphrase"), QStringLiteral("wrong"), QStringLiteral("set"), file,
                         QStringLiteral("Setting"), QStringLiteral("ProfileName"), QStringLiteral("X")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.error.contains(QStringLiteral("wrong passphrase"))) << r.error.toStdString();
    EXPECT_EQ(readWholeFile(file), before);

    const QString foreign = platform.root() + QStringLiteral("foreign.bin");
    // 64 bytes the cipher never produced: show must fail with 1 rather than print garbage.
    writeFileAtomically(foreign, QByteArray(64, '\x7f'));
    EXPECT_EQ(runIniTool({QStringLiteral("show"), foreign}).exitCode, 1);
    // A missing key or a missing file gives 1, while an unknown command counts as a usage mistake
    // and gives 2.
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
    // The single non-ASCII byte from an earlier version is printed as its two-byte UTF-8 form.
    EXPECT_EQ(runIniTool({QStringLiteral("show"), file}).out, QByteArray("[Setting]\r\nProfileName=Caf\xc3\xa9\r\n\r\n"));

    const QString plain = platform.root() + QStringLiteral("typed.txt");
    // LF line ends and no final line break, as someone might type by hand.
    writeFileAtomically(plain, "[Setting]\nNumOfRuns=2");
    ASSERT_EQ(runIniTool({QStringLiteral("encrypt"), plain, file}).exitCode, 0);
    EXPECT_EQ(runIniTool({QStringLiteral("get"), file, QStringLiteral("Setting"), QStringLiteral("NumOfRuns")}).out,
              QByteArray("2\n"));
}

TEST(PellucanIni, CommandLineHelpVersionAndMistakes)
{
    TestPlatform platform;
    auto r = runIniTool({QStringLiteral("--help")});
    EXPECT_EQ(r.exitCode, 0);
    const QString help = QString::fromUtf8(r.out);
    EXPECT_TRUE(help.startsWith(QStringLiteral("Usage: pellucan-ini [options] COMMAND FILE [ARGS]\n"))) << r.out.constData();
    for (const char *shown : {"--passphrase <text>", "--version", "set FILE SECTION KEY VALUE"})
        EXPECT_TRUE(help.contains(QString::fromLatin1(shown))) << shown;

    r = runIniTool({QStringLiteral("-v")});
    EXPECT_EQ(r.exitCode, 0);
    // The number is the one TestPlatform installs.
    EXPECT_EQ(r.out, QByteArray("pellucan-ini (Pellucan) 4.0.16.55\n"));

    // An unknown option, an option without its value and no arguments at all each give 2 and end
    // with the hint line.
    for (const QStringList &args : {QStringList{QStringLiteral("--bogus"), QStringLiteral("show"), QStringLiteral("f")},
                                    QStringList{QStringLiteral("--passphrase")}, QStringList{}}) {
        r = runIniTool(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.error.endsWith(QStringLiteral("\nTry 'pellucan-ini --help' for more information.")))
            << r.error.toStdString();
    }
    EXPECT_TRUE(runIniTool({QStringLiteral("--bogus"), QStringLiteral("show"), QStringLiteral("f")})
                    .error.startsWith(QStringLiteral("Unknown option 'bogus'.")));
}

TEST(PellucanIni, ValuesAfterTheCommandMayBeginWithADash)
{
    TestPlatform platform;
    const QString file = platform.root() + QStringLiteral("pellucan.ini");
    writeEncrypted(file, "[Setting]\r\nNumOfRuns=3\r\n");
    // The option is also accepted in "--passphrase=value" form, and "-1" after the command is
    // taken as the value, not as an option.
    auto r = runIniTool({QStringLiteral("--passphrase=Jtambrelo7X"), QStringLiteral("set"), file,
                         QStringLiteral("Setting"), QStringLiteral("NumOfRuns"), QStringLiteral("-1")});
    EXPECT_EQ(r.exitCode, 0) << r.error.toStdString();
    EXPECT_TRUE(decryptedText(file).contains(QStringLiteral("NumOfRuns=-1\r\n")));
}
