/*
 * Drives the real main window through ShellFixture to check the cbProfiles combo box: which
 * profiles it lists, which one becomes current, the window title, whether the pProfiles panel
 * shows, and what happens once the settings window closes. Each test writes its profiles to the
 * data folder with prepare() and then calls start(), so the window loads them as it would on a
 * normal start. Settings changes meant to happen while the settings window is open are made inside
 * onModal, whose timer fires within the modal loop, before the settings button's click() returns.
 */
#include "shell_fixture.h"

#include <QComboBox>

namespace {

// Collects the item texts in list order so a test can compare the whole list at once; an empty box
// gives an empty list.
QStringList entries(QComboBox *box)
{
    QStringList names;
    for (int i = 0; i < box->count(); ++i)
        names << box->itemText(i);
    return names;
}

} // namespace

// Profiles: "New Profile" (Profile_1) plus the ones each test adds.
TEST_F(ShellFixture, DisabledProfileIsNeverListedNorCurrent)
{
    // Profile_1 is renamed to A and disabled while the new B becomes the default, so the disabled
    // entry must be left out both from the list and as the current profile.
    prepare([](TPelAppSettings &s) {
        s.ProfileAt(0)->SetProfileName(QStringLiteral("A"));
        s.ProfileAt(0)->SetProfileDisabled(true);
        s.SetDefaultProfile(s.AddProfile(QStringLiteral("B")));
    });
    start();
    auto *box = child<QComboBox>("cbProfiles");
    EXPECT_EQ(entries(box), QStringList{QStringLiteral("B")});
    EXPECT_EQ(box->currentIndex(), 0);
    EXPECT_EQ(settings().CurrentProfile()->ProfileName(), QStringLiteral("B"));
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(" | Profile Name: B")));
    // Two profiles exist (one disabled): the selector shows on the welcome screen.
    EXPECT_TRUE(child("pProfiles")->isVisible());

    // Right after the settings window, only enabled profiles count.
    onModal([](QWidget *w) { w->close(); });
    // onModal is armed before the click because the settings window runs modally inside click();
    // once the timer closes it, only B is enabled, so the selector is expected to be hidden.
    button("sbSettings")->click();
    EXPECT_FALSE(child("pProfiles")->isVisible());
    EXPECT_EQ(settings().CurrentProfile()->ProfileName(), QStringLiteral("B"));
}

TEST_F(ShellFixture, WithoutAnEnabledDefaultTheFirstEntryIsCurrent)
{
    prepare([](TPelAppSettings &s) {
        s.ProfileAt(0)->SetProfileName(QStringLiteral("A"));
        s.ProfileAt(0)->SetProfileDisabled(true); // the default, but disabled
        s.AddProfile(QStringLiteral("B"));
        s.AddProfile(QStringLiteral("C"));
    });
    // A is the default but disabled and no other default is set, so the first enabled entry, B at
    // index 0, is expected to be current.
    start();
    auto *box = child<QComboBox>("cbProfiles");
    EXPECT_EQ(entries(box), (QStringList{QStringLiteral("B"), QStringLiteral("C")}));
    EXPECT_EQ(box->currentIndex(), 0);
    EXPECT_EQ(settings().CurrentProfile()->ProfileName(), QStringLiteral("B"));
}

TEST_F(ShellFixture, ChangingTheProfileStartsAFreshWelcomeScreen)
{
    prepare([](TPelAppSettings &s) {
        s.ProfileAt(0)->SetAPIValid(true);
        s.AddProfile(QStringLiteral("Second"));
    });
    start();
    button("sbNext")->click(); // refused: no customer numbers yet
    // The old screen pointer is kept only for comparison, to show that switching profile builds a
    // new welcome screen; ScreenCount of 1 shows the old one is not left stacked.
    const TfBase *before = window->CurrentScreen();
    ASSERT_EQ(screenName(), QStringLiteral("TfWelcome"));

    auto *box = child<QComboBox>("cbProfiles");
    ASSERT_EQ(box->count(), 2);
    // The title, current profile and screen are checked right after this, with no waiting, so the
    // switch must complete within setCurrentIndex.
    box->setCurrentIndex(1);
    EXPECT_EQ(settings().CurrentProfile()->ProfileName(), QStringLiteral("Second"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Pellucan - 4.0.16 | Profile Name: Second"));
    EXPECT_EQ(screenName(), QStringLiteral("TfWelcome"));
    EXPECT_NE(window->CurrentScreen(), before);
    EXPECT_EQ(window->ScreenCount(), 1);
    EXPECT_TRUE(child("pProfiles")->isVisible());
}

TEST_F(ShellFixture, RemovedCurrentProfileIsNeitherReadNorListed)
{
    prepare([](TPelAppSettings &s) { s.AddProfile(QStringLiteral("Other")); });
    start();
    // The pointer is used only inside onModal, before RemoveProfile, and is not touched after
    // that.
    TPelProfile *removed = settings().CurrentProfile();
    ASSERT_EQ(removed->ProfileName(), QStringLiteral("New Profile"));
    // What the profile list page does when the user removes a profile.
    onModal([this, removed](QWidget *w) {
        settings().RemoveProfile(removed);
        w->close();
    });
    button("sbSettings")->click();
    auto *box = child<QComboBox>("cbProfiles");
    EXPECT_EQ(entries(box), QStringList{QStringLiteral("Other")});
    // ASSERT stops the test here so that a null current profile is never dereferenced on the next
    // line.
    ASSERT_NE(settings().CurrentProfile(), nullptr);
    EXPECT_EQ(settings().CurrentProfile()->ProfileName(), QStringLiteral("Other"));
    EXPECT_EQ(screenName(), QStringLiteral("TfWelcome"));
}

TEST_F(ShellFixture, NoProfileLeftKeepsNoRemovedProfile)
{
    prepare([](TPelAppSettings &s) { s.AddProfile(QStringLiteral("Other")); });
    start();
    // Always removes index 0, because each removal shifts the remaining profiles down.
    onModal([this](QWidget *w) {
        while (settings().ProfileCount() > 0)
            settings().RemoveProfile(settings().ProfileAt(0));
        w->close();
    });
    button("sbSettings")->click();
    EXPECT_EQ(child<QComboBox>("cbProfiles")->count(), 0);
    EXPECT_EQ(settings().CurrentProfile(), nullptr);
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(" | Profile Name: NOT VALID")));
    EXPECT_FALSE(child("pProfiles")->isVisible());

    // With no profile at all, Next must stay on the welcome screen and report the no-profile text
    // last.
    button("sbNext")->click();
    EXPECT_EQ(screenName(), QStringLiteral("TfWelcome"));
    ASSERT_FALSE(messages().isEmpty());
    EXPECT_TRUE(messages().last().startsWith(QStringLiteral("You need to have an enabled default profile")));
}
