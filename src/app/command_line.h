#pragma once

#include <QString>
#include <QStringList>

// What pellucan's command line asks for. It is read before the application
// object exists, so that --help and --version work without a display.
struct CommandLine
{
    // False: print `out` and `error` and end with `exitCode`.
    bool run = true;
    int exitCode = 0;
    QString out;
    QString error;
    // The data folder given with --data-folder, absolute; empty: the usual
    // choice (see TPelAppSettings::DataFolder).
    QString dataFolder;
};

// args as the process got them, the program's path first. Qt's own window
// options (-platform, -display, -style, ...) are accepted and left for the
// application object to take.
CommandLine parseCommandLine(const QStringList &args, const QString &version);
