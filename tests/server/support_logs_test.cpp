/*
 * Exercises the support-log features: which files are gathered for sending, deleting log files
 * from the logging page, the crash hook's message and attachments, and sending the logs by SMTP
 * with a fall-back to an external mail program. The fixture writes files with chosen modification
 * times, points the SupportMail settings at an SmtpTestServer and at a shell script that records
 * its arguments, and opens the logging page whose buttons the tests click. Mail outcomes are
 * checked from three sides: the Session the server recorded, the script's argument file, and the
 * message boxes the platform collected.
 */
#include "platform/busy_state.h"
#include "platform/crash_reporter.h"
#include "server/logging_page.h"
#include "server/support_files.h"
#include "server/support_mail.h"
#include "settings/dec_ini_file.h"
#include "settings_ui_fixture.h"
#include "smtp_test_server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimeZone>
#include <QTimer>

namespace {

struct SupportLogsTest : SettingsUiFixture
{
    QString data() const { return platform.dataFolder(); }

    // Creates missing parent folders and returns the path, so callers can keep it as an expected
    // value. The modification time is set after the content is written and closed, so the flush on
    // close cannot overwrite it; an invalid default leaves the time the write gave.
    QString write(const QString &path, const QByteArray &content, const QDateTime &modified = {})
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        if (modified.isValid()) {
            QFile g(path);
            g.open(QIODevice::ReadWrite);
            g.setFileTime(modified, QFileDevice::FileModificationTime);
        }
        return path;
    }
    // The user name and password written here are what the SMTP test later expects, decoded, in
    // the AUTH PLAIN payload.
    void useMailServer(int port, const QString &caFile, const QString &mailProgram)
    {
        TDecIniFile &ini = settings->IniFile();
        const QString s = QStringLiteral("SupportMail");
        ini.writeString(s, QStringLiteral("Server"), QStringLiteral("127.0.0.1"));
        ini.writeInteger(s, QStringLiteral("Port"), port);
        ini.writeString(s, QStringLiteral("UserName"), QStringLiteral("mailer"));
        ini.writeString(s, QStringLiteral("Password"), QStringLiteral("mail-secret"));
        ini.writeString(s, QStringLiteral("CAFile"), caFile);
        ini.writeString(s, QStringLiteral("MailProgram"), mailProgram);
    }
    // A stand-in for xdg-email that writes its arguments, one a line.
    QString fakeMailProgram(int exitCode)
    {
        // The script writes each argument on its own line to its own path plus ".args" and exits
        // with exitCode. fakeMailArgs reads that file, so an empty result means the program was
        // never started in this test.
        const QString script = platform.root() + QStringLiteral("fake-xdg-email");
        write(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\nexit " +
                          QByteArray::number(exitCode) + "\n");
        // Owner-executable so the program can be launched directly through its shebang line.
        QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return script;
    }
    QStringList fakeMailArgs()
    {
        QFile f(platform.root() + QStringLiteral("fake-xdg-email.args"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // SkipEmptyParts drops the empty piece after the final newline.
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    std::unique_ptr<TfSettings_Logging> page;
    void openPage()
    {
        // Held in the fixture so the page lives for the whole test body.
        page = std::make_unique<TfSettings_Logging>(nullptr, context());
        page->show();
    }
    // Two files to send: pellucan.ini and a traffic log of today.
    QStringList prepareFiles()
    {
        // Writing the ini to disk first lets it be gathered. The 5000-byte log gives an attachment
        // with a long base64 text, which the send test compares after removing line breaks.
        settings->IniFile().UpdateFile();
        write(data() + QStringLiteral("Logs/Pellucan_20261213.log"), QByteArray(5000, 'L'));
        return GatherSupportFiles(*settings);
    }
};

// Gives local times in one fixed year, with the minute defaulting to zero.
QDateTime at(int month, int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute));
}

} // namespace

TEST_F(SupportLogsTest, GathersSettingsRecentLogsCrashLogsAndEnabledResults)
{
    settings->IniFile().UpdateFile();
    // The kept log and the skipped one sit one minute after and one minute before the same
    // midnight, so the gatherer's age cut-off must fall between them.
    const QString recent = write(data() + QStringLiteral("Logs/Pellucan_20261128.log"), "a", at(11, 28, 0, 1));
    write(data() + QStringLiteral("Logs/Pellucan_20261127.log"), "b", at(11, 27, 23, 59));
    // An upper-case name and extension is still gathered, while other.log with the same time is
    // not, so matching goes by the name pattern rather than by the time alone.
    const QString upper = write(data() + QStringLiteral("Logs/PELLUCAN_20261213.LOG"), "c", at(12, 13, 9));
    write(data() + QStringLiteral("Logs/other.log"), "d", at(12, 13, 9));
    const QString elf = write(data() + QStringLiteral("pellucan.elf"), "e");
    const QString exeElf = write(platform.folders->exe + QStringLiteral("/pellucan.elf"), "f");
    TPelProfile *enabled = settings->ProfileAt(0);
    TPelProfile *disabled = settings->AddProfile(QStringLiteral("Off"));
    disabled->SetProfileDisabled(true);
    // Only the enabled profile's result log is expected; the disabled profile's copy must be left
    // out.
    const QString results = write(enabled->Folder() + QStringLiteral("Payscape.Log"), "g");
    write(disabled->Folder() + QStringLiteral("Payscape.Log"), "h");

    QStringList files = GatherSupportFiles(*settings);
    // The expected order is the ini, the two recent logs in either order (compared as a set), the
    // data-folder elf, the exe-folder elf, then profile results.
    ASSERT_EQ(files.size(), 6) << files.join(u'\n').toStdString();
    EXPECT_EQ(files.at(0), data() + QStringLiteral("pellucan.ini"));
    EXPECT_EQ(QSet<QString>(files.begin() + 1, files.begin() + 3), QSet<QString>({recent, upper}));
    EXPECT_EQ(files.at(3), elf);
    // Comparing as QFileInfo lets the exe-folder path match even if it is written differently from
    // the string the fixture built.
    EXPECT_EQ(QFileInfo(files.at(4)), QFileInfo(exeElf));
    EXPECT_EQ(files.at(5), results);
}

TEST_F(SupportLogsTest, DeletingLogsTakesEveryLogNamedFileAndKeepsTheFolder)
{
    const QString logs = data() + QStringLiteral("Logs/");
    // The expected outcome is that the three names containing .log in any case are removed,
    // including "x.Log.bak", while ".hidden.log" and "keep.txt" stay.
    for (const char *name : {"Pellucan_20261213.log", "B.LOG", "x.Log.bak", ".hidden.log", "keep.txt"})
        write(logs + QString::fromLatin1(name), "x");
    openPage();
    child<QPushButton>(page.get(), "bDeleteLogs")->click();
    // Without QDir::Hidden the dot file could never appear in the list, and its survival would go
    // unchecked.
    QStringList left = QDir(logs).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    EXPECT_EQ(left, QStringList({QStringLiteral(".hidden.log"), QStringLiteral("keep.txt")}));
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(SupportLogsTest, CrashHookNamesTheCompanyAndAttachesSettingsAndTodaysLog)
{
    CrashReport report;
    QStringList files;
    // Without settings the hook gives a generic message and no files.
    SupportCrashHook(nullptr, report, files);
    EXPECT_EQ(report.mailMessage, QStringLiteral("Pellucan Exception Logs"));
    EXPECT_TRUE(files.isEmpty());

    // With settings whose ini is not yet on disk, the company name is empty and nothing is
    // attached.
    SupportCrashHook(settings.get(), report, files);
    EXPECT_EQ(report.mailMessage, QStringLiteral("Pellucan Logs for company \"\"."));
    EXPECT_TRUE(files.isEmpty());

    settings->IniFile().UpdateFile();
    write(data() + QStringLiteral("Logs/Pellucan_20261212.log"), "old");
    const QString today = write(data() + QStringLiteral("Logs/Pellucan_20261213.log"), "today");
    // Of the two logs, only the later-dated one is attached, after the ini.
    SupportCrashHook(settings.get(), report, files);
    EXPECT_EQ(files, QStringList({data() + QStringLiteral("pellucan.ini"), today}));
}

TEST_F(SupportLogsTest, SendsLogsBySmtpOverStartTlsWithEveryFileAttached)
{
    // The server offers STARTTLS; the script exits 0 but must not run, because SMTP succeeds.
    SmtpTestServer server;
    useMailServer(server.port(), server.caFile(), fakeMailProgram(0));
    const QStringList files = prepareFiles();
    ASSERT_EQ(files.size(), 2);
    // A fixed time with a minus six hour offset gives the exact Date header checked below.
    platform.clock->set(QDateTime(QDate(2026, 12, 13), QTime(14, 5, 9), QTimeZone(-6 * 3600)));
    openPage();
    child<QPushButton>(page.get(), "bEmailVostrel")->click();

    EXPECT_EQ(messages(), QStringList({QStringLiteral("Logs sent")}));
    const SmtpTestServer::Session s = server.session();
    EXPECT_TRUE(fakeMailArgs().isEmpty()) << fakeMailArgs().join(u' ').toStdString();
    EXPECT_TRUE(s.complete);
    EXPECT_TRUE(s.tlsBeforeMail);
    EXPECT_TRUE(s.commands.contains(QStringLiteral("STARTTLS")));
    // The explicit length is 19: a NUL, the 6-byte user, a NUL and the 11-byte password. Without
    // it the literal would end at its first NUL.
    EXPECT_EQ(s.authPlain, QByteArray("\0mailer\0mail-secret", 19));
    EXPECT_TRUE(s.commands.contains(QStringLiteral("RCPT TO:<support@vostrel.com>")));
    EXPECT_TRUE(s.data.contains("Subject: Pellucan logs from Unknown Company\r\n"));
    // Strict receivers want both, as headers of the message itself.
    const QString headers = QString::fromLatin1(s.data.left(s.data.indexOf("\r\n\r\n") + 2));
    // Matching from the start or after a CR LF requires Date to begin a header line of its own
    // rather than appear inside another.
    EXPECT_TRUE(headers.contains(QRegularExpression(QStringLiteral("(^|\r\n)Date: Sun, 13 Dec 2026 14:05:09 -0600\r\n"))))
        << headers.toStdString();
    // The id must have 32 hex digits, a dot and a decimal number before the domain.
    EXPECT_TRUE(headers.contains(QRegularExpression(QStringLiteral(R"((^|\r\n)Message-ID: <[0-9a-f]{32}\.\d+@vostrel\.com>\r\n)"))))
        << headers.toStdString();
    EXPECT_TRUE(s.data.contains("To: pellucan <support@vostrel.com>\r\n"));
    EXPECT_TRUE(s.data.contains("Pellucan Logs for company \"Unknown Company\"."));
    EXPECT_TRUE(s.data.contains("multipart/mixed"));
    QByteArray flat = s.data;
    // Removing CR LF joins wrapped base64 lines, so each file's whole base64 text can be found in
    // one piece.
    flat.replace("\r\n", "");
    for (const QString &file : files) {
        EXPECT_TRUE(s.data.contains(QByteArray("filename=\"" + QFileInfo(file).fileName().toUtf8() + "\""))) << file.toStdString();
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(flat.contains(f.readAll().toBase64())) << file.toStdString();
    }
    EXPECT_TRUE(fakeMailArgs().isEmpty());
}

TEST(SupportMailer, DateAndMessageIdHeaders)
{
    // The cases cover UTC, a positive half-hour offset on a leap day and a negative half-hour
    // offset. The day of month has no leading zero, and the offset is four digits with its sign.
    const struct { QDateTime when; const char *header; } cases[] = {
        {QDateTime(QDate(2027, 1, 1), QTime(0, 0, 5), QTimeZone::utc()), "Fri, 1 Jan 2027 00:00:05 +0000"},
        {QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59), QTimeZone(5 * 3600 + 1800)),
         "Thu, 29 Feb 2024 23:59:59 +0530"},
        {QDateTime(QDate(2026, 12, 13), QTime(9, 7, 0), QTimeZone(-(3 * 3600 + 1800))),
         "Sun, 13 Dec 2026 09:07:00 -0330"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SupportMailer::DateHeader(c.when), QByteArray(c.header));

    const QByteArray first = SupportMailer::MessageId(QStringLiteral("Pellucan <pellucan@vostrel.com>"));
    const QByteArray second = SupportMailer::MessageId(QStringLiteral("pellucan@vostrel.com"));
    // Two calls give different ids, and both the display-name form and the bare address yield the
    // same domain inside angle brackets.
    EXPECT_NE(first, second);
    for (const QByteArray &id : {first, second}) {
        EXPECT_TRUE(id.startsWith('<')) << id.constData();
        EXPECT_TRUE(id.endsWith("@vostrel.com>")) << id.constData();
    }
}

TEST_F(SupportLogsTest, AServerWithoutTlsGetsNothingAndTheMailProgramTakesOver)
{
    // Without STARTTLS the server advertises AUTH PLAIN in the clear; the client must decline it
    // and send neither AUTH nor MAIL.
    SmtpTestServer server(false);
    useMailServer(server.port(), server.caFile(), fakeMailProgram(0));
    const QStringList files = prepareFiles();
    openPage();
    child<QPushButton>(page.get(), "bEmailVostrel")->click();

    const SmtpTestServer::Session s = server.session();
    for (const QString &command : s.commands)
        EXPECT_FALSE(command.startsWith(QStringLiteral("MAIL")) || command.startsWith(QStringLiteral("AUTH")))
            << command.toStdString();
    EXPECT_TRUE(s.data.isEmpty());
    // Handing off to the mail program shows no message box.
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'\n').toStdString();
    // The script must receive --utf8, the subject and the body first, then one --attach pair per
    // gathered file in order, and the recipient last.
    QStringList expected = {QStringLiteral("--utf8"), QStringLiteral("--subject"), QStringLiteral("Pellucan Logs"),
                            QStringLiteral("--body"),
                            QStringLiteral("Pellucan Logs for company \"Unknown Company\".")};
    for (const QString &file : files)
        expected << QStringLiteral("--attach") << file;
    expected << QStringLiteral("cases@vostrel.com");
    EXPECT_EQ(fakeMailArgs(), expected);
}

TEST_F(SupportLogsTest, WhenNeitherWayWorksTheErrorBoxListsTheFiles)
{
    int closedPort = 0;
    {
        // Constructing and destroying a server leaves a loopback port that nothing listens on.
        // With no client connected, the destructor's stop flag ends run() within one poll
        // interval.
        SmtpTestServer gone;
        closedPort = gone.port();
    }
    // An empty CA file and a missing mail program make both ways fail.
    useMailServer(closedPort, QString(), platform.root() + QStringLiteral("no-such-mail-program"));
    const QStringList files = prepareFiles();
    openPage();
    child<QPushButton>(page.get(), "bEmailVostrel")->click();
    ASSERT_EQ(platform.dialogs->messages.size(), 1);
    const MessageRequest &box = platform.dialogs->messages.at(0);
    EXPECT_EQ(box.icon, MsgIcon::Error);
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("An error occured while trying to send the logs:\r\n")));
    // The box ends by listing every gathered file, each followed by CR LF.
    EXPECT_TRUE(box.text.endsWith(QStringLiteral("\r\n\r\nPlease send these files to support@vostrel.com:\r\n") +
                                  files.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")))
        << box.text.toStdString();

    // A mail program that reports a failure ends the same way.
    useMailServer(closedPort, QString(), fakeMailProgram(3));
    // Cleared so the count below reflects only the second attempt.
    platform.dialogs->clear();
    child<QPushButton>(page.get(), "bEmailVostrel")->click();
    ASSERT_EQ(platform.dialogs->messages.size(), 1);
    // The failing program's exit code 3 appears in the reported error.
    EXPECT_TRUE(messages().at(0).contains(QStringLiteral("exit code 3")));
}

// The program ending while the logs are sent: the page's controls wait
// meanwhile, and a send that was stopped is neither reported nor handed to
// the mail program.
TEST_F(SupportLogsTest, StoppedSendOpensNoMailProgramAndSaysNothing)
{
    SmtpTestServer server;
    useMailServer(server.port(), server.caFile(), fakeMailProgram(0));
    prepareFiles();
    openPage();
    const char *const controls[] = {"cbAPILogging", "bEmailVostrel", "bDeleteLogs"};

    bool stopped = false;
    QStringList enabledWhileSending;
    QTimer poll;
    // An interval of zero fires whenever the event loop is idle, so the callback only runs if the
    // send keeps processing events while it works; otherwise stopped stays false and the check
    // below fails.
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Acts once, on the first tick that sees the busy state: it records which controls are
        // enabled and then asks the send to cancel.
        if (stopped || !BusyState::instance().isBusy())
            return;
        stopped = true;
        for (const char *name : controls)
            if (child<QWidget>(page.get(), name)->isEnabled())
                enabledWhileSending << QString::fromLatin1(name);
        BusyState::instance().requestCancel();
    });
    poll.start();
    // click() returns only after the send has ended, so the timer is stopped here.
    child<QPushButton>(page.get(), "bEmailVostrel")->click();
    poll.stop();

    EXPECT_TRUE(stopped);
    EXPECT_EQ(enabledWhileSending, QStringList());
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'\n').toStdString();
    EXPECT_TRUE(fakeMailArgs().isEmpty()) << fakeMailArgs().join(u' ').toStdString();
    // The client stopped before sending a message and QUIT, so the recorded session is not
    // complete; session() waits until the connection ends or ten seconds pass.
    EXPECT_FALSE(server.session().complete);
    // Once the send is over, every control is enabled again.
    for (const char *name : controls)
        EXPECT_TRUE(child<QWidget>(page.get(), name)->isEnabled()) << name;
}
