/*
 * Checks through the real main window that the welcome screen's Next either shows a readiness
 * message as a single error box with an Ok button and stays on TfWelcome, or moves to TfFirstStep
 * with no message at all. Each case restarts the window and replaces the loaded profiles with the
 * ones it lists. It gives every one of them the case's connection flag, then makes the first
 * profile current or clears the current profile.
 */
#include "shell_fixture.h"

#include "payments/payscape.h"

namespace {

// One profile for a case to create; an empty customer leaves its Payscape number blank.
struct ProfileSpec
{
    const char *name;
    bool disabled;
    const char *prefix;
    const char *customer;
};

} // namespace

// The five checks of the welcome screen's Next, each read from the message
// box it shows; the first profile is the current one.
TEST_F(ShellFixture, WelcomeNextRunsTheReadinessChecks)
{
    const QString noProfile = QStringLiteral(
        "You need to have an enabled default profile before continuing.\r\n\r\n"
        "Double check your settings, mark a profile as the default and make sure it is enabled.");
    // current decides whether the first profile becomes current, and apiValid is applied to every
    // profile in the case.
    struct Case
    {
        const char *what;
        bool current;
        bool apiValid;
        QList<ProfileSpec> profiles;
        QString message; // empty: Next goes on
    };
    // The ready case combines equal prefixes on different customers with a disabled profile that
    // has a blank number, and both must pass.
    const QList<Case> cases = {
        {"no current profile", false, true, {{"A", false, "AR_", "1"}}, noProfile},
        {"untested connection", true, false, {{"A", false, "AR_", "1"}},
         QStringLiteral("Invalid connection settings!\r\n\r\nTo resolve:\r\n1. Click Settings\r\n2. Edit your profile\r\n"
                        "3. Click Agent Setup\r\n4. Fill in all fields with appropriate information.\r\n"
                        "5. Click Test Connection.")},
        {"missing customer number", true, true, {{"A", false, "AR_", "1"}, {"B", false, "BR_", ""}},
         QStringLiteral("The following Profiles need their Payscape Customer #'s filled in:\r\n\r\nB\r\n\r\n"
                        "To resolve:\r\n1. Click Settings\r\n2. Edit each profile\r\n"
                        "3. Click on Payscape and fill in that profile's Payscape Customer #")},
        {"duplicate prefixes", true, true, {{"A", false, "AR_", "9"}, {"B", false, "ar_", "9"}},
         QStringLiteral("Duplicate Payscape Customer Vault ID Prefixes found:\r\n\r\nA and B match\r\n\r\n\r\n"
                        "To resolve:\r\n1. Click Settings\r\n2. Edit one of the matching profiles\r\n"
                        "3. Click on Payscape and change the prefix")},
        {"disabled current profile", true, true, {{"A", true, "AR_", "1"}, {"B", false, "BR_", "2"}}, noProfile},
        {"ready", true, true, {{"A", false, "AR_", "1"}, {"B", false, "AR_", "2"}, {"C", true, "AR_", ""}}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // TearDown drops the previous case's window and data module so that start() builds fresh
        // ones, and clearing the dialogs keeps earlier messages out of this case.
        TearDown();
        platform.dialogs->clear();
        start();
        // Shape the loaded profiles in place of files.
        TPelAppSettings &s = settings();
        // Always removes index 0 until none are left, because each removal shifts the rest down.
        while (s.ProfileCount() > 0)
            s.RemoveProfile(s.ProfileAt(0));
        for (const ProfileSpec &p : c.profiles) {
            TPelProfile *profile = s.AddProfile(QString::fromLatin1(p.name));
            profile->SetProfileDisabled(p.disabled);
            profile->Payscape().SetPrefix(QString::fromLatin1(p.prefix));
            profile->Payscape().SetCustomerNumber(QString::fromLatin1(p.customer));
            profile->SetAPIValid(c.apiValid);
        }
        s.SetCurrentProfile(c.current ? s.ProfileAt(0) : nullptr);

        button("sbNext")->click();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(messages().isEmpty()) << messages().join(u'\n').toStdString();
            EXPECT_EQ(screenName(), QStringLiteral("TfFirstStep"));
        } else {
            // ASSERT ensures messages[0] below is never read from an empty list.
            ASSERT_EQ(platform.dialogs->messages.size(), 1);
            EXPECT_EQ(platform.dialogs->messages[0].text, c.message);
            EXPECT_EQ(platform.dialogs->messages[0].icon, MsgIcon::Error);
            EXPECT_EQ(platform.dialogs->messages[0].buttons, MsgButtons::Ok);
            EXPECT_EQ(screenName(), QStringLiteral("TfWelcome"));
        }
    }
}
