/*
 * Parses pellucan's command line into a CommandLine value without needing a display. Help and
 * version produce text and stop the run, and usage errors stop it with exit code 2. A given
 * --data-folder is made absolute. Qt's own window options are registered but hidden, so the parser
 * accepts them and leaves them for the application object.
 */
#include "app/command_line.h"

#include <QCommandLineParser>
#include <QDir>

namespace {

// Options that QGuiApplication and QApplication read themselves.
const char *const kQtValueOptions[] = {"platform", "platformpluginpath", "platformtheme", "plugin", "display",
                                       "name", "qwindowgeometry", "geometry", "qwindowtitle", "title",
                                       "qwindowicon", "icon", "style", "stylesheet", "session", "qmljsdebugger"};
// These take no value, unlike kQtValueOptions, whose following word is consumed as the option's
// value.
const char *const kQtFlagOptions[] = {"reverse", "nograb", "dograb", "sync", "widgetcount"};

CommandLine usageError(const QString &message)
{
    CommandLine c;
    c.run = false;
    // Exit code 2 marks a usage error; help and version leave exitCode at 0.
    c.exitCode = 2;
    c.error = QStringLiteral("pellucan: %1\nTry 'pellucan --help' for more information.\n").arg(message);
    return c;
}

} // namespace

CommandLine parseCommandLine(const QStringList &args, const QString &version)
{
    QCommandLineParser parser;
    // "-platform xcb" is one option, as Qt's own options are written.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Pellucan builds the service agreement reconciliation report from the SW21 server,\n"
                       "imports invoices and charges them through the payment gateway."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption showVersion({QStringLiteral("v"), QStringLiteral("version")},
                                         QStringLiteral("Show the version and exit."));
    const QCommandLineOption dataFolder(
        QStringLiteral("data-folder"),
        QStringLiteral("Keep settings, profiles, tables and logs in <folder> instead of the usual data folder "
                       "(created if missing)."),
        QStringLiteral("folder"));
    parser.addOption(help);
    parser.addOption(showVersion);
    parser.addOption(dataFolder);
    // Without these registrations, -platform xcb would fail as an unknown option; as value
    // options, xcb is taken as their value and never becomes a positional argument.
    for (const char *name : kQtValueOptions) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char *name : kQtFlagOptions) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    // parse, unlike process, reports a failure to the caller instead of printing and exiting
    // itself.
    if (!parser.parse(args))
        return usageError(parser.errorText());

    CommandLine c;
    // Help is checked before version, and both before positional and data-folder errors, so -h
    // with a stray argument still shows help.
    if (parser.isSet(help)) {
        c.run = false;
        // The parser names the program by its full path; users call it pellucan.
        QString text = parser.helpText();
        // Only the first line of Qt's text, which names the program by its path, is replaced; the
        // option list after it is kept.
        text = QStringLiteral("Usage: pellucan [options]") + text.mid(text.indexOf(u'\n'));
        c.out = text;
        return c;
    }
    if (parser.isSet(showVersion)) {
        c.run = false;
        c.out = QStringLiteral("Pellucan %1\n").arg(version);
        return c;
    }
    if (!parser.positionalArguments().isEmpty())
        return usageError(QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first()));
    if (parser.isSet(dataFolder)) {
        const QString folder = parser.value(dataFolder);
        // A value of only spaces counts as no folder at all.
        if (folder.trimmed().isEmpty())
            return usageError(QStringLiteral("--data-folder needs a folder."));
        // A relative folder is resolved against the current directory and cleaned, so data/../logs
        // becomes <current>/logs.
        c.dataFolder = QDir::cleanPath(QDir::current().absoluteFilePath(folder));
    }
    return c;
}
