/*
 * Checks how TPelAppSettings finds its data folder, reads and writes the encrypted settings file
 * and one profile.ini per profile folder, numbers, adds and removes profiles, copies an older
 * installation once, and reports files it cannot read or write. TestPlatform provides the folders
 * and a dialog service that records messages and returns scripted answers; writeEncrypted,
 * decryptedText and readWholeFile place files and read them back. A settings object reads
 * everything when built, so tests end a scope and build a second one on the same files.
 */
#include "settings/app_settings.h"

#include "invoices/memory_table.h"
#include "invoices/profile_invoices.h"
#include "payments/payscape.h"
#include "platform/atomic_file.h"
#include "platform/data_permissions.h"
#include "platform/dialog_service.h"
#include "settings/dec_ini_file.h"
#include "settings/profile.h"
#include "settings/stored_file_cipher.h"
#include "test_platform.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// Folder names under Profiles, sorted by name, without dot entries.
QStringList profileFolders(const TestPlatform &p)
{
    return QDir(p.dataFolder() + QStringLiteral("Profiles")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray profileIni(const char *name, const char *extra = "")
{
    // Profile text with CRLF line ends; extra is appended as further [Setting] lines.
    return QByteArray("[Setting]\r\nProfileName=") + name + "\r\n" + extra;
}

} // namespace

TEST(TPelAppSettings, FirstStartMakesOneDefaultProfileAndWritesBothFiles)
{
    TestPlatform platform;
    {
        TPelAppSettings settings;
        // Without any files, one default profile named New Profile is made in Profile_1 and the
        // counters take their defaults.
        EXPECT_EQ(settings.DataFolder(), platform.dataFolder());
        ASSERT_EQ(settings.ProfileCount(), 1);
        TPelProfile *p = settings.ProfileAt(0);
        EXPECT_EQ(p->ProfileName(), QStringLiteral("New Profile"));
        EXPECT_TRUE(p->ProfileDefault());
        EXPECT_EQ(settings.CurrentProfile(), p);
        EXPECT_EQ(p->FileName(), platform.dataFolder() + QStringLiteral("Profiles/Profile_1/profile.ini"));
        EXPECT_EQ(settings.NumOfRuns(), 0);
        EXPECT_TRUE(settings.AutoUpdate());
        EXPECT_EQ(settings.UpdateFreq(), 3);
        EXPECT_EQ(settings.Version(), QStringLiteral("0.0.0.0"));
        // An index outside the list gives nullptr.
        EXPECT_EQ(settings.ProfileAt(1), nullptr);
        EXPECT_EQ(settings.ProfileAt(-1), nullptr);
        settings.SaveSettings();
    }
    // The run count is written one higher than it was read, 0 becoming 1, and every section
    // appears even with empty values.
    EXPECT_EQ(decryptedText(platform.dataFolder() + QStringLiteral("pellucan.ini")),
              QStringLiteral("[Setting]\r\nVersion=4.0.16.55\r\nNumOfRuns=1\r\n\r\n"
                             "[CompanyInfo]\r\nName=\r\n\r\n"
                             "[LogSettings]\r\nLogAPITraffic=0\r\n\r\n"
                             "[Updater]\r\nAutoUpdate=1\r\nUpdateFreq=3\r\n\r\n"));
    const QString profileText = decryptedText(platform.dataFolder() + QStringLiteral("Profiles/Profile_1/profile.ini"));
    EXPECT_TRUE(profileText.startsWith(QStringLiteral("[Setting]\r\nProfileName=New Profile\r\nLastBilling=\r\n")));
    EXPECT_TRUE(profileText.contains(QStringLiteral("ProfileDefault=1")));
}

TEST(TPelAppSettings, RunsAreCountedAndLoggingIsOffAtEveryStart)
{
    TestPlatform platform;
    writeEncrypted(platform.dataFolder() + QStringLiteral("pellucan.ini"),
                   "[Setting]\r\nNumOfRuns=4\r\n[LogSettings]\r\nLogAPITraffic=1\r\n[Extra]\r\nKeep=me\r\n");
    {
        TPelAppSettings settings;
        EXPECT_EQ(settings.NumOfRuns(), 4);
        // LogAPITraffic=1 in the file is ignored: logging is off at every start, even after being
        // switched on and saved.
        EXPECT_FALSE(settings.LogAPITraffic());
        settings.SetLogAPITraffic(true);
        settings.SaveSettings();
    }
    TPelAppSettings settings;
    // 4 read, 5 saved, 5 read back; the unknown [Extra] section survives the rewrite.
    EXPECT_EQ(settings.NumOfRuns(), 5);
    EXPECT_FALSE(settings.LogAPITraffic());
    EXPECT_EQ(settings.IniFile().readString(QStringLiteral("Extra"), QStringLiteral("Keep"), {}), QStringLiteral("me"));
}

// One warning at start names every file that could not be read and was kept.
TEST(TPelAppSettings, UnreadableFilesAreKeptAndNamedInOneWarning)
{
    TestPlatform platform;
    const QString data = platform.dataFolder();
    QDir().mkpath(data + QStringLiteral("Profiles/Profile_2"));
    // A settings file that is no encrypted file, a good profile, and a profile encrypted with
    // another key.
    writeFileAtomically(data + QStringLiteral("pellucan.ini"), QByteArray(64, '\x07'));
    writeEncrypted(data + QStringLiteral("Profiles/Profile_1/profile.ini"), profileIni("Good"));
    writeFileAtomically(data + QStringLiteral("Profiles/Profile_2/profile.ini"),
                        StoredFileCipher(QStringLiteral("other")).encrypt(profileIni("Theirs")));
    {
        TPelAppSettings settings;
        // One warning names both unreadable files by their new .unreadable names and leaves the
        // good profile out; the unreadable profile is replaced by a new default one after
        // Profile_1.
        ASSERT_EQ(platform.dialogs->messages.size(), 1);
        const MessageRequest &box = platform.dialogs->messages.first();
        EXPECT_EQ(box.icon, MsgIcon::Warning);
        EXPECT_TRUE(box.text.contains(data + QStringLiteral("pellucan.ini.unreadable"))) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(data + QStringLiteral("Profiles/Profile_2/profile.ini.unreadable")));
        EXPECT_FALSE(box.text.contains(QStringLiteral("Profile_1")));
        EXPECT_EQ(settings.ProfileAt(1)->ProfileName(), QStringLiteral("New Profile"));
        settings.SaveSettings();
    }
    // The unreadable file is renamed with its bytes unchanged, not overwritten.
    EXPECT_EQ(readWholeFile(data + QStringLiteral("pellucan.ini.unreadable")), QByteArray(64, '\x07'));
    platform.dialogs->clear();
    TPelAppSettings again; // now readable: nothing to say
    EXPECT_TRUE(platform.dialogs->messages.isEmpty());
    // The file saved above started from defaults, 0 runs, so it now reads 1.
    EXPECT_EQ(again.NumOfRuns(), 1);
}

// One profile that cannot be saved stops neither the others nor the report
// of every failure.
TEST(TPelAppSettings, SavingChangedProfilesGoesOnAfterAFailureAndNamesEach)
{
    TestPlatform platform;
    const QString profiles = platform.dataFolder() + QStringLiteral("Profiles/");
    for (const char *name : {"Profile_1", "Profile_2", "Profile_3"})
        writeEncrypted(profiles + QLatin1StringView(name) + QStringLiteral("/profile.ini"), profileIni(name));
    TPelAppSettings settings;
    ASSERT_EQ(settings.ProfileCount(), 3);
    for (int i = 0; i < 3; ++i)
        settings.ProfileAt(i)->SetAPIUserName(QStringLiteral("changed"));
    // The first and the last folder disappear.
    QDir(profiles + QStringLiteral("Profile_1")).removeRecursively();
    QDir(profiles + QStringLiteral("Profile_3")).removeRecursively();

    // The error comes once every save was tried: both missing folders are named with the system's
    // text, while Profile_2 is saved and left out of the message.
    const QString message = messageOf([&] { settings.SaveChangedProfiles(); });
    EXPECT_TRUE(message.contains(QStringLiteral("\"Profile_1\" could not be saved"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("\"Profile_3\" could not be saved")));
    EXPECT_EQ(message.count(QStringLiteral("No such file or directory")), 2);
    EXPECT_FALSE(message.contains(QStringLiteral("Profile_2")));
    EXPECT_TRUE(decryptedText(profiles + QStringLiteral("Profile_2/profile.ini")).contains(QStringLiteral("UserName=changed")));
}

// At the end of the run a table that cannot be written is reported with the
// system's message while its rows are held; the user may try again; the
// settings file is written all the same.
TEST(TPelAppSettings, ClosingReportsATableThatCannotBeWrittenAndGoesOn)
{
    TestPlatform platform;
    const QString folder = platform.dataFolder() + QStringLiteral("Profiles/Profile_1/");
    writeEncrypted(folder + QStringLiteral("profile.ini"), profileIni("Main"));
    auto settings = std::make_unique<TPelAppSettings>();
    TPelProfile *profile = settings->ProfileAt(0);
    MemoryTable &table = profile->Invoices().Table();
    // One held invoice row gives close() a table to write into the folder removed below.
    MemRecord row = table.newRecord();
    row.setValue(QStringLiteral("InvoiceNo"), QStringLiteral("INV-1"));
    row.setValue(QStringLiteral("ServiceType"), 2);
    row.setValue(QStringLiteral("VaultType"), 0);
    row.setValue(QStringLiteral("Finalized"), 0);
    table.append(row);
    QDir(folder).removeRecursively();

    // Yes retries the save, which fails again, then No gives up: two identical Yes/No error boxes
    // naming the profile and the table file's system error.
    platform.dialogs->answers = {MsgResult::Yes, MsgResult::No}; // try once more, then give up
    settings->close();
    ASSERT_EQ(platform.dialogs->messages.size(), 2);
    for (const MessageRequest &m : platform.dialogs->messages) {
        EXPECT_EQ(m.icon, MsgIcon::Error);
        EXPECT_EQ(m.buttons, MsgButtons::YesNo);
        EXPECT_TRUE(m.text.contains(QStringLiteral("\"Main\" could not be saved"))) << m.text.toStdString();
        EXPECT_TRUE(m.text.contains(QStringLiteral("Invoices.bin\": No such file or directory")));
    }
    // After giving up the table is still open with its row, and the settings file is written
    // anyway.
    EXPECT_TRUE(profile->Invoices().IsOpen()) << "the rows stay until the user was told";
    EXPECT_TRUE(QFile::exists(platform.dataFolder() + QStringLiteral("pellucan.ini")));
    // Destroyed only after the checks, since profile points into it.
    settings.reset();
}

TEST(TPelAppSettings, ProfileFoldersAreLoadedAndNumbered)
{
    TestPlatform platform;
    const QString profiles = platform.dataFolder() + QStringLiteral("Profiles/");
    writeEncrypted(profiles + QStringLiteral("Profile_1/profile.ini"), profileIni("One"));
    writeEncrypted(profiles + QStringLiteral("Profile_3/profile.ini"),
                   profileIni("Three", "ProfileDefault=1\r\n"));
    writeEncrypted(profiles + QStringLiteral("Removed_Profile_4/profile.ini"),
                   profileIni("Four", "ProfileDisabled=1\r\nProfileDefault=1\r\n"));
    writeEncrypted(profiles + QStringLiteral("Test/profile.ini"), profileIni("Test"));
    // Profile_9 loads nothing but raises the highest number to 9; ProfileX counts as 0, and the
    // file Profile_20 is no folder, so 20 plays no part.
    QDir().mkpath(profiles + QStringLiteral("Profile_9")); // no profile.ini: skipped, but numbered
    QDir().mkpath(profiles + QStringLiteral("ProfileX"));  // no number: counts as 0
    QFile stray(profiles + QStringLiteral("Profile_20"));  // a file, not a folder
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.close();

    TPelAppSettings settings;
    ASSERT_EQ(settings.ProfileCount(), 4);
    QStringList names;
    for (int i = 0; i < settings.ProfileCount(); ++i)
        names << settings.ProfileAt(i)->ProfileName();
    // Removed_Profile_4 loads too but is disabled, leaving three enabled; Three is current
    // although Four also carries ProfileDefault=1.
    EXPECT_EQ(names, QStringList({QStringLiteral("One"), QStringLiteral("Three"), QStringLiteral("Four"),
                                  QStringLiteral("Test")}));
    EXPECT_EQ(settings.CurrentProfile()->ProfileName(), QStringLiteral("Three"));
    EXPECT_EQ(settings.EnabledProfileCount(), 3);

    TPelProfile *added = settings.AddProfile(QStringLiteral("Ten"));
    // The highest number seen is 9, from the empty folder, so the new profile gets 10.
    EXPECT_EQ(added->FileName(), profiles + QStringLiteral("Profile_10/profile.ini"));
    EXPECT_EQ(settings.ProfileCount(), 5);
}

TEST(TPelAppSettings, NewProfileSkipsRemovedNumbers)
{
    TestPlatform platform;
    const QString profiles = platform.dataFolder() + QStringLiteral("Profiles/");
    writeEncrypted(profiles + QStringLiteral("Profile_1/profile.ini"), profileIni("One"));
    writeEncrypted(profiles + QStringLiteral("Profile_3/profile.ini"), profileIni("Three"));
    writeEncrypted(profiles + QStringLiteral("Removed_Profile_4/profile.ini"), profileIni("Four"));
    TPelAppSettings settings;
    // Numbers 1, 3 and the removed 4 are taken, so the next is 5; no profile sets ProfileDefault,
    // so none is current.
    EXPECT_EQ(settings.NewProfileFile(), profiles + QStringLiteral("Profile_5/profile.ini"));
    EXPECT_EQ(settings.CurrentProfile(), nullptr); // no default profile
}

TEST(TPelAppSettings, RemovingProfiles)
{
    TestPlatform platform;
    TPelAppSettings settings;
    TPelProfile *first = settings.ProfileAt(0);
    TPelProfile *second = settings.AddProfile(QStringLiteral("Second"));
    TPelProfile *third = settings.AddProfile(QStringLiteral("Third"));
    ASSERT_EQ(settings.CurrentProfile(), first);

    // Removing renames the folder to Removed_Profile_1 and writes ProfileDisabled=1 there instead
    // of deleting it; later profiles shift down and the current pointer becomes nullptr.
    settings.RemoveProfile(first);
    ASSERT_EQ(settings.ProfileCount(), 2);
    EXPECT_EQ(settings.ProfileAt(0), second);
    EXPECT_EQ(settings.ProfileAt(1), third);
    EXPECT_EQ(settings.CurrentProfile(), nullptr); // never a freed profile
    EXPECT_EQ(profileFolders(platform),
              QStringList({QStringLiteral("Profile_2"), QStringLiteral("Profile_3"), QStringLiteral("Removed_Profile_1")}));
    EXPECT_TRUE(decryptedText(platform.dataFolder() + QStringLiteral("Profiles/Removed_Profile_1/profile.ini"))
                    .contains(QStringLiteral("ProfileDisabled=1")));

    settings.RemoveProfile(nullptr); // nothing happens
    EXPECT_EQ(settings.ProfileCount(), 2);

    settings.SetDefaultProfile(third);
    EXPECT_FALSE(second->ProfileDefault());
    EXPECT_TRUE(third->ProfileDefault());
}

TEST(TPelAppSettings, OlderInstallationIsCopiedOnce)
{
    TestPlatform platform;
    // A machine-wide folder makes both the new and the old location machine-wide.
    platform.folders->common = platform.root() + QStringLiteral("common/");
    // The old installation is pellucan/ beside the new pellucan4/ in the same machine-wide folder.
    const QString old = platform.folders->common + QStringLiteral("pellucan/");
    writeEncrypted(old + QStringLiteral("pellucan.ini"), "[Setting]\r\nNumOfRuns=9\r\n");
    // Only Profile_ folders are copied, and only their profile.ini: Other and Invoices.bin stay
    // behind.
    writeEncrypted(old + QStringLiteral("Profiles/Profile_2/profile.ini"),
                   "[Setting]\r\nProfileName=Old\r\nProfileDefault=1\r\n"
                   "[APISetting]\r\nServerIP=sw21.example\r\n"
                   "[Payscape]\r\nUserName=gw\r\nPassword=pw\r\nBillingDesc=Monthly\r\nTestMode=1\r\n"
                   "Prefix=XY\r\nmdfPaymentMethod=3\r\nCustomerNumber=77\r\n");
    writeEncrypted(old + QStringLiteral("Profiles/Other/profile.ini"), "[Setting]\r\nProfileName=Skip\r\n");
    writeEncrypted(old + QStringLiteral("Profiles/Profile_2/Invoices.bin"), "tables stay behind");

    const QString data = platform.common() + QStringLiteral("pellucan4/");
    {
        TPelAppSettings settings;
        EXPECT_EQ(settings.DataFolder(), data);
        // On the copying run the run count and server address come across, but the gateway's user
        // name, password, customer number, test mode, prefix and payment method read as empty or
        // default; only BillingDesc keeps its value.
        EXPECT_TRUE(settings.Migrated());
        EXPECT_EQ(settings.NumOfRuns(), 9);
        ASSERT_EQ(settings.ProfileCount(), 1);
        const TPelProfile *p = settings.ProfileAt(0);
        EXPECT_EQ(p->ServerIP(), QStringLiteral("sw21.example"));
        const TPelPayscape &gw = p->Payscape();
        EXPECT_EQ(gw.BillingDesc(), QStringLiteral("Monthly"));
        EXPECT_EQ(gw.Username(), QString());
        EXPECT_EQ(gw.Password(), QString());
        EXPECT_EQ(gw.CustomerNumber(), QString());
        EXPECT_FALSE(gw.TestMode());
        EXPECT_EQ(gw.Prefix(), QStringLiteral("AR_"));
        EXPECT_EQ(gw.mdfPaymentMethod(), QStringLiteral("0"));
        EXPECT_FALSE(QFile::exists(data + QStringLiteral("Profiles/Profile_2/Invoices.bin")));
        EXPECT_FALSE(QFile::exists(data + QStringLiteral("Profiles/Other")));
    }
    // The next start copies nothing and reads the copied values, with '_' appended to the stored
    // prefix XY.
    TPelAppSettings next;
    EXPECT_FALSE(next.Migrated());
    const TPelPayscape &gw = next.ProfileAt(0)->Payscape();
    EXPECT_EQ(gw.Username(), QStringLiteral("gw"));
    EXPECT_EQ(gw.Prefix(), QStringLiteral("XY_"));
    EXPECT_TRUE(gw.TestMode());
}

TEST(TPelAppSettings, DataFolderNamedOnTheCommandLineIsUsedAsItIs)
{
    TestPlatform platform;
    platform.folders->common = platform.root() + QStringLiteral("common/");
    writeEncrypted(platform.common() + QStringLiteral("pellucan/pellucan.ini"), "[Setting]\r\nNumOfRuns=9\r\n");
    // Given without a trailing slash, the folder is used with one added; the older machine-wide
    // installation is ignored and no pellucan4 is made there.
    platform.folders->data = platform.root() + QStringLiteral("named/data");
    const QString data = platform.root() + QStringLiteral("named/data/");
    {
        TPelAppSettings settings;
        EXPECT_EQ(settings.DataFolder(), data);
        EXPECT_FALSE(settings.Migrated()); // nothing of the machine's older installation
        EXPECT_EQ(settings.NumOfRuns(), 0);
        ASSERT_EQ(settings.ProfileCount(), 1);
        EXPECT_EQ(settings.ProfileAt(0)->FileName(), data + QStringLiteral("Profiles/Profile_1/profile.ini"));
    }
    EXPECT_TRUE(QFile::exists(data + QStringLiteral("pellucan.ini")));
    EXPECT_FALSE(QFile::exists(platform.common() + QStringLiteral("pellucan4")));
    // A private data folder gives group and others no read access.
    EXPECT_EQ(QFile::permissions(data) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
}

// The package makes /var/lib/pellucan4 root:pellucan 2770; every member of
// the group must be able to work in what another member made there.
TEST(TPelAppSettings, MachineWideFolderIsSharedWithItsGroupOnly)
{
    const auto modeOf = [](const QString &path) { return QFileInfo(path).permissions(); };
    const QFileDevice::Permissions groupRw = QFileDevice::ReadGroup | QFileDevice::WriteGroup;
    const QFileDevice::Permissions others = QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

    TestPlatform platform;
    platform.folders->common = platform.root() + QStringLiteral("common/");
    const QString shared = platform.common() + QStringLiteral("pellucan4/");
    ASSERT_TRUE(QDir().mkpath(shared));
    // 02770 is setgid with owner and group rwx and nothing for others.
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 02770), 0);
    {
        TPelAppSettings settings;
        EXPECT_EQ(settings.DataFolder(), shared);
        settings.SaveSettings();
    }
    // Files made inside get group read and write and nothing for others; folders also get group
    // execute.
    for (const QString &file : QStringList{shared + QStringLiteral("pellucan.ini"),
                                           shared + QStringLiteral("Profiles/Profile_1/profile.ini")}) {
        EXPECT_EQ(modeOf(file) & groupRw, groupRw) << file.toStdString();
        EXPECT_EQ(modeOf(file) & others, QFileDevice::Permissions()) << file.toStdString();
    }
    for (const QString &folder :
         QStringList{shared + QStringLiteral("Profiles"), shared + QStringLiteral("Profiles/Profile_1")}) {
        EXPECT_EQ(modeOf(folder) & (groupRw | QFileDevice::ExeGroup), groupRw | QFileDevice::ExeGroup)
            << folder.toStdString();
        EXPECT_TRUE(isGroupSharedFolder(folder)) << folder.toStdString(); // and so on down
    }

    // The user's own folder stays owner-only.
    platform.folders->common.clear();
    // Without a machine-wide folder what is made gets no group or other bits.
    TPelAppSettings own;
    EXPECT_EQ(own.DataFolder(), platform.dataFolder());
    for (const QString &path : QStringList{platform.dataFolder() + QStringLiteral("Profiles/Profile_1"),
                                           platform.dataFolder() + QStringLiteral("Profiles/Profile_1/profile.ini")})
        EXPECT_EQ(modeOf(path) & (groupRw | others), QFileDevice::Permissions()) << path.toStdString();
}
