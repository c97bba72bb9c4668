/*
 * Widget tests of the profile settings window. Each test builds profiles through the fixture's
 * settings object, opens a fresh window on it with open(), then drives the window by clicking
 * named buttons and reading the profile list. Confirmations take their answers from
 * platform.dialogs->answers; with no answer queued, removal is declined. Modal editors are reached
 * through onModal, which has to be armed before the click whose exec() blocks. Drawn colours are
 * read from a grab of the list viewport, so the window must be shown first.
 */
#include "settings_ui_fixture.h"

#include "settings/profile_settings_window.h"
#include "settings/settings_page_registry.h"
#include "settings/settings_window.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

namespace {

// Holds the window under test; each open() replaces it, so a reopened window reads the settings
// afresh.
struct SettingsWindowTest : SettingsUiFixture
{
    std::unique_ptr<TfSettings> window;

    void open()
    {
        // The new window is built from the current settings before the assignment destroys the old
        // one, if any.
        window = std::make_unique<TfSettings>(nullptr, context());
        window->show();
    }
    QListWidget *list() { return child<QListWidget>(window.get(), "lbProfiles"); }
    QStringList entries()
    {
        QStringList out;
        for (int i = 0; i < list()->count(); ++i)
            out << list()->item(i)->text();
        return out;
    }
    int selectedRow()
    {
        const auto rows = list()->selectionModel()->selectedRows();
        // Gives -1 when nothing is selected; with several rows selected only the first counts.
        return rows.isEmpty() ? -1 : rows.first().row();
    }
    void click(const char *name) { child<QAbstractButton>(window.get(), name)->click(); }
    bool buttonsEnabled(bool expected)
    {
        // True only when all four buttons match expected; the first mismatch returns false, so the
        // result does not say which button differed.
        for (const char *name : {"sbAddProfile", "sbEditProfile", "sbRemoveProfile", "sbMakeDefaultProfile"})
            if (child<QPushButton>(window.get(), name)->isEnabled() != expected)
                return false;
        return true;
    }
    // Background drawn at the right end of an entry, away from its text.
    QColor drawnColour(int row)
    {
        const QRect r = list()->visualItemRect(list()->item(row));
        // Grabs the whole viewport on each call, then samples two pixels inside the entry's right
        // edge, halfway down.
        return list()->viewport()->grab().toImage().pixelColor(r.right() - 2, r.center().y());
    }
    TPelProfile *add(const QString &name)
    {
        return settings->AddProfile(name);
    }
};

} // namespace

// Expects removed profiles left out, " (Disabled)" and " (Default)" appended, and the default row
// selected on opening. The disabled row draws (255, 189, 162); once another row is selected, the
// default row draws (204, 216, 247) and the selected row draws the palette highlight.
TEST_F(SettingsWindowTest, OpensOnProfilesWithDefaultSelectedAndColoursByState)
{
    // The first start made "New Profile", the default.
    TPelProfile *disabled = add(QStringLiteral("Closed Branch"));
    disabled->SetProfileDisabled(true);
    TPelProfile *removed = add(QStringLiteral("Gone"));
    // A removed profile is not listed, so three entries remain, not four.
    settings->RemoveProfile(removed);
    add(QStringLiteral("Plain"));
    open();

    EXPECT_EQ(window->windowTitle(), QStringLiteral("Pellucan Profile Settings"));
    EXPECT_EQ(entries(), QStringList({QStringLiteral("New Profile (Default)"), QStringLiteral("Closed Branch (Disabled)"),
                                      QStringLiteral("Plain")}));
    EXPECT_EQ(selectedRow(), 0);
    EXPECT_TRUE(buttonsEnabled(true));
    EXPECT_EQ(drawnColour(1), QColor(255, 189, 162));
    EXPECT_EQ(drawnColour(2), list()->palette().color(QPalette::Base));

    // Row 0 is checked only after the selection moves off it, so its own colour shows.
    list()->setCurrentRow(2);
    EXPECT_EQ(drawnColour(0), QColor(204, 216, 247));
    EXPECT_EQ(drawnColour(2), list()->palette().color(QPalette::Highlight));

    // Disabled and default: light blue and " (Default)".
    settings->SetDefaultProfile(disabled);
    // Reopening picks up the new default: the selection starts on row 1, " (Default)" replaces "
    // (Disabled)", and the default colour is drawn instead of the disabled one.
    open();
    EXPECT_EQ(selectedRow(), 1);
    EXPECT_EQ(entries().at(0), QStringLiteral("New Profile"));
    EXPECT_EQ(entries().at(1), QStringLiteral("Closed Branch (Default)"));
    list()->setCurrentRow(2);
    EXPECT_EQ(drawnColour(1), QColor(204, 216, 247));
}

// The number after "New Profile - " is how many listed names contain "New Profile": 1, 2 and 3 for
// three adds; 3 again once "- 3" is removed; then 5 after "My New Profile" joins the four others,
// where one above the highest number would give 4.
TEST_F(SettingsWindowTest, AddNumbersNewProfilesByEveryNameThatContainsNewProfile)
{
    open();
    for (int i = 0; i < 3; ++i)
        click("sbAddProfile");
    EXPECT_EQ(entries().mid(1), QStringList({QStringLiteral("New Profile - 1"), QStringLiteral("New Profile - 2"),
                                             QStringLiteral("New Profile - 3")}));
    EXPECT_EQ(selectedRow(), 3);

    click("sbRemoveProfile"); // answered No: nothing happens
    EXPECT_EQ(list()->count(), 4);
    // One queued Yes answers the next confirmation.
    platform.dialogs->answers = {MsgResult::Yes};
    click("sbRemoveProfile");
    EXPECT_EQ(platform.dialogs->messages.last().text,
              QStringLiteral("Are you sure you wish to remove this profile?"));
    EXPECT_EQ(platform.dialogs->messages.last().icon, MsgIcon::Question);
    EXPECT_EQ(list()->count(), 3);
    // The removed profile's folder is kept under a Removed_ name instead of being deleted.
    EXPECT_TRUE(QFileInfo(platform.dataFolder() + QStringLiteral("Profiles/Removed_Profile_4")).isDir());

    click("sbAddProfile");
    EXPECT_EQ(entries().last(), QStringLiteral("New Profile - 3"));
    // Folder numbers are not reused: the new profile goes into Profile_5 even though its name
    // reuses "- 3".
    EXPECT_TRUE(settings->ProfileAt(settings->ProfileCount() - 1)->FileName().contains(QStringLiteral("Profile_5/")));

    add(QStringLiteral("My New Profile"));
    click("sbAddProfile");
    EXPECT_EQ(entries().last(), QStringLiteral("New Profile - 5"));
}

// Cancel discards page edits such as the logging box, but profile additions stay, and their files
// are already on disk; Ok then applies the same edit.
TEST_F(SettingsWindowTest, CancelKeepsAddedProfilesAndLeavesLoggingAsItWas)
{
    open();
    click("sbAddProfile");
    click("sbLogging");
    child<QCheckBox>(window.get(), "cbAPILogging")->setChecked(true);
    click("sbCancel");
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->result(), QDialog::Rejected);
    EXPECT_FALSE(settings->LogAPITraffic());
    EXPECT_EQ(settings->ProfileCount(), 2);
    EXPECT_TRUE(QFileInfo::exists(settings->ProfileAt(1)->FileName()));

    open();
    click("sbLogging");
    child<QCheckBox>(window.get(), "cbAPILogging")->setChecked(true);
    click("sbOk");
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_TRUE(settings->LogAPITraffic());
}

// The default is checked through a second settings object loaded from disk, so it shows what Ok
// saved.
TEST_F(SettingsWindowTest, OkSavesTheNewDefaultAndRemovingTheCurrentProfileLeavesNoneCurrent)
{
    TPelProfile *second = add(QStringLiteral("Second"));
    open();
    list()->setCurrentRow(1);
    click("sbMakeDefaultProfile");
    EXPECT_EQ(selectedRow(), 1);
    click("sbOk");
    settings.reset();
    settings = std::make_unique<TPelAppSettings>();
    EXPECT_TRUE(settings->ProfileAt(1)->ProfileDefault());
    EXPECT_FALSE(settings->ProfileAt(0)->ProfileDefault());
    (void)second;

    // On opening, the default (row 1) is the current profile. Removing it leaves no current
    // profile, and the one remaining entry has no " (Default)" suffix.
    open();
    ASSERT_EQ(settings->CurrentProfile(), settings->ProfileAt(1));
    platform.dialogs->answers = {MsgResult::Yes};
    click("sbRemoveProfile");
    EXPECT_EQ(settings->CurrentProfile(), nullptr);
    EXPECT_EQ(entries(), QStringList({QStringLiteral("New Profile")}));
}

TEST_F(SettingsWindowTest, WithEveryProfileRemovedTheButtonsStayDisabled)
{
    settings->RemoveProfile(settings->ProfileAt(0));
    open();
    EXPECT_EQ(list()->count(), 0);
    // Add is disabled too when the list is empty.
    EXPECT_TRUE(buttonsEnabled(false));
}

TEST_F(SettingsWindowTest, EditingMakesTheEditedProfileCurrentAndKeepsTheSelection)
{
    TPelProfile *first = settings->ProfileAt(0);
    TPelProfile *second = add(QStringLiteral("Second"));
    open();
    list()->setCurrentRow(1);
    TPelProfile *currentInEditor = nullptr;
    // Armed before the click because exec() blocks until this callback rejects the editor. The
    // callback also records the current profile while the editor is open.
    onModal([&](QWidget *modal) {
        auto *editor = qobject_cast<TfProfileSettings *>(modal);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(&editor->Profile(), second);
        currentInEditor = settings->CurrentProfile();
        editor->reject();
    });
    click("sbEditProfile");
    // The edited profile is current only while its editor is open; afterwards the first profile is
    // current again.
    EXPECT_EQ(currentInEditor, second);
    EXPECT_EQ(settings->CurrentProfile(), first);
    EXPECT_EQ(selectedRow(), 1);
}

namespace {

// A page that never lets itself be left, to check the window's rules.
class RefusingPage : public TfBaseSettings
{
public:
    RefusingPage(QWidget *owner, const SettingsPageContext &context) : TfBaseSettings(owner, context) {}
    bool CanLeavePage() override { return false; }
    void CommitPage() override { ++commits; }
    // Shared by all RefusingPage instances and never reset here, so the zero expected below covers
    // every commit since the program began.
    static inline int commits = 0;
};

} // namespace

TEST_F(SettingsWindowTest, APageThatRefusesToBeLeftKeepsItsPlaceAndStopsOk)
{
    // The factory ignores the profile argument; registering the name lets ShowPage build this
    // page.
    settingsPageRegistry().Register(QStringLiteral("RefusingPage"), [](QWidget *owner, const SettingsPageContext &c,
                                                                       TPelProfile *) {
        return new RefusingPage(owner, c);
    });
    open();
    SettingsPageStack &pages = window->Pages();
    // An unknown page name is refused and leaves the Profiles page shown.
    EXPECT_FALSE(pages.ShowPage(QStringLiteral("TfNoSuchPage")));
    EXPECT_EQ(pages.CurrentPage()->objectName(), QStringLiteral("TfSettings_Profiles"));
    ASSERT_TRUE(pages.ShowPage(QStringLiteral("RefusingPage")));
    // The refusal keeps RefusingPage shown and the Profiles button checked.
    click("sbLogging");
    EXPECT_EQ(pages.CurrentPage()->objectName(), QStringLiteral("RefusingPage"));
    EXPECT_TRUE(child<QToolButton>(window.get(), "sbProfiles")->isChecked());
    // Ok is refused as well: the window stays open and CommitPage is never called.
    click("sbOk");
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(RefusingPage::commits, 0);
    // Only the Profiles page and RefusingPage were built; the refused switch created no Logging
    // page.
    EXPECT_EQ(pages.Pages().size(), 2);
}
