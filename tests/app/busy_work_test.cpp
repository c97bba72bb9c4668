// The main window while the report is built against a slow SW21 simulator:
// the user clicks everything the window offers meanwhile, and nothing may
// pull the running screen away.
#include "shell_fixture.h"

#include "platform/busy_state.h"
#include "sw21_sim_process.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QPointer>

#include <functional>
#include <memory>

namespace {

// Everything of the column and the bottom bar but Exit, as the user reaches it.
const char *const kControls[] = {"sbWelcome", "sbBuildReport", "sbImportData", "LMDSpeedButton1",
                                 "sbUpdates", "sbSettings", "sbPrev", "sbNext", "sbOther"};

struct BusyShell : ShellFixture
{
    Sw21SimProcess sim{{QStringLiteral("--slow-ms"), QStringLiteral("300")}};
    // Windows that opened although they must not: closed at once, counted.
    QStringList modalsOpened;
    std::unique_ptr<QTimer> watchdog;
    std::unique_ptr<QTimer> m_whileBusy;

    void SetUp() override
    {
        watchdog = std::make_unique<QTimer>();
        watchdog->setInterval(10);
        QObject::connect(watchdog.get(), &QTimer::timeout, [this] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                modalsOpened << QString::fromLatin1(w->metaObject()->className());
                w->close();
            }
        });
        watchdog->start();
    }

    void TearDown() override
    {
        watchdog.reset();
        m_whileBusy.reset();
        ShellFixture::TearDown();
    }

    void startOnSlowServer()
    {
        prepare([](TPelAppSettings &s) { s.AddProfile(QStringLiteral("Second")); });
        start();
        TPelProfile *profile = settings().CurrentProfile();
        ASSERT_TRUE(profile);
        sim.pointProfileAt(*profile);
        profile->SetReportDate(QStringLiteral("12/01/2026"));
    }

    static bool busy() { return BusyState::instance().isBusy(); }

    // The build runs inside the event loop of whoever waits for it: the
    // user's input arrives from inside its waits, and so does `action`,
    // once, as soon as the program is busy.
    void whileBusy(std::function<void()> action)
    {
        m_whileBusy = std::make_unique<QTimer>();
        m_whileBusy->setInterval(10);
        QObject::connect(m_whileBusy.get(), &QTimer::timeout, [this, action] {
            if (!busy())
                return;
            m_whileBusy->stop();
            action();
        });
        m_whileBusy->start();
    }

    // The user's ways in: a mouse click on every control, the keyboard on
    // the profile selector, a screen reader's actions on the shortcuts.
    void clickEverything()
    {
        for (const char *name : kControls) {
            QTest::mouseClick(button(name), Qt::LeftButton);
            QTest::qWait(5);
        }
        QTest::keyClick(child("cbProfiles"), Qt::Key_Down);
        for (const char *name : {"sbWelcome", "sbImportData"}) {
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(button(name));
            ASSERT_TRUE(a && a->actionInterface());
            a->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
            a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        }
        QTest::qWait(50);
    }
};

} // namespace

TEST_F(BusyShell, ClickingEverythingWhileTheReportBuildsLeavesTheBuildAlone)
{
    startOnSlowServer();
    QTest::mouseClick(button("sbBuildReport"), Qt::LeftButton);
    ASSERT_EQ(screenName(), QStringLiteral("TfGetReportInfo"));

    bool clicked = false;
    bool busyAfterClicks = false;
    QPointer<TfBase> screen;
    TfBase *currentAfterClicks = nullptr;
    whileBusy([&] {
        screen = window->CurrentScreen();
        for (int round = 0; round < 3; ++round)
            clickEverything();
        clicked = true;
        busyAfterClicks = busy();
        currentAfterClicks = window->CurrentScreen();
    });
    QTest::mouseClick(button("sbNext"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return clicked && !busy(); }, 60000));

    EXPECT_TRUE(busyAfterClicks) << "the build ended before the clicks were done";
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->objectName(), QStringLiteral("TfBuildReport"));
    EXPECT_EQ(currentAfterClicks, screen.data());
    EXPECT_EQ(window->CurrentScreen(), screen.data());
    EXPECT_EQ(settings().CurrentProfile()->ProfileName(), QStringLiteral("New Profile"));
    EXPECT_TRUE(screen->findChild<QWidget *>(QStringLiteral("rlDone"))->isVisible());
    // The build ran to its end: one box, the summary.
    ASSERT_EQ(messages().size(), 1) << messages().join(u'\n').toStdString();
    EXPECT_TRUE(messages().first().startsWith(QStringLiteral("Process Date Cumulative Total:")));
    EXPECT_EQ(modalsOpened, QStringList());
    for (const char *name : kControls)
        EXPECT_TRUE(button(name)->isEnabled()) << name;
    EXPECT_TRUE(child("cbProfiles")->isEnabled());
}

// Exit while the report builds: the window stays until the build has
// stopped, then closes; the stopped build is reported, never summed up.
TEST_F(BusyShell, ExitWhileTheReportBuildsClosesOnceTheBuildHasStopped)
{
    startOnSlowServer();
    QTest::mouseClick(button("sbBuildReport"), Qt::LeftButton);
    bool visibleAfterExit = false;
    bool cancelRequested = false;
    whileBusy([&] {
        QTest::mouseClick(button("sbExit"), Qt::LeftButton);
        visibleAfterExit = window->isVisible();
        cancelRequested = BusyState::instance().cancelRequested();
    });
    QTest::mouseClick(button("sbNext"), Qt::LeftButton);

    ASSERT_TRUE(waitFor([&] { return !window->isVisible(); }, 60000));
    EXPECT_TRUE(visibleAfterExit);
    EXPECT_TRUE(cancelRequested);
    EXPECT_FALSE(busy());
    EXPECT_EQ(messages(), QStringList{QStringLiteral("The request was cancelled.")});
    EXPECT_EQ(modalsOpened, QStringList());
}
