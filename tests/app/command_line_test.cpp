/*
 * Tests parseCommandLine on argument lists. Each list gets a program path prepended and a fixed
 * version string. The returned CommandLine is read for whether the program goes on (run), its exit
 * code, the text for standard output and for the error stream, and the data folder. Help and
 * version end the run with code 0. Mistakes end it with code 2 and a two-line message. Window
 * options the parser does not own are passed over without error.
 */
#include "app/command_line.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// Supplies the program path that argv[0] would carry, so each test lists only the user's
// arguments; the version string given here is what --version echoes back.
CommandLine parse(QStringList args)
{
    args.prepend(QStringLiteral("/usr/bin/pellucan"));
    return parseCommandLine(args, QStringLiteral("4.0.1.1"));
}

TEST(CommandLine, HelpAndVersionPrintAndEnd)
{
    // The long and short spellings must give identical results.
    for (const char *arg : {"--version", "-v"}) {
        const CommandLine c = parse({QString::fromLatin1(arg)});
        EXPECT_FALSE(c.run) << arg;
        EXPECT_EQ(c.exitCode, 0) << arg;
        EXPECT_EQ(c.out, QStringLiteral("Pellucan 4.0.1.1\n")) << arg;
        EXPECT_TRUE(c.error.isEmpty()) << arg;
    }
    for (const char *arg : {"--help", "-h"}) {
        // A valid --data-folder after --help does not stop the help from ending the run.
        const CommandLine c = parse({QString::fromLatin1(arg), QStringLiteral("--data-folder"), QStringLiteral("x")});
        EXPECT_FALSE(c.run) << arg;
        EXPECT_EQ(c.exitCode, 0) << arg;
        EXPECT_TRUE(c.out.startsWith(QStringLiteral("Usage: pellucan [options]\n"))) << c.out.toStdString();
        for (const char *shown : {"--data-folder <folder>", "--version", "--help"})
            EXPECT_TRUE(c.out.contains(QString::fromLatin1(shown))) << shown;
        EXPECT_FALSE(c.out.contains(QStringLiteral("platform"))) << "Qt's own options stay out of the help";
    }
}

TEST(CommandLine, DataFolderIsMadeAbsolute)
{
    // The '..' is resolved and the trailing slash dropped, so /srv/pellucan/../data/ becomes
    // /srv/data.
    CommandLine c = parse({QStringLiteral("--data-folder"), QStringLiteral("/srv/pellucan/../data/")});
    EXPECT_TRUE(c.run);
    EXPECT_EQ(c.dataFolder, QStringLiteral("/srv/data"));
    // The '=' form works too, and a relative path is resolved against the current working
    // directory.
    c = parse({QStringLiteral("--data-folder=rel/dir")});
    EXPECT_EQ(c.dataFolder, QDir::current().absoluteFilePath(QStringLiteral("rel/dir")));
    // With no option the folder stays empty and the run still goes on.
    c = parse({});
    EXPECT_TRUE(c.run);
    EXPECT_TRUE(c.dataFolder.isEmpty());
}

TEST(CommandLine, QtWindowOptionsAreLeftForTheApplication)
{
    // -platform with its value, -reverse and --style=Fusion must neither fail nor swallow the next
    // option, and the single-dash -data-folder is accepted like the double-dash form.
    const CommandLine c = parse({QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("-reverse"),
                                 QStringLiteral("--style=Fusion"), QStringLiteral("-data-folder"),
                                 QStringLiteral("/tmp/d")});
    EXPECT_TRUE(c.run) << c.error.toStdString();
    EXPECT_EQ(c.dataFolder, QStringLiteral("/tmp/d"));
}

TEST(CommandLine, MistakesExitWithCodeTwoAndSayWhy)
{
    struct Case
    {
        QStringList args;
        QString says;
    };
    const Case cases[] = {
        {{QStringLiteral("--bogus")}, QStringLiteral("Unknown option 'bogus'.")},
        {{QStringLiteral("-x")}, QStringLiteral("Unknown option 'x'.")},
        {{QStringLiteral("--data-folder")}, QStringLiteral("Missing value after '--data-folder'.")},
        {{QStringLiteral("--data-folder=")}, QStringLiteral("--data-folder needs a folder.")},
        {{QStringLiteral("report.txt")}, QStringLiteral("Unexpected argument 'report.txt'.")},
    };
    for (const Case &c : cases) {
        const CommandLine r = parse(c.args);
        EXPECT_FALSE(r.run) << c.args.join(u' ').toStdString();
        EXPECT_EQ(r.exitCode, 2) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        // Every mistake gets the same program prefix and closing hint around its own reason, and
        // leaves standard output empty.
        EXPECT_EQ(r.error, QStringLiteral("pellucan: ") + c.says
                               + QStringLiteral("\nTry 'pellucan --help' for more information.\n"));
    }
}

} // namespace
