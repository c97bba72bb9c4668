/*
 * Runs the tool on the arguments after the program name, writes its output bytes to stdout, writes
 * any message to stderr, and returns its exit code.
 */
#include "ini_tool.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const IniToolResult result = runIniTool(QCoreApplication::arguments().mid(1));
    std::fwrite(result.out.constData(), 1, size_t(result.out.size()), stdout);
    if (!result.error.isEmpty())
        std::fprintf(stderr, "pellucan-ini: %s\n", qPrintable(result.error));
    return result.exitCode;
}
