// A settings file damaged anywhere: the program starts, with the values it
// can still read or with defaults, and the damaged bytes are never lost.
// Either they still read as settings text, and every section and key of it
// is written back, or they are kept beside the file before it is replaced.

#include "platform/atomic_file.h"
#include "platform/dialog_service.h"
#include "settings/app_settings.h"
#include "settings/dec_ini_file.h"
#include "settings/ini_content.h"
#include "settings/profile.h"
#include "settings/stored_file_cipher.h"
#include "settings/stored_file_passphrase.h"
#include "test_platform.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

namespace {

struct Damage
{
    std::string what;
    QByteArray bytes;
};

// Each byte flipped in turn, then the file cut at every length.
QList<Damage> everyFlipAndCut(const QByteArray &file)
{
    QList<Damage> all;
    for (qsizetype i = 0; i < file.size(); ++i) {
        QByteArray flipped = file;
        flipped[i] = char(flipped[i] ^ 0xFF);
        all.append({"byte " + std::to_string(i) + " flipped", flipped});
    }
    for (qsizetype n = 0; n < file.size(); ++n)
        all.append({"cut to " + std::to_string(n) + " bytes", file.left(n)});
    return all;
}

QByteArray decrypt(const QByteArray &stored)
{
    return StoredFileCipher(defaultStoredFilePassphrase()).decrypt(stored);
}

// "section/key" for every key of a settings text.
QSet<QString> keysOf(const QByteArray &plain)
{
    IniContent ini;
    ini.setText(plain);
    QSet<QString> keys;
    for (const QString &section : ini.sections())
        for (const QString &key : ini.keys(section))
            keys.insert(section.toLower() + u'/' + key.toLower());
    return keys;
}

// Each of the hundreds of loads flushes several files to disk; a folder in
// memory, where the system has one, keeps that quick.
QString quickFolder(const QTemporaryDir &dir)
{
    EXPECT_TRUE(dir.isValid());
    return dir.path() + u'/';
}

QString quickTemplate()
{
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    return base + QStringLiteral("/pellucan-damage-XXXXXX");
}

void removeKeptCopies(const QString &path)
{
    const QFileInfo info(path);
    QDir dir = info.dir();
    for (const QString &name : dir.entryList({info.fileName() + QStringLiteral(".unreadable*")}, QDir::Files))
        QFile::remove(dir.filePath(name));
}

// What a run that loaded the damaged file leaves behind.
void expectNothingLost(const QString &path, const Damage &d, const QString &kept)
{
    const QByteArray plain = decrypt(d.bytes);
    if (TDecIniFile::looksLikeIniText(plain)) {
        EXPECT_TRUE(kept.isEmpty()) << d.what;
        EXPECT_TRUE(keysOf(decrypt(readWholeFile(path))).contains(keysOf(plain))) << d.what;
    } else {
        ASSERT_FALSE(kept.isEmpty()) << d.what;
        EXPECT_EQ(readWholeFile(kept), d.bytes) << d.what;
    }
    // The file itself now holds settings again.
    EXPECT_TRUE(TDecIniFile::looksLikeIniText(decrypt(readWholeFile(path)))) << d.what;
}

} // namespace

TEST(DamagedSettings, ProfileFileDamagedAnywhereLoadsAndKeepsItsBytes)
{
    TestPlatform platform;
    const QTemporaryDir dir(quickTemplate());
    const QString path = quickFolder(dir) + QStringLiteral("Profiles/Profile_1/profile.ini");
    QDir().mkpath(QFileInfo(path).path());
    {
        TPelProfile p(nullptr, path);
        p.SetProfileName(QStringLiteral("Demo Company"));
        p.SetServerIP(QStringLiteral("127.0.0.1"));
        p.SetServerPort(2142);
        p.SetAPIUserName(QStringLiteral("demo"));
        p.SetReportDate(QStringLiteral("12/01/2026"));
        p.Save();
    }
    for (const Damage &d : everyFlipAndCut(readWholeFile(path))) {
        removeKeptCopies(path);
        writeFileAtomically(path, d.bytes);
        TPelProfile p(nullptr, path); // loading writes the file back at once
        const QString kept = p.UnreadableFileKept();
        if (!kept.isEmpty()) {
            EXPECT_EQ(p.ProfileName(), QStringLiteral("New Profile")) << d.what;
            EXPECT_EQ(p.ServerPort(), 2143) << d.what;
        }
        p.Save();
        expectNothingLost(path, d, kept);
    }
}

TEST(DamagedSettings, SettingsFileDamagedAnywhereStartsAndKeepsItsBytes)
{
    TestPlatform platform;
    const QTemporaryDir dir(quickTemplate());
    platform.folders->user = quickFolder(dir);
    const QString path = platform.dataFolder() + QStringLiteral("pellucan.ini");
    {
        TPelAppSettings settings; // the first start writes both files
        settings.SaveSettings();
    }
    for (const Damage &d : everyFlipAndCut(readWholeFile(path))) {
        removeKeptCopies(path);
        writeFileAtomically(path, d.bytes);
        platform.dialogs->clear();
        QString kept;
        {
            TPelAppSettings settings;
            kept = settings.IniFile().keptCopy();
            ASSERT_EQ(settings.ProfileCount(), 1) << d.what;
            if (!kept.isEmpty()) {
                EXPECT_EQ(settings.NumOfRuns(), 0) << d.what;
                EXPECT_TRUE(settings.AutoUpdate()) << d.what;
                ASSERT_EQ(platform.dialogs->messages.size(), 1) << d.what;
                EXPECT_TRUE(platform.dialogs->messages.first().text.contains(kept)) << d.what;
            }
            settings.SaveSettings();
        }
        expectNothingLost(path, d, kept);
    }
}
