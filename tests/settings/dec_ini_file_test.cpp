#include "settings/dec_ini_file.h"

#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "settings/stored_file_cipher.h"
#include "test_platform.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

namespace {
const QString kPass = QStringLiteral("Jtambrelo7X");
}

TEST(TDecIniFile, RoundTripsEncryptedAndOwnerOnly)
{
    TestPlatform platform;
    const QString path = platform.root() + QStringLiteral("a.ini");
    {
        TDecIniFile ini(path);
        ini.SetPassphrase(kPass);
        EXPECT_TRUE(ini.isEmpty()); // absent file
        ini.writeString(QStringLiteral("Setting"), QStringLiteral("Name"), QStringLiteral("Acme = Co"));
    } // written when closed
    const QByteArray stored = readWholeFile(path);
    EXPECT_FALSE(stored.contains("Acme"));
    EXPECT_EQ(StoredFileCipher(kPass).decrypt(stored), QByteArray("[Setting]\r\nName=Acme = Co\r\n\r\n"));
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);

    TDecIniFile again(path);
    again.SetPassphrase(kPass);
    EXPECT_FALSE(again.unreadable());
    EXPECT_EQ(again.readString(QStringLiteral("setting"), QStringLiteral("name"), {}), QStringLiteral("Acme = Co"));
}

TEST(TDecIniFile, FilesNotOursLoadEmpty)
{
    TestPlatform platform;
    const QString path = platform.root() + QStringLiteral("b.ini");
    struct Case { const char *what; QByteArray bytes; };
    const QByteArray good = StoredFileCipher(QStringLiteral("other")).encrypt("[Setting]\r\nNumOfRuns=5\r\n");
    const Case cases[] = {
        {"plain text put by hand", "[Setting]\r\nNumOfRuns=5\r\n"},
        {"other passphrase", good},
        {"empty", QByteArray()},
        {"binary noise", QByteArray(300, '\x01')},
    };
    for (const Case &c : cases) {
        writeFileAtomically(path, c.bytes);
        TDecIniFile ini(path);
        ini.SetPassphrase(kPass);
        EXPECT_TRUE(ini.isEmpty()) << c.what;
        EXPECT_EQ(ini.readInteger(QStringLiteral("Setting"), QStringLiteral("NumOfRuns"), 0), 0) << c.what;
        ini.close();
        // ...and the file is replaced by an encrypted (empty) one.
        EXPECT_EQ(readWholeFile(path), QByteArray()) << c.what;
    }
}

TEST(TDecIniFile, TruncatedFileNeverCrashesAndLosesOnlyItsEnd)
{
    TestPlatform platform;
    const QString path = platform.root() + QStringLiteral("c.ini");
    const QByteArray text("[Setting]\r\nVersion=4.0.16.55\r\nNumOfRuns=12\r\n\r\n");
    // Cut at a block boundary the front still decrypts; cut inside a block
    // the tail turns to noise and the whole file counts as unreadable.
    for (int cut : {32, 30}) {
        writeFileAtomically(path, StoredFileCipher(kPass).encrypt(text).left(cut));
        TDecIniFile ini(path);
        ini.SetPassphrase(kPass);
        EXPECT_EQ(ini.readInteger(QStringLiteral("Setting"), QStringLiteral("NumOfRuns"), 0), 0) << cut;
        if (!ini.unreadable()) {
            EXPECT_EQ(ini.readString(QStringLiteral("Setting"), QStringLiteral("Version"), {}),
                      QStringLiteral("4.0.16.55")) << cut;
        }
        EXPECT_EQ(cut == 32, !ini.unreadable());
        ini.close();
    }
}

TEST(TDecIniFile, WriteFailureReportsTheSystemMessage)
{
    TestPlatform platform;
    TDecIniFile ini(platform.root() + QStringLiteral("missing-folder/x.ini"));
    ini.SetPassphrase(kPass);
    try {
        ini.close();
        FAIL() << "expected an error";
    } catch (const PelIoError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("No such file or directory"))) << e.what();
    }
}
