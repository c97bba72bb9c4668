/*
 * Unit tests for ReadinessProblem, which returns the message text the welcome screen's Next would
 * show, or an empty string when every check passes. The Readiness fixture starts from the
 * first-start profile; each test can make that profile pass the connection check, or add profiles
 * with a Payscape prefix, customer number and disabled flag. Expected texts are compared whole,
 * including their \r\n separators, and the last test also fixes the order in which two of the
 * checks are applied.
 */
#include "app/readiness_checks.h"

#include "payments/payscape.h"
#include "settings/app_settings.h"
#include "settings/profile.h"
#include "test_platform.h"

#include <gtest/gtest.h>

namespace {

// Exact texts returned for a missing or disabled current profile and for an untested connection;
// several tests share them.
const QString kNoProfile = QStringLiteral(
    "You need to have an enabled default profile before continuing.\r\n\r\n"
    "Double check your settings, mark a profile as the default and make sure it is enabled.");
const QString kInvalid = QStringLiteral(
    "Invalid connection settings!\r\n\r\nTo resolve:\r\n1. Click Settings\r\n2. Edit your profile\r\n"
    "3. Click Agent Setup\r\n4. Fill in all fields with appropriate information.\r\n5. Click Test Connection.");

struct Readiness : ::testing::Test
{
    TestPlatform platform;
    TPelAppSettings settings; // first start: "New Profile", default and current

    TPelProfile *first() { return settings.ProfileAt(0); }
    TPelProfile *add(const QString &name, const QString &prefix, const QString &customer, bool disabled = false)
    {
        TPelProfile *p = settings.AddProfile(name);
        p->Payscape().SetPrefix(prefix);
        p->Payscape().SetCustomerNumber(customer);
        p->SetProfileDisabled(disabled);
        return p;
    }
    // Makes the first profile pass the connection check; tests pass QString() as the customer when
    // they need a blank number.
    void readyFirst(const QString &name, const QString &prefix, const QString &customer)
    {
        first()->SetProfileName(name);
        first()->SetAPIValid(true);
        first()->Payscape().SetPrefix(prefix);
        first()->Payscape().SetCustomerNumber(customer);
    }
};

} // namespace

TEST_F(Readiness, NoCurrentProfileAndUntestedConnection)
{
    // With the untested first-start profile current, the connection text is reported; only
    // clearing the current profile brings the no-profile text.
    EXPECT_EQ(ReadinessProblem(settings), kInvalid);
    settings.SetCurrentProfile(nullptr);
    EXPECT_EQ(ReadinessProblem(settings), kNoProfile);
}

TEST_F(Readiness, SingleTestedProfileWithoutCustomerNumberPasses)
{
    // A lone tested profile with a blank customer number is not reported.
    readyFirst(QStringLiteral("A"), QStringLiteral("AR_"), QString());
    EXPECT_EQ(ReadinessProblem(settings), QString());
}

TEST_F(Readiness, MissingCustomerNumbersNameOnlyEnabledProfiles)
{
    readyFirst(QStringLiteral("A"), QStringLiteral("AR_"), QStringLiteral("100"));
    add(QStringLiteral("B"), QStringLiteral("BR_"), QString());
    add(QStringLiteral("C"), QStringLiteral("CR_"), QString(), true);
    add(QStringLiteral("D"), QStringLiteral("DR_"), QString());
    // Only B and D are named, joined by ", " in the order they were added; C is disabled and
    // skipped, and A has a number.
    EXPECT_EQ(ReadinessProblem(settings),
              QStringLiteral("The following Profiles need their Payscape Customer #'s filled in:\r\n\r\n"
                             "B, D\r\n\r\nTo resolve:\r\n1. Click Settings\r\n2. Edit each profile\r\n"
                             "3. Click on Payscape and fill in that profile's Payscape Customer #"));
}

TEST_F(Readiness, DisabledProfileWithoutCustomerNumberIsSkipped)
{
    readyFirst(QStringLiteral("A"), QStringLiteral("AR_"), QStringLiteral("100"));
    add(QStringLiteral("B"), QStringLiteral("AR_"), QString(), true);
    EXPECT_EQ(ReadinessProblem(settings), QString());
}

TEST_F(Readiness, DuplicatePrefixesIgnoreCaseAndListEveryPair)
{
    readyFirst(QStringLiteral("A"), QStringLiteral("AR_"), QStringLiteral("cust1"));
    add(QStringLiteral("B"), QStringLiteral("ar_"), QStringLiteral("CUST1"));
    add(QStringLiteral("C"), QStringLiteral("Ar_"), QStringLiteral("Cust1"));
    add(QStringLiteral("D"), QStringLiteral("AR_"), QStringLiteral("cust1"), true);
    // Prefixes and customer numbers match regardless of case, and each pair among A, B and C is
    // listed once in profile order, with disabled D left out; note the three line breaks before
    // the resolve steps.
    EXPECT_EQ(ReadinessProblem(settings),
              QStringLiteral("Duplicate Payscape Customer Vault ID Prefixes found:\r\n\r\n"
                             "A and B match\r\nA and C match\r\nB and C match\r\n\r\n\r\n"
                             "To resolve:\r\n1. Click Settings\r\n2. Edit one of the matching profiles\r\n"
                             "3. Click on Payscape and change the prefix"));
}

TEST_F(Readiness, EqualPrefixesWithDifferentCustomersPass)
{
    // An equal prefix passes when the customer numbers differ, so both values must match for a
    // duplicate.
    readyFirst(QStringLiteral("A"), QStringLiteral("AR_"), QStringLiteral("1"));
    add(QStringLiteral("B"), QStringLiteral("AR_"), QStringLiteral("2"));
    EXPECT_EQ(ReadinessProblem(settings), QString());
}

TEST_F(Readiness, DisabledCurrentProfileIsRefusedLast)
{
    readyFirst(QStringLiteral("A"), QStringLiteral("AR_"), QStringLiteral("1"));
    first()->SetProfileDisabled(true);
    // The disabled current profile on its own gives the no-profile text.
    EXPECT_EQ(ReadinessProblem(settings), kNoProfile);
    // The customer-number check comes first when it applies.
    add(QStringLiteral("B"), QStringLiteral("BR_"), QString());
    add(QStringLiteral("C"), QStringLiteral("CR_"), QStringLiteral("3"));
    // Adding B with a blank number makes the customer-number message win, so that check is applied
    // before the enabled-current-profile check.
    EXPECT_TRUE(ReadinessProblem(settings).startsWith(QStringLiteral("The following Profiles")));
}
