/*
 * Tests the profile object on its own. It checks the defaults for an absent file, the exact text
 * Save writes and its reload, and the prefix rule. It also checks which setters mark a change, and
 * the previous-month billing date under different regional settings. Last, it covers a file that
 * cannot be decrypted and one holding Windows code page text. Each test writes or leaves an
 * encrypted file under the test platform's root and builds a profile from that path.
 */
#include "settings/profile.h"

#include "payments/payscape.h"
#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "settings/app_settings.h"
#include "settings/stored_file_cipher.h"
#include "settings/stored_file_passphrase.h"
#include "test_platform.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

struct ProfileFixture : ::testing::Test
{
    TestPlatform platform;
    QString file() const { return platform.root() + QStringLiteral("Profiles/Profile_1/profile.ini"); }
};

} // namespace

TEST_F(ProfileFixture, AbsentFileGivesDefaultsAndIsCreatedEmpty)
{
    QDir().mkpath(platform.root() + QStringLiteral("Profiles/Profile_1"));
    TPelProfile p(nullptr, file());
    EXPECT_EQ(p.ProfileName(), QStringLiteral("New Profile"));
    EXPECT_EQ(p.ServerPort(), 2143);
    EXPECT_EQ(p.APIAgentName(), QStringLiteral("Pellucan"));
    EXPECT_EQ(p.Payscape().Prefix(), QStringLiteral("AR_"));
    EXPECT_EQ(p.Payscape().mdfPaymentMethod(), QStringLiteral("0"));
    EXPECT_TRUE(p.ServerIP().isEmpty() && p.APIUserName().isEmpty() && p.ReportDate().isEmpty());
    EXPECT_FALSE(p.ProfileDisabled() || p.ProfileDefault() || p.APIValid() || p.ServerASP());
    EXPECT_FALSE(p.Payscape().TestMode());
    EXPECT_FALSE(p.Changed());
    // A fresh profile counts as unchanged even though its construction created the file.
    EXPECT_TRUE(QFile::exists(file()));
}

TEST_F(ProfileFixture, SaveWritesEveryKeyInOrderAndLoadReadsThemBack)
{
    QDir().mkpath(platform.root() + QStringLiteral("Profiles/Profile_1"));
    {
        TPelProfile p(nullptr, file());
        p.SetProfileName(QStringLiteral("Main"));
        p.SetReportDate(QStringLiteral("03/31/2014"));
        // Leading and trailing spaces are trimmed, as the saved InvoiceDate shows.
        p.SetInvoiceDate(QStringLiteral("  12/01/2006 "));
        p.SetServerIP(QStringLiteral("10.0.0.5"));
        p.SetServerPort(2142);
        p.SetAPIValid(true);
        p.SetAPIAgentPassword(QStringLiteral("ap"));
        p.SetAPIMasterID(QStringLiteral("12-34"));
        p.SetAPIUserName(QStringLiteral("user"));
        p.SetAPIPassword(QStringLiteral("pw"));
        p.SetAPICompanyID(QStringLiteral("7"));
        p.Payscape().SetUsername(QStringLiteral("gwuser"));
        p.Payscape().SetPrefix(QStringLiteral("ABC"));
        EXPECT_TRUE(p.Changed());
        p.Save();
        EXPECT_FALSE(p.Changed());
    }
    // Save writes three sections in a fixed key order, with CRLF line ends and a blank line after
    // each section. LastBilling is written with the ReportDate value and the prefix gains its
    // underscore. Unset gateway values are written empty.
    EXPECT_EQ(decryptedText(file()),
              QStringLiteral("[Setting]\r\nProfileName=Main\r\nLastBilling=03/31/2014\r\nReportDate=03/31/2014\r\n"
                             "InvoiceDate=12/01/2006\r\nProfileDisabled=0\r\nProfileDefault=0\r\n\r\n"
                             "[APISetting]\r\nServerIP=10.0.0.5\r\nServerPort=2142\r\nServerASP=0\r\nValid=1\r\n"
                             "AgentPassword=ap\r\nMasterID=12-34\r\nUserName=user\r\nPassword=pw\r\nCompanyID=7\r\n\r\n"
                             "[Payscape]\r\nUserName=gwuser\r\nPassword=\r\nBillingDesc=\r\nTestMode=0\r\n"
                             "Prefix=ABC_\r\nmdfPaymentMethod=0\r\nCustomerNumber=\r\n\r\n"));
    TPelProfile again(nullptr, file());
    EXPECT_EQ(again.ProfileName(), QStringLiteral("Main"));
    EXPECT_EQ(again.InvoiceDate(), QStringLiteral("12/01/2006"));
    EXPECT_EQ(again.ServerPort(), 2142);
    EXPECT_EQ(again.Payscape().Username(), QStringLiteral("gwuser"));
    // LastBilling is recomputed from ReportDate, not read.
    EXPECT_EQ(again.LastBilling(), QStringLiteral("02/28/2014"));
}

TEST_F(ProfileFixture, PrefixRule)
{
    struct Case { const char *stored; const char *expected; };
    // An underscore is appended when missing, an empty prefix becomes AR_, and a prefix already
    // ending in an underscore is kept.
    for (const Case c : {Case{"ABC", "ABC_"}, Case{"", "AR_"}, Case{"X_", "X_"}}) {
        writeEncrypted(file(), QByteArray("[Payscape]\r\nPrefix=") + c.stored + "\r\n");
        TPelProfile p(nullptr, file());
        EXPECT_EQ(p.Payscape().Prefix(), QLatin1StringView(c.expected)) << c.stored;
    }
}

TEST_F(ProfileFixture, TrackingSettersMarkOnlyRealChanges)
{
    writeEncrypted(file(), "[Setting]\r\nProfileName=Same\r\n");
    TPelProfile p(nullptr, file());
    p.SetProfileName(QStringLiteral("Same"));
    // Neither an unchanged name nor the untracked ServerIP setter marks the profile.
    p.SetServerIP(QStringLiteral("untracked"));
    EXPECT_FALSE(p.Changed());
    // A new gateway password alone does not make the profile count as changed...
    p.Payscape().SetPassword(QStringLiteral("new"));
    EXPECT_FALSE(p.Changed());
    EXPECT_TRUE(p.Payscape().Changed());
    p.SetInvoiceDate(QStringLiteral(" "));
    EXPECT_FALSE(p.Changed()); // trimmed to the same empty text
    p.SetAPIUserName(QStringLiteral("u"));
    EXPECT_TRUE(p.Changed());
}

TEST_F(ProfileFixture, LastBillingOnEveryRegionalSetting)
{
    writeEncrypted(file(), "");
    TPelProfile p(nullptr, file());
    p.SetReportDate(QStringLiteral("03/31/2014"));
    // The result is one month earlier, with the day capped at that month's length. A March 31st
    // gives 28 in a common year and 29 in a leap year, and January goes back to December of the
    // prior year; a one-digit month is accepted.
    EXPECT_EQ(p.LastBilling(), QStringLiteral("02/28/2014"));
    p.SetReportDate(QStringLiteral("3/31/2012"));
    EXPECT_EQ(p.LastBilling(), QStringLiteral("02/29/2012"));
    p.SetReportDate(QStringLiteral("01/15/2015"));
    EXPECT_EQ(p.LastBilling(), QStringLiteral("12/15/2014"));

    platform.useRegional(FixedRegionalSettings::german());
    p.SetReportDate(QStringLiteral("31.03.2014"));
    // Under German settings the input is read day first, yet the result still puts the month
    // first, only with dots.
    EXPECT_EQ(p.LastBilling(), QStringLiteral("02.28.2014"));

    p.SetReportDate(QString());
    // An empty or impossible date throws PelConvertError instead of giving a result.
    EXPECT_THROW(p.LastBilling(), PelConvertError);
    p.SetReportDate(QStringLiteral("02/30/2014"));
    EXPECT_THROW(p.LastBilling(), PelConvertError);
}

TEST_F(ProfileFixture, LoadFailsSoftOnAFileThatIsNotOursAndKeepsIt)
{
    QDir().mkpath(platform.root() + QStringLiteral("Profiles/Profile_1"));
    // A file encrypted with another passphrase cannot be read, so the profile falls back to its
    // defaults.
    const QByteArray other = StoredFileCipher(QStringLiteral("another passphrase"))
                                 .encrypt("[Setting]\r\nProfileName=Theirs\r\n\r\n");
    writeFileAtomically(file(), other);
    TPelProfile p(nullptr, file());
    EXPECT_EQ(p.ProfileName(), QStringLiteral("New Profile"));
    // The load wrote defaults back, but only after keeping the file.
    EXPECT_EQ(p.UnreadableFileKept(), file() + QStringLiteral(".unreadable"));
    EXPECT_EQ(readWholeFile(p.UnreadableFileKept()), other);
    EXPECT_TRUE(decryptedText(file()).isEmpty());
}

// The profile of an earlier version, in the Windows code page, with an "é".
TEST_F(ProfileFixture, Windows1252ProfileLoadsWithItsTextAndIsWrittenBackAsUtf8)
{
    // These bytes are not valid UTF-8; the expectations below show them read as Windows code page
    // text.
    writeEncrypted(file(), "[Setting]\r\nProfileName=Caf\xe9 du Nord\r\n\r\n"
                           "[APISetting]\r\nUserName=Ren\xe9\r\nServerPort=2143\r\n\r\n"
                           "[Payscape]\r\nBillingDesc=Entretien annuel \x96 chaudi\xe8re\r\n\r\n");
    {
        TPelProfile p(nullptr, file());
        EXPECT_EQ(p.ProfileName(), QString::fromUtf8("Café du Nord"));
        EXPECT_EQ(p.APIUserName(), QString::fromUtf8("René"));
        EXPECT_EQ(p.Payscape().BillingDesc(), QString::fromUtf8("Entretien annuel – chaudière"));
        // The file decrypted with the usual passphrase, so nothing is kept aside as unreadable.
        EXPECT_TRUE(p.UnreadableFileKept().isEmpty());
    }
    const QByteArray plain = StoredFileCipher(defaultStoredFilePassphrase()).decrypt(readWholeFile(file()));
    // After the first profile is gone, the file holds the name as UTF-8 bytes, and a new load
    // still reads the accented user name.
    EXPECT_TRUE(plain.contains("ProfileName=Caf\xc3\xa9 du Nord\r\n")) << plain.constData();
    EXPECT_FALSE(QFile::exists(file() + QStringLiteral(".unreadable")));
    TPelProfile again(nullptr, file());
    EXPECT_EQ(again.APIUserName(), QString::fromUtf8("René"));
}
