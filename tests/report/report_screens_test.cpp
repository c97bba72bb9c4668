// The report path on real screens against the SW21 simulator: date,
// build with progress, summary box, view and print.
#include "app/base_screen.h"
#include "app/data_module.h"
#include "platform/atomic_file.h"
#include "platform/busy_state.h"
#include "report/build_report_screen.h"
#include "report/report_date_screen.h"
#include "report/report_finished_screen.h"
#include "report/report_text.h"
#include "settings/app_settings.h"
#include "settings/profile.h"
#include "sw21_sim_process.h"
#include "test_platform.h"

#include <gtest/gtest.h>

#include <QDateEdit>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>
#include <stdexcept>

namespace {

// Path of a file in the report test data folder.
QString dataFile(const char *name)
{
    return QStringLiteral(REPORT_DATA_DIR "/") + QString::fromLatin1(name);
}

// Reads an expected report as one element per line; the empty element after the final newline is
// dropped.
QStringList expectedLines(const char *name)
{
    QFile file(dataFile(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Handles events for ms milliseconds, at most 10 ms at a time with short sleeps, so timers, slots
// and the simulator's replies run during the wait.
void wait(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

// Sends a Return press and release straight to the widget and returns once both are handled.
void pressEnter(QWidget *widget)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

// A screen host with nothing to do when button fonts are restored.
class NoHost final : public ScreenHost
{
public:
    void RestoreButtonFonts() override {}
};

// The data module, one profile pointed at a simulator, and the three
// buttons the main window would lend the screens.
class ReportScreens : public ::testing::Test
{
protected:
    // Starts the simulator on the small data file with any extra arguments, then creates the data
    // module and a current profile. The profile must exist before pointProfileAt is given it, and
    // it gets a fixed report date.
    void start(const QStringList &simArguments = {})
    {
        sim = std::make_unique<Sw21SimProcess>(simArguments, dataFile("sim_small.json"));
        dm = std::make_unique<TdmPellucan>();
        profile = dm->Settings().AddProfile(QStringLiteral("Simulated"));
        dm->Settings().SetCurrentProfile(profile);
        sim->pointProfileAt(*profile);
        profile->SetReportDate(QStringLiteral("12/01/2026"));
    }

    template <class Screen>
    std::unique_ptr<Screen> make()
    {
        auto screen = std::make_unique<Screen>();
        // Lends the screen the host and three buttons; the tests read the buttons' enabled state
        // to see what the screen allows.
        screen->Attach(&host, &back, &next, &other);
        screen->resize(520, 360);
        return screen;
    }

    // Shows the build screen and waits until its build has ended.
    void build(TfBuildReport &screen)
    {
        // Showing the screen starts the build; pPrint becomes visible once the build has ended,
        // checked every 20 ms for up to 60 s.
        screen.show();
        const QDeadlineTimer deadline(60000);
        while (!screen.findChild<QWidget *>(QStringLiteral("pPrint"))->isVisible() && !deadline.hasExpired())
            wait(20);
        ASSERT_FALSE(deadline.hasExpired()) << "the report was not built";
    }

    QProgressBar *progress(TfBuildReport &screen)
    {
        return screen.findChild<QProgressBar *>(QStringLiteral("pbBuildReport"));
    }

    TestPlatform platform;
    std::unique_ptr<Sw21SimProcess> sim;
    std::unique_ptr<TdmPellucan> dm;
    TPelProfile *profile = nullptr;
    NoHost host;
    QPushButton back, next, other;
};

TEST_F(ReportScreens, DateScreenShowsTodayForAnEmptyDateAndEnterActsAsNext)
{
    start();
    // With no report date the screen shows today, which the test platform fixes so the expected
    // value holds.
    profile->SetReportDate(QString());
    auto screen = make<TfGetReportInfo>();
    int nextClicks = 0;
    QObject::connect(&next, &QPushButton::clicked, [&] {
        ++nextClicks;
        screen->DoNext();
    });
    screen->show();
    auto *field = screen->findChild<QDateEdit *>(QStringLiteral("edStartDate"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->date(), QDate(2026, 12, 13));
    EXPECT_EQ(field->text(), QStringLiteral("12/13/2026"));
    // The label's buddy is the field, so the label's shortcut focuses it.
    EXPECT_EQ(screen->findChild<QLabel *>(QStringLiteral("Label1"))->buddy(), field);

    // Return in the field acts as one click on next, which stores the shown date in the profile as
    // month/day/year.
    pressEnter(field);
    EXPECT_EQ(nextClicks, 1);
    EXPECT_EQ(profile->ReportDate(), QStringLiteral("12/13/2026"));
}

TEST_F(ReportScreens, DateScreenCentresLabelAndField)
{
    start();
    auto screen = make<TfGetReportInfo>();
    screen->show();
    screen->resize(600, 400);
    // Lets the resize be handled before positions are read.
    wait(10);
    auto *label = screen->findChild<QLabel *>(QStringLiteral("Label1"));
    auto *field = screen->findChild<QDateEdit *>(QStringLiteral("edStartDate"));
    // Label and field sit side by side with a 4-pixel gap, the pair centred across and the field
    // centred down: label x = 300 - (field width + label width + 4) / 2.
    EXPECT_EQ(label->x(), 600 / 2 - (field->width() + label->width() + 4) / 2);
    EXPECT_EQ(field->x(), label->x() + label->width() + 4);
    EXPECT_EQ(field->y(), 400 / 2 - field->height() / 2);
}

TEST_F(ReportScreens, BuildsTheWholeReportWithProgressAndSummary)
{
    start();
    auto screen = make<TfBuildReport>();
    build(*screen);

    // The whole report matches the expected file, progress is at its maximum of 13, and navigation
    // is enabled again.
    EXPECT_EQ(screen->PrintLines(), expectedLines("sim_report_12012026.txt"));
    EXPECT_EQ(progress(*screen)->value(), 13);
    EXPECT_EQ(progress(*screen)->maximum(), 13);
    EXPECT_TRUE(back.isEnabled());
    EXPECT_TRUE(next.isEnabled());
    EXPECT_TRUE(screen->findChild<QWidget *>(QStringLiteral("rlDone"))->isVisible());

    // One box: the six summary lines with single blanks.
    ASSERT_EQ(platform.dialogs->messages.size(), 1);
    const MessageRequest &box = platform.dialogs->messages.first();
    EXPECT_EQ(box.icon, MsgIcon::Information);
    const QStringList expected = expectedLines("sim_report_12012026.txt").mid(2, 6);
    // One information box shows the six summary lines, each ended by CR LF, with every run of
    // blanks squeezed to one.
    EXPECT_EQ(box.text, squeezeBlanks(joinLinesCrLf(expected)));
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("Process Date Cumulative Total: $1,432.90 for 4 agreements\r\n")));
}

TEST_F(ReportScreens, BackThenNextWithAnotherDateBuildsAgain)
{
    start();
    auto dateScreen = make<TfGetReportInfo>();
    auto buildScreen = make<TfBuildReport>();
    build(*buildScreen);
    const QStringList first = buildScreen->PrintLines();

    // A later show without a fresh visit keeps the report.
    buildScreen->hide();
    buildScreen->show();
    wait(400);
    EXPECT_EQ(platform.dialogs->messages.size(), 1);

    // Going back and choosing another date makes the next show build again.
    ASSERT_TRUE(buildScreen->DoBack());
    buildScreen->hide();
    dateScreen->show();
    dateScreen->findChild<QDateEdit *>(QStringLiteral("edStartDate"))->setDate(QDate(2027, 1, 1));
    ASSERT_TRUE(dateScreen->DoNext());
    EXPECT_EQ(profile->ReportDate(), QStringLiteral("01/01/2027"));
    dateScreen->hide();
    build(*buildScreen);

    EXPECT_NE(buildScreen->PrintLines(), first);
    EXPECT_TRUE(buildScreen->PrintLines().first().contains(QStringLiteral("01/01/2027 to 01/01/2027")));
    EXPECT_TRUE(buildScreen->PrintLines().contains(
        QStringLiteral("Equals: Previous Month's Total:                $123.45 (12/01/2026)")));
    // The last query of the second build asks for the new dates.
    const QList<QByteArray> bodies = sim->requestBodies();
    ASSERT_FALSE(bodies.isEmpty());
    EXPECT_TRUE(bodies.last().contains("<NextBilling>2027-01-01</NextBilling><LastBilling>2026-12-01</LastBilling>"))
        << bodies.last().toStdString();
}

TEST_F(ReportScreens, RefusedQueryInTheMiddleKeepsTheLinesBeforeIt)
{
    // The simulator refuses the new-agreements query.
    start({QStringLiteral("--refuse-query"), QStringLiteral("swAgrNewQuery")});
    auto screen = make<TfBuildReport>();
    build(*screen);

    // An error box with the server's text, then the summary box.
    ASSERT_EQ(platform.dialogs->messages.size(), 2);
    EXPECT_EQ(platform.dialogs->messages[0].icon, MsgIcon::Error);
    EXPECT_TRUE(platform.dialogs->messages[0].text.startsWith(QStringLiteral("Successware21 API says:\r\n")));
    // Title, empty line and the three summary lines before the refusal.
    EXPECT_EQ(screen->PrintLines(), expectedLines("sim_report_12012026.txt").mid(0, 5));
    // Progress stops at 4; the summary box has three CR LF pairs, one per summary line kept.
    EXPECT_EQ(progress(*screen)->value(), 4);
    EXPECT_EQ(platform.dialogs->messages[1].text.count(QStringLiteral("\r\n")), 3);
    EXPECT_TRUE(back.isEnabled());
    EXPECT_TRUE(screen->findChild<QWidget *>(QStringLiteral("rlDone"))->isVisible());
}

TEST_F(ReportScreens, RefusedAgentGivesTheTitleOnlyAndAnEmptySummary)
{
    // The simulator refuses the agent: an error, then an empty summary box, and no lines after the
    // first two.
    start({QStringLiteral("--refuse-agent")});
    auto screen = make<TfBuildReport>();
    build(*screen);

    ASSERT_EQ(platform.dialogs->messages.size(), 2);
    EXPECT_EQ(platform.dialogs->messages[0].icon, MsgIcon::Error);
    EXPECT_EQ(platform.dialogs->messages[1].icon, MsgIcon::Information);
    EXPECT_EQ(platform.dialogs->messages[1].text, QString());
    ASSERT_EQ(screen->PrintLines().size(), 2);
    EXPECT_TRUE(screen->PrintLines()[0].contains(QStringLiteral("Agreement Reconcilation Summary")));
}

// Whatever ends the build early (the program stopping the wait, an error
// of any kind), the screen ends built: navigation back, the message shown,
// the lines built up to it offered.
TEST_F(ReportScreens, AnyFailureOfTheBuildEndsBuiltWithItsMessage)
{
    struct Case
    {
        const char *name;
        std::function<void()> fail; // runs on the third step of the build
        QString message;
        bool summary;
    };
    const Case cases[] = {
        {"cancelled", [] { BusyState::instance().requestCancel(); }, QStringLiteral("The request was cancelled."),
         false},
        {"library error", [] { throw std::length_error("vector too long"); }, QStringLiteral("vector too long"), true},
        {"unknown", [] { throw 42; },
         QStringLiteral("The report could not be built: an unknown error occurred."), true},
    };
    start();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no recorded boxes and a new screen, against the same simulator.
        platform.dialogs->clear();
        auto screen = make<TfBuildReport>();
        // The failure runs inside the build, when the progress bar reaches 3.
        QObject::connect(progress(*screen), &QProgressBar::valueChanged, [&](int value) {
            if (value == 3)
                c.fail();
        });
        build(*screen);

        ASSERT_GE(platform.dialogs->messages.size(), 1);
        EXPECT_EQ(platform.dialogs->messages[0].icon, MsgIcon::Error);
        EXPECT_EQ(platform.dialogs->messages[0].text, c.message);
        // A cancelled build shows only its message; the other failures also show the summary box.
        EXPECT_EQ(platform.dialogs->messages.size(), c.summary ? 2 : 1);
        EXPECT_TRUE(back.isEnabled());
        EXPECT_TRUE(next.isEnabled());
        // After any failure the busy state and the override cursor are cleared, and the lines
        // built before it remain, title first.
        EXPECT_FALSE(BusyState::instance().isBusy());
        EXPECT_TRUE(screen->findChild<QWidget *>(QStringLiteral("rlDone"))->isVisible());
        ASSERT_GE(screen->PrintLines().size(), 2);
        EXPECT_TRUE(screen->PrintLines()[0].contains(QStringLiteral("Agreement Reconcilation Summary")));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

TEST_F(ReportScreens, ViewWritesReportTxtAndOpensTheEditor)
{
    start();
    auto screen = make<TfBuildReport>();
    build(*screen);
    const QString path = dm->Settings().DataFolder() + QStringLiteral("Report.txt");
    // An older Report.txt sits in the data folder, to be replaced.
    writeFileAtomically(path, "an older report");

    screen->findChild<QPushButton *>(QStringLiteral("bView"))->click();

    // View writes the report as UTF-8 lines each ended by CR LF and launches one program given the
    // file's path.
    EXPECT_EQ(readWholeFile(path), joinLinesCrLf(expectedLines("sim_report_12012026.txt")).toUtf8());
    ASSERT_EQ(platform.launcher->started.size(), 1);
    EXPECT_TRUE(platform.launcher->started.first().arguments.contains(path));
}

TEST_F(ReportScreens, PrintsTheReportIntoAPdfAndCancelPrintsNothing)
{
    start();
    auto screen = make<TfBuildReport>();
    build(*screen);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));

    // No printer answer is queued, so the dialog counts as cancelled and no file is written.
    screen->findChild<QPushButton *>(QStringLiteral("bPrint"))->click(); // no answer: cancelled
    EXPECT_FALSE(QFile::exists(pdf));

    // The next dialog answers by pointing the printer at the PDF file on Letter paper.
    platform.dialogs->printerAnswers.append([&](QPrinter &printer) {
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::Letter)); // a United States office
    });
    // The job pauses with events: meanwhile the program is busy and the
    // screen's buttons wait.
    bool busyWhilePrinting = false;
    bool printEnabledWhilePrinting = true;
    // Fires while the job runs, since printing handles events, and records the busy state and the
    // print button.
    QTimer::singleShot(100, [&] {
        busyWhilePrinting = BusyState::instance().isBusy();
        printEnabledWhilePrinting = screen->findChild<QPushButton *>(QStringLiteral("bPrint"))->isEnabled();
    });
    screen->findChild<QPushButton *>(QStringLiteral("bPrint"))->click();
    EXPECT_TRUE(busyWhilePrinting);
    EXPECT_FALSE(printEnabledWhilePrinting);
    // After the job the print button is enabled again, both dialogs were opened, and the printing
    // panel is hidden.
    EXPECT_TRUE(screen->findChild<QPushButton *>(QStringLiteral("bPrint"))->isEnabled());
    EXPECT_EQ(platform.dialogs->printCaptions.size(), 2);
    EXPECT_FALSE(screen->findChild<QWidget *>(QStringLiteral("pPrinting"))->isVisible());

    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(30000));
    EXPECT_TRUE(info.readAllStandardOutput().contains("612 x 792 pts (letter)"));

    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    // pdftotext keeps the words and their order, not every blank.
    const QString printed = squeezeBlanks(QString::fromUtf8(text.readAllStandardOutput()));
    // Each expected line, blank-squeezed and trimmed, appears in the printed text.
    for (const QString &line : expectedLines("sim_report_12012026.txt"))
        EXPECT_TRUE(printed.contains(squeezeBlanks(line).trimmed())) << line.toStdString();
}

TEST_F(ReportScreens, FinishedScreenEndsThePath)
{
    start();
    auto screen = make<TfReportFinished>();
    screen->show();
    // The last screen disables both back and next and points the user to importing invoices.
    EXPECT_FALSE(back.isEnabled());
    EXPECT_FALSE(next.isEnabled());
    EXPECT_TRUE(screen->findChild<QLabel *>()->text().contains(QStringLiteral("Import Invoices")));
}

} // namespace
