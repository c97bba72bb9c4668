/*
 * Tests TDecIniFile, an INI file stored encrypted with StoredFileCipher. Each test constructs it
 * with a path and gives it the passphrase through SetPassphrase before reading. The content is
 * written back on close or destruction. Stored bytes are checked directly by decrypting with the
 * same cipher and passphrase. The cases cover permissions, code-page text turned into UTF-8,
 * keeping unreadable or truncated contents as a copy before they are overwritten, and a failed
 * write raising PelIoError with the system's message.
 */
#include "settings/dec_ini_file.h"

#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "settings/stored_file_cipher.h"
#include "test_platform.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// One passphrase serves both TDecIniFile and the StoredFileCipher the tests use to encrypt and
// decrypt files independently.
const QString kPass = QStringLiteral("Jtambrelo7X");
}

TEST(TDecIniFile, RoundTripsEncryptedAndOwnerOnly)
{
    TestPlatform platform;
    const QString path = platform.root() + QStringLiteral("a.ini");
    {
        TDecIniFile ini(path);
        ini.SetPassphrase(kPass);
        // A file that does not exist loads as empty and is not marked unreadable.
        EXPECT_TRUE(ini.isEmpty()); // absent file
        ini.writeString(QStringLiteral("Setting"), QStringLiteral("Name"), QStringLiteral("Acme = Co"));
    } // written when closed
    const QByteArray stored = readWholeFile(path);
    // The plain value must not show in the stored bytes.
    EXPECT_FALSE(stored.contains("Acme"));
    // Decrypted, the value's own " = " is kept verbatim after the first '=', lines end in CRLF,
    // and a blank line closes the section.
    EXPECT_EQ(StoredFileCipher(kPass).decrypt(stored), QByteArray("[Setting]\r\nName=Acme = Co\r\n\r\n"));
    // Group read and other read/write bits must all be zero.
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);

    TDecIniFile again(path);
    again.SetPassphrase(kPass);
    EXPECT_FALSE(again.unreadable());
    // Section and key lookups ignore case, here "setting" and "name" against "Setting" and "Name".
    EXPECT_EQ(again.readString(QStringLiteral("setting"), QStringLiteral("name"), {}), QStringLiteral("Acme = Co"));
}

// Earlier versions wrote the Windows code page; we read it and write UTF-8.
TEST(TDecIniFile, Windows1252TextOfEarlierVersionsLoadsAndIsWrittenBackAsUtf8)
{
    TestPlatform platform;
    const QString path = platform.root() + QStringLiteral("old.ini");
    // The encrypted legacy bytes are written with writeFileAtomically, so TDecIniFile only reads
    // them.
    writeFileAtomically(path, StoredFileCipher(kPass).encrypt("[CompanyInfo]\r\nName=Caf\xe9 \x93Lumi\xe8re\x94 \x80\r\n\r\n"));
    TDecIniFile ini(path);
    ini.SetPassphrase(kPass);
    EXPECT_FALSE(ini.unreadable());
    EXPECT_EQ(ini.readString(QStringLiteral("CompanyInfo"), QStringLiteral("Name"), {}),
              QString::fromUtf8("Café “Lumière” €"));
    // Closing without any write still rewrites the file, now as the UTF-8 bytes expected below.
    ini.close();
    EXPECT_EQ(StoredFileCipher(kPass).decrypt(readWholeFile(path)),
              QByteArray("[CompanyInfo]\r\nName=Caf\xc3\xa9 \xe2\x80\x9cLumi\xc3\xa8re\xe2\x80\x9d \xe2\x82\xac\r\n\r\n"));
    // Code-page text counts as readable, so no copy is kept.
    EXPECT_TRUE(ini.keptCopy().isEmpty());
}

// A file that is not settings text loads empty, but its bytes are kept
// beside it, under a name no earlier copy holds, before it is overwritten.
TEST(TDecIniFile, FilesNotOursLoadEmptyAndAreKeptBeforeTheFirstWrite)
{
    TestPlatform platform;
    const QString path = platform.root() + QStringLiteral("b.ini");
    // kept is the expected copy name beside the file, or an empty string when no copy is expected,
    // as the check on the next lines uses it.
    struct Case { const char *what; QByteArray bytes; const char *kept; };
    // Valid ciphertext, but under a passphrase other than kPass.
    const QByteArray good = StoredFileCipher(QStringLiteral("other")).encrypt("[Setting]\r\nNumOfRuns=5\r\n");
    // Copies accumulate in the folder, so names go .unreadable, then -2, -3, -4. The empty file is
    // not unreadable and takes no number, which is why binary noise gets -3.
    const Case cases[] = {
        {"plain text put by hand", "[Setting]\r\nNumOfRuns=5\r\n", "b.ini.unreadable"},
        {"other passphrase", good, "b.ini.unreadable-2"},
        {"empty", QByteArray(), ""},
        {"binary noise", QByteArray(300, '\x01'), "b.ini.unreadable-3"},
        {"text that is no INI file", StoredFileCipher(kPass).encrypt("hello\r\n"), "b.ini.unreadable-4"},
    };
    for (const Case &c : cases) {
        writeFileAtomically(path, c.bytes);
        TDecIniFile ini(path);
        ini.SetPassphrase(kPass);
        EXPECT_TRUE(ini.isEmpty()) << c.what;
        EXPECT_EQ(ini.unreadable(), *c.kept != 0) << c.what;
        // Nothing loaded, so the read returns its default 0 even where the bytes held NumOfRuns=5.
        EXPECT_EQ(ini.readInteger(QStringLiteral("Setting"), QStringLiteral("NumOfRuns"), 0), 0) << c.what;
        if (*c.kept) {
            EXPECT_EQ(ini.keptCopy(), platform.root() + QString::fromUtf8(c.kept)) << c.what;
            EXPECT_EQ(readWholeFile(ini.keptCopy()), c.bytes) << c.what;
        }
        // Closing overwrites the file with empty content, and empty content is stored as zero
        // bytes.
        ini.close();
        // ...and the file is replaced by an encrypted (empty) one.
        EXPECT_EQ(readWholeFile(path), QByteArray()) << c.what;
    }
    // Four copies, one for each unreadable case, all still present.
    EXPECT_EQ(QDir(platform.root()).entryList({QStringLiteral("b.ini.*")}).size(), 4);
}

TEST(TDecIniFile, TruncatedFileNeverCrashesAndIsKept)
{
    TestPlatform platform;
    const QString path = platform.root() + QStringLiteral("c.ini");
    const QByteArray text("[Setting]\r\nVersion=4.0.16.55\r\nNumOfRuns=12\r\n\r\n");
    // Cut inside a block the tail turns to noise; cut at a block boundary
    // the front still decrypts, but its last line is cut short.
    for (int cut : {32, 30, 5}) {
        // Each cut length must make the file unreadable rather than partly loaded.
        const QByteArray stored = StoredFileCipher(kPass).encrypt(text).left(cut);
        writeFileAtomically(path, stored);
        // Removing the previous pass's copy lets each pass's copy take the plain .unreadable name
        // that is checked below.
        QFile::remove(path + QStringLiteral(".unreadable"));
        TDecIniFile ini(path);
        ini.SetPassphrase(kPass);
        EXPECT_TRUE(ini.unreadable()) << cut;
        EXPECT_TRUE(ini.isEmpty()) << cut;
        EXPECT_EQ(readWholeFile(path + QStringLiteral(".unreadable")), stored) << cut;
        ini.close();
    }
}

TEST(TDecIniFile, WriteFailureReportsTheSystemMessage)
{
    TestPlatform platform;
    // The parent folder does not exist, so the write on close fails.
    TDecIniFile ini(platform.root() + QStringLiteral("missing-folder/x.ini"));
    ini.SetPassphrase(kPass);
    try {
        // Closing with nothing written still attempts the write and throws.
        ini.close();
        FAIL() << "expected an error";
    } catch (const PelIoError &e) {
        // The message carries the operating system's error text for the missing folder.
        EXPECT_TRUE(e.message().contains(QStringLiteral("No such file or directory"))) << e.what();
    }
}
