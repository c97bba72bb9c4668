/*
 * Turns report lines into text by joining them with CR LF and squeezing blanks for the summary
 * box, and writes the joined lines as UTF-8 to Report.txt through an atomic file write.
 */
#include "report/report_text.h"

#include "platform/atomic_file.h"

#include <QDir>

QString joinLinesCrLf(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines) {
        text += line;
        text += QStringLiteral("\r\n");
    }
    return text;
}

QString squeezeBlanks(QString text)
{
    const QString two(2, QLatin1Char(' '));
    // Each pass halves the runs: four blanks become two, then one.
    while (text.contains(two))
        text.replace(two, QStringLiteral(" "));
    return text;
}

QString writeReportFile(const QString &folder, const QStringList &lines)
{
    const QString path = QDir(folder).absoluteFilePath(QStringLiteral("Report.txt"));
    writeFileAtomically(path, joinLinesCrLf(lines).toUtf8());
    return path;
}
