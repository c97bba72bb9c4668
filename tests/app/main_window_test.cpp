/*
 * Drives the main window through the shared shell fixture. It covers the start-up captions and
 * layout, the run counter, the dpi warning, walking the screen tree with Next, Prev and Other,
 * screen reuse, the two-children limit, saving on exit, the busy lock and the accessibility
 * actions. Several tests swap the window's tree for a small tree of counting test screens
 * registered in the screen registry, so navigation can be checked without the real forms. Messages
 * shown to the user are collected by the fixture and compared at the end. Modal windows are
 * answered through onModal handlers that read and close them.
 */
#include "shell_fixture.h"

#include "app/screen_registry.h"
#include "payments/payscape.h"
#include "platform/busy_state.h"
#include "settings/dec_ini_file.h"
#include "update/updater.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QComboBox>
#include <QDialog>
#include <QLabel>

namespace {

// A screen of the test tree that counts what the window asks of it.
class TfTestScreen : public TfBase
{
public:
    // Gives each instance the name it is registered and placed in the tree under as its object
    // name.
    explicit TfTestScreen(QWidget *parent, const char *name) : TfBase(parent)
    {
        setObjectName(QString::fromLatin1(name));
    }
    // The counters let a test see how often the window loaded or saved this screen, e.g. going
    // back to A makes loads reach 2.
    void LoadScreen() override { ++loads; }
    void SaveScreen() override { ++saves; }
    // The base check still runs first; allowNext can only add a refusal, so setting it false keeps
    // the window on this screen.
    bool DoNext() override { return TfBase::DoNext() && allowNext; }
    int loads = 0;
    int saves = 0;
    bool allowNext = true;
};

// Turns each name constant into its own type whose constructor takes only the parent; the
// constants are namespace-scope constexpr arrays so they can serve as template arguments.
template <const char *Name>
struct Named : TfTestScreen
{
    explicit Named(QWidget *parent) : TfTestScreen(parent, Name) {}
};
constexpr char kA[] = "TfTestA";
constexpr char kB[] = "TfTestB";
constexpr char kC[] = "TfTestC";
constexpr char kD[] = "TfTestD";

// Registers the four test screens under the same names their object names and the test tree use.
void registerTestScreens()
{
    ScreenRegistry &r = screenRegistry();
    r.Register<Named<kA>>(QStringLiteral("TfTestA"));
    r.Register<Named<kB>>(QStringLiteral("TfTestB"));
    r.Register<Named<kC>>(QStringLiteral("TfTestC"));
    r.Register<Named<kD>>(QStringLiteral("TfTestD"));
}

// Welcome, first step, then A (one child) -> B -> C (none), D (none) and
// a screen that this build does not have.
void useTestTree(ScreenTree &tree)
{
    // Starts from an empty tree so none of the real screens remain. A node name may carry
    // '-Caption' after the screen name, and that caption appears on the button leading to that
    // child: Go A on Next, Go D on Other. TfNotBuilt is never registered.
    tree = ScreenTree();
    ScreenTreeNode *first = tree.SetTop(QStringLiteral("TfWelcome"))->AddChild(QStringLiteral("TfFirstStep"));
    first->AddChild(QStringLiteral("TfTestA-Go A"))->AddChild(QStringLiteral("TfTestB"))->AddChild(QStringLiteral("TfTestC"));
    first->AddChild(QStringLiteral("TfTestD-Go D"))->AddChild(QStringLiteral("TfNotBuilt"));
}

const QString kNoProfile = QStringLiteral(
    "You need to have an enabled default profile before continuing.\r\n\r\n"
    "Double check your settings, mark a profile as the default and make sure it is enabled.");

} // namespace

// A plain start with one profile: Welcome is current, Prev is hidden, and only Next sits on the
// bottom right at the panel's design width of 128.
TEST_F(ShellFixture, StartsOnTheWelcomeScreenWithCaptionAndOneButton)
{
    start();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Pellucan - 4.0.16 | Profile Name: New Profile"));
    EXPECT_EQ(screenName(), QStringLiteral("TfWelcome"));
    EXPECT_TRUE(button("sbWelcome")->isChecked());
    EXPECT_FALSE(button("sbBuildReport")->isChecked());
    EXPECT_TRUE(child("pBottom")->isVisible());
    EXPECT_FALSE(button("sbPrev")->isVisible());
    EXPECT_FALSE(button("sbPrev")->isEnabled()); // off after the start-up timer
    EXPECT_TRUE(button("sbNext")->isVisible());
    EXPECT_TRUE(button("sbNext")->isEnabled());
    EXPECT_EQ(button("sbNext")->text(), QStringLiteral("&Next"));
    EXPECT_FALSE(button("sbOther")->isVisible());
    EXPECT_EQ(child("pBottomRight")->width(), 128);
    EXPECT_FALSE(child("pProfiles")->isVisible()); // one profile
    EXPECT_TRUE(child("rlFirstTime")->isVisible()); // run 0
    EXPECT_GE(window->width(), 730);
    EXPECT_GE(window->height(), 456);
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'\n').toStdString();
}

TEST_F(ShellFixture, FirstTimeNoteShowsDuringTheFirstTwoRuns)
{
    // Writes the run counter into the encrypted settings file before each start; the note shows
    // for a stored count of at most 1, so round 1 shows it and round 2 hides it. TearDown is
    // called by hand so the next round builds a new window.
    for (int runs : {1, 2}) {
        SCOPED_TRACE(runs);
        writeEncrypted(platform.dataFolder() + QStringLiteral("pellucan.ini"),
                       "[Setting]\r\nNumOfRuns=" + QByteArray::number(runs) + "\r\n");
        start();
        EXPECT_EQ(child("rlFirstTime")->isVisible(), runs <= 1);
        TearDown();
    }
}

TEST_F(ShellFixture, HighDpiWarnsOnce)
{
    // Starting at 120 dpi, above 96, must give exactly one warning box.
    start(120.0);
    ASSERT_EQ(platform.dialogs->messages.size(), 1);
    EXPECT_EQ(platform.dialogs->messages[0].text,
              QStringLiteral("Your screen is over the default windows setting of 96 dpi. Pellucan may not appear correctly."));
    EXPECT_EQ(platform.dialogs->messages[0].icon, MsgIcon::Warning);
}

TEST_F(ShellFixture, FirstStepCaptionsAndFontsComeAndGo)
{
    prepare([](TPelAppSettings &s) { s.ProfileAt(0)->SetAPIValid(true); });
    start();
    // Next's design font and colour are kept so the check on Welcome can see they come back after
    // the first step changed them.
    const QFont designFont = button("sbNext")->font();
    const QColor designColour = button("sbNext")->palette().color(QPalette::ButtonText);

    // Two rounds show the captions, fonts and widths are set and undone on every visit, not only
    // on the first.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        button("sbNext")->click();
        ASSERT_EQ(screenName(), QStringLiteral("TfFirstStep")) << messages().join(u'\n').toStdString();
        QAbstractButton *next = button("sbNext");
        QAbstractButton *other = button("sbOther");
        EXPECT_EQ(next->text(), QStringLiteral("Build Report"));
        EXPECT_EQ(other->text(), QStringLiteral("Import Invoices"));
        EXPECT_TRUE(next->font().bold());
        EXPECT_TRUE(other->font().bold());
        EXPECT_EQ(next->palette().color(QPalette::ButtonText), QColor(0, 0, 128));
        EXPECT_EQ(other->palette().color(QPalette::ButtonText), QColor(0, 128, 0));
        EXPECT_TRUE(button("sbPrev")->isVisible());
        EXPECT_TRUE(other->isVisible());
        // Widened for the captions, laid out by the two-children rule.
        EXPECT_EQ(child("pBottomRight")->width(),
                  button("sbPrev")->width() + 2 + next->width() + other->width() + 16);
        // Other must be at least as wide as its caption's text advance in its bold font.
        EXPECT_GE(other->width(), other->fontMetrics().horizontalAdvance(other->text()));

        button("sbPrev")->click();
        ASSERT_EQ(screenName(), QStringLiteral("TfWelcome"));
        EXPECT_EQ(button("sbNext")->text(), QStringLiteral("&Next"));
        EXPECT_EQ(button("sbNext")->font(), designFont);
        EXPECT_EQ(button("sbNext")->palette().color(QPalette::ButtonText), designColour);
        EXPECT_EQ(child("pBottomRight")->width(), 128);
    }
    EXPECT_EQ(window->ScreenCount(), 2); // both reused, not made again
}

TEST_F(ShellFixture, TreeWalkLaysOutButtonsAndReusesScreens)
{
    registerTestScreens();
    prepare([](TPelAppSettings &s) { s.ProfileAt(0)->SetAPIValid(true); });
    start();
    // Swaps in the test tree after start(), then returns to Welcome so the walk begins from the
    // new tree's top.
    useTestTree(window->Tree());
    window->sbWelcomeClick();
    button("sbNext")->click();
    ASSERT_EQ(screenName(), QStringLiteral("TfFirstStep"));
    EXPECT_EQ(button("sbNext")->text(), QStringLiteral("Go A"));
    EXPECT_EQ(button("sbOther")->text(), QStringLiteral("Go D"));

    // A has one child, so Next keeps its plain caption, Other hides and the right panel falls back
    // to 128.
    button("sbNext")->click();
    ASSERT_EQ(screenName(), QStringLiteral("TfTestA"));
    auto *a = static_cast<TfTestScreen *>(window->CurrentScreen());
    EXPECT_EQ(button("sbNext")->text(), QStringLiteral("&Next"));
    EXPECT_FALSE(button("sbOther")->isVisible());
    EXPECT_EQ(child("pBottomRight")->width(), 128);
    EXPECT_EQ(a->loads, 1);
    EXPECT_TRUE(a->FreshVisit);

    button("sbNext")->click();
    auto *b = static_cast<TfTestScreen *>(window->CurrentScreen());
    ASSERT_EQ(screenName(), QStringLiteral("TfTestB"));
    // Leaving A by Next saves it once.
    EXPECT_EQ(a->saves, 1);

    // A refusing screen stays current.
    b->allowNext = false;
    button("sbNext")->click();
    EXPECT_EQ(window->CurrentScreen(), b);
    b->allowNext = true;

    // Prev shows the existing A again and loads it a second time; no new screen is made.
    button("sbPrev")->click();
    EXPECT_EQ(window->CurrentScreen(), a); // the same instance, shown again
    EXPECT_EQ(a->loads, 2);
    button("sbNext")->click();
    EXPECT_EQ(window->CurrentScreen(), b);
    button("sbNext")->click();
    ASSERT_EQ(screenName(), QStringLiteral("TfTestC"));
    // No children: no bottom bar; the user leaves through the shortcuts.
    EXPECT_FALSE(child("pBottom")->isVisible());
    EXPECT_FALSE(button("sbNext")->isVisible());
    EXPECT_EQ(child("pBottomRight")->width(), 0);
    // Five screens are held at this point: Welcome, the first step, A, B and C.
    EXPECT_EQ(window->ScreenCount(), 5);

    window->sbWelcomeClick();
    // Returning to Welcome drops every other screen.
    EXPECT_EQ(window->ScreenCount(), 1);
    EXPECT_EQ(screenName(), QStringLiteral("TfWelcome"));
    EXPECT_TRUE(child("pBottom")->isVisible());
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'\n').toStdString();
}

TEST_F(ShellFixture, ScreenNotInThisBuildSaysSoAndStays)
{
    registerTestScreens();
    prepare([](TPelAppSettings &s) { s.ProfileAt(0)->SetAPIValid(true); });
    start();
    useTestTree(window->Tree());
    window->sbWelcomeClick();
    button("sbNext")->click();
    button("sbOther")->click();
    ASSERT_EQ(screenName(), QStringLiteral("TfTestD"));
    TfBase *d = window->CurrentScreen();
    // D's only child is not registered, so Next shows the not-available error with an error icon,
    // and D stays current and visible.
    button("sbNext")->click();
    EXPECT_EQ(window->CurrentScreen(), d);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(messages(), QStringList{NotAvailableText()});
    EXPECT_EQ(platform.dialogs->messages[0].icon, MsgIcon::Error);
}

// Past Transactions shows the answers of the profile current at the click.
TEST_F(ShellFixture, PastTransactionsOpensTheCurrentProfilesResults)
{
    // Profile B is made default and gets two stored results, so start() must make B current and
    // the results window must show B's two records, not A's.
    prepare([](TPelAppSettings &s) {
        s.ProfileAt(0)->SetProfileName(QStringLiteral("A"));
        TPelProfile *b = s.AddProfile(QStringLiteral("B"));
        s.SetDefaultProfile(b);
        for (const char *invoice : {"1001", "1002"}) {
            PayscapeResult r;
            r.invoiceNo = QString::fromLatin1(invoice);
            r.timeStamp = QDateTime(QDate(2026, 12, 1), QTime(9, 30));
            r.response = 1;
            r.responseCode = 100;
            b->Payscape().AddResult(r);
        }
        b->Payscape().SaveTable();
    });
    start();
    ASSERT_EQ(settings().CurrentProfile()->ProfileName(), QStringLiteral("B"));
    QString title;
    QString total;
    // The handler reads the modal's title and total label, then closes it so the click can return.
    onModal([&](QWidget *w) {
        title = w->windowTitle();
        if (auto *label = w->findChild<QLabel *>(QStringLiteral("lTotal")))
            total = label->text();
        w->close();
    });
    button("LMDSpeedButton1")->click();
    EXPECT_EQ(title, QStringLiteral("Payscape - Results for last six months"));
    EXPECT_EQ(total, QStringLiteral("Total Records: 2"));
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'\n').toStdString();
}

TEST_F(ShellFixture, MoreThanTwoChildrenIsRefusedAndLeavesTheButtons)
{
    start();
    // Adds two more children to the top node beside its first step, so it has more than two.
    // LayoutButtons then reports the error, keeps Next visible and Other hidden, and sets the
    // right panel to width 0.
    window->Tree().Top()->AddChild(QStringLiteral("TfExtra1"));
    window->Tree().Top()->AddChild(QStringLiteral("TfExtra2"));
    window->LayoutButtons(QStringLiteral("TfWelcome"));
    EXPECT_EQ(messages(), QStringList{QStringLiteral("There's not supposed to be an else!")});
    EXPECT_TRUE(button("sbNext")->isVisible());
    EXPECT_FALSE(button("sbOther")->isVisible());
    EXPECT_EQ(child("pBottomRight")->width(), 0);
}

TEST_F(ShellFixture, EmptyTreeEndsTheProgram)
{
    // Builds the window by hand instead of calling start(), so the tree can be emptied before
    // show(). A splash delay of 0 lets the start-up run at once; the window then reports the
    // error, closes itself and holds no current screen.
    dm = std::make_unique<TdmPellucan>();
    window = std::make_unique<TfMain>();
    window->SetSplashDelay(0);
    window->Tree() = ScreenTree();
    window->show();
    ASSERT_TRUE(waitFor([&] { return !window->isVisible(); }));
    EXPECT_EQ(messages(), QStringList{QStringLiteral(
                              "ERROR!!!!!!!!!!!!\r\n\r\nThere MUST be forms in the tree for this program to work!!!")});
    EXPECT_EQ(window->CurrentScreen(), nullptr);
}

TEST_F(ShellFixture, ShiftClickChecksForUpdatesInForcedMode)
{
    start();
    // Points the update address at an unreachable local port; only the updater window's forced
    // flag is checked, and Shift turns it on.
    settings().SetUpdateURL(QStringLiteral("https://127.0.0.1:9/none.html"));
    for (bool shift : {true, false}) {
        SCOPED_TRACE(shift);
        int forced = -1;
        // The value -1 means no modal yet, -2 a modal other than the updater, and otherwise it is
        // the forced flag as 0 or 1.
        onModal([&forced](QWidget *w) {
            auto *updater = qobject_cast<TfUpdater *>(w);
            forced = updater ? int(updater->ForceUpdate()) : -2;
            w->close();
        });
        QTest::mouseClick(button("sbUpdates"), Qt::LeftButton, shift ? Qt::ShiftModifier : Qt::NoModifier);
        ASSERT_TRUE(waitFor([&] { return forced != -1; }));
        EXPECT_EQ(forced, int(shift));
    }
    EXPECT_TRUE(window->isVisible());
}

TEST_F(ShellFixture, ClosingWritesSettingsAndChangedProfiles)
{
    start();
    // Changing the report date makes the profile one that Exit must write to its file.
    settings().CurrentProfile()->SetReportDate(QStringLiteral("12/01/2026"));
    const QString profileFile = settings().CurrentProfile()->FileName();
    button("sbExit")->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(decryptedText(profileFile).contains(QStringLiteral("ReportDate=12/01/2026")));
    // The run counter is read only after the window and data module are released and shut down;
    // after the first run it holds 1.
    window.reset();
    dm->shutdown();
    dm.reset();
    EXPECT_TRUE(decryptedText(platform.dataFolder() + QStringLiteral("pellucan.ini"))
                    .contains(QStringLiteral("NumOfRuns=1\r\n")));
}

// While work waits inside the event loop nothing in the column may pull the
// screens or the profile away from it; closing waits until the work ends.
TEST_F(ShellFixture, BusyWorkLocksTheColumnAndClosingWaitsForIt)
{
    start();
    const char *locked[] = {"sbWelcome", "sbBuildReport", "sbImportData", "LMDSpeedButton1", "cbProfiles",
                            "sbUpdates", "sbSettings"};
    // The program is busy while the BusyScope lives: the column shortcuts and the profile selector
    // are disabled, and only Exit stays enabled.
    auto busy = std::make_unique<BusyScope>();
    for (const char *name : locked)
        EXPECT_FALSE(child(name)->isEnabled()) << name;
    EXPECT_TRUE(button("sbExit")->isEnabled());

    // Exit while busy only requests a cancel; the window stays open, even after 20 ms of further
    // events.
    button("sbExit")->click();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(BusyState::instance().cancelRequested());
    QTest::qWait(20);
    EXPECT_TRUE(window->isVisible());

    // Ending the busy scope enables the column again and lets the pending close go through.
    busy.reset();
    for (const char *name : locked)
        EXPECT_TRUE(child(name)->isEnabled()) << name;
    EXPECT_TRUE(waitFor([&] { return !window->isVisible(); }));
}

// A screen reader works the window through the accessibility interface: the
// names it reads are what the buttons show, and its actions do what a click
// does.
TEST_F(ShellFixture, AccessibilityActionsReachTheScreensAndNamesFollowTheCaptions)
{
    start();
    // Fetches a button's accessible interface and flags one without an action interface, but still
    // returns it so the caller's own assertion decides.
    const auto accessible = [&](const char *name) {
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(button(name));
        EXPECT_TRUE(a && a->actionInterface()) << name;
        return a;
    };
    const QString toggle = QAccessibleActionInterface::toggleAction();
    const QString press = QAccessibleActionInterface::pressAction();

    QAccessibleInterface *buildReport = accessible("sbBuildReport");
    ASSERT_TRUE(buildReport && buildReport->actionInterface());
    EXPECT_EQ(buildReport->text(QAccessible::Name), QStringLiteral("Build Report"));
    EXPECT_TRUE(buildReport->actionInterface()->actionNames().contains(toggle));
    // The toggle action on a column shortcut switches screens as a click does and moves the check
    // from Welcome to Build Report.
    buildReport->actionInterface()->doAction(toggle);
    EXPECT_EQ(screenName(), QStringLiteral("TfGetReportInfo"));
    EXPECT_TRUE(button("sbBuildReport")->isChecked());
    EXPECT_FALSE(button("sbWelcome")->isChecked());

    accessible("sbWelcome")->actionInterface()->doAction(toggle);
    EXPECT_EQ(screenName(), QStringLiteral("TfWelcome"));
    EXPECT_TRUE(button("sbWelcome")->isChecked());

    // The first-step screen's buttons read "Build Report" and "Import
    // Invoices", and are announced so.
    window->ShowScreen(QStringLiteral("TfFirstStep"));
    // The accessible names follow the captions the first step sets, and Prev is announced as Back.
    EXPECT_EQ(accessible("sbNext")->text(QAccessible::Name), QStringLiteral("Build Report"));
    EXPECT_EQ(accessible("sbOther")->text(QAccessible::Name), QStringLiteral("Import Invoices"));
    EXPECT_EQ(accessible("sbPrev")->text(QAccessible::Name), QStringLiteral("Back"));
    // Pressing Next, which reads Build Report here, leads to the report-info screen, whose Next is
    // then announced as plain Next without the ampersand.
    accessible("sbNext")->actionInterface()->doAction(press);
    EXPECT_TRUE(waitFor([&] { return screenName() == QStringLiteral("TfGetReportInfo"); }));
    EXPECT_EQ(accessible("sbNext")->text(QAccessible::Name), QStringLiteral("Next"));
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'\n').toStdString();
}
