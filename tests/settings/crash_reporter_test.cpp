/*
 * Tests the crash reporter singleton. The fixture points its log folder at the test platform's
 * data folder and installs an attach hook that sets the report's mail message and adds one file.
 * The destructor clears both, so the process-wide reporter keeps no lambdas that capture a
 * destroyed fixture. Tests either call HandledException directly or let exceptions escape Qt event
 * handlers in a real event loop. They then read pellucan.elf from that folder and inspect the
 * dialogs the platform recorded.
 */
#include "platform/crash_reporter.h"
#include "platform/errors.h"
#include "platform/pel_application.h"
#include "test_platform.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QFile>
#include <QTimer>

namespace {

struct CrashReporterTest : ::testing::Test
{
    TestPlatform platform;
    // Members initialise in declaration order, so platform already exists when its root() is read
    // here.
    QString folder = platform.root() + QStringLiteral("data/");
    CrashReporterTest()
    {
        // The lambda captures this, so the folder is read whenever the reporter writes, not once
        // at setup.
        CrashReporter::instance().setLogFolder([this] { return folder; });
        CrashReporter::instance().setAttachHook([this](CrashReport &report, QStringList &files) {
            report.mailMessage = QStringLiteral("Pellucan Logs for company \"Acme\".");
            files << folder + QStringLiteral("pellucan.ini");
        });
    }
    ~CrashReporterTest() override
    {
        // Resetting to empty functions keeps the singleton from calling lambdas whose captured
        // this is gone once the fixture is destroyed.
        CrashReporter::instance().setLogFolder({});
        CrashReporter::instance().setAttachHook({});
    }
    QString log()
    {
        // A missing log yields an empty string, so the contains checks fail instead of the test
        // crashing.
        QFile f(folder + QStringLiteral("pellucan.elf"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

} // namespace

TEST_F(CrashReporterTest, HandledExceptionsAreAppendedWithoutABox)
{
    CrashReporter::instance().HandledException(PelError(QStringLiteral("first")));
    CrashReporter::instance().HandledException(std::runtime_error("second"));
    const QString text = log();
    // Each record is a header line, a version line and a message line, all ending in CRLF.
    EXPECT_TRUE(text.contains(QStringLiteral("2026-12-13T10:00:00 Handled exception\r\nVersion: 4.0.16.55\r\n"
                                             "Message: first\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Message: second\r\n")));
    // The hook's mail message and its added file appear in the record as the Report and Attached
    // lines.
    EXPECT_TRUE(text.contains(QStringLiteral("Report: Pellucan Logs for company \"Acme\".\r\nAttached: ") + folder +
                              QStringLiteral("pellucan.ini\r\n")));
    // Only the owner and user read and write bits may be set; group and other bits must stay
    // clear.
    EXPECT_EQ(QFile::permissions(folder + QStringLiteral("pellucan.elf")),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    // A handled exception is only logged and never opens a message box.
    EXPECT_TRUE(platform.dialogs->messages.isEmpty());
}

// pellucan.elf goes to support: a message that carries a card number or a
// password keeps neither.
TEST_F(CrashReporterTest, CardNumbersAndPasswordsInMessagesAreMasked)
{
    // Of the 16 card digits, the first two and the last four stay and the ten between become X.
    // The seven-character password value becomes exactly eight asterisks.
    CrashReporter::instance().HandledException(
        PelError(QStringLiteral("The payment gateway answered: card 4111111111111111 declined; password=gw-pass")));
    const QString text = log();
    EXPECT_TRUE(text.contains(
        QStringLiteral("Message: The payment gateway answered: card 41XXXXXXXXXX1111 declined; password=********\r\n")))
        << text.toStdString();
}

namespace {
// Throws out of event() for User events only, so the exception leaves Qt's event dispatch. Every
// other event goes to the base class.
class Throwing : public QObject
{
public:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User)
            throw PelError(QStringLiteral("Profile name is blank!"));
        return QObject::event(e);
    }
};
} // namespace

TEST_F(CrashReporterTest, AnExceptionOutOfAHandlerIsShownReportedAndTheLoopGoesOn)
{
    Throwing target;
    // The posted event is delivered only once the loop below runs.
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    bool later = false;
    // Throws out of a zero-delay timer slot. The 5 ms timer setting later must still fire, which
    // shows the loop went on after both exceptions.
    QTimer::singleShot(0, [] { throw std::runtime_error("from a timer"); });
    QTimer::singleShot(5, [&] { later = true; });
    QEventLoop loop;
    // Quitting after 200 ms bounds the test even if a timer never fires.
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(later);
    // The posted event's box comes before the timer's, in that order, and both show the
    // exception's message as their text.
    EXPECT_EQ(platform.dialogs->texts(), QStringList({QStringLiteral("Profile name is blank!"),
                                                      QStringLiteral("from a timer")}));
    EXPECT_EQ(platform.dialogs->messages.value(0).icon, MsgIcon::Error);
    EXPECT_TRUE(log().contains(QStringLiteral("Unhandled exception\r\nVersion: 4.0.16.55\r\nMessage: Profile name is blank!")));
}

int main(int argc, char **argv)
{
    // Offscreen is used only when no platform is already set, so the tests need no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application object lives for the whole run, because the event loop and the dialogs need
    // it.
    PelApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
