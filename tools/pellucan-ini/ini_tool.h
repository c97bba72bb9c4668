#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>

// The commands of pellucan-ini, apart from argument parsing so that tests
// can call them. Each returns the process exit code and writes its output
// and messages to the given streams.
struct IniToolResult
{
    int exitCode = 0;
    QByteArray out;
    QString error;
};

IniToolResult runIniTool(const QStringList &args);
