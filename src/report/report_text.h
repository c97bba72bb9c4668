#pragma once

#include <QString>
#include <QStringList>

// Each line followed by CR LF, as a text file of lines is written.
QString joinLinesCrLf(const QStringList &lines);

// Removes one blank from every run of two blanks until no two blanks stand
// side by side: the summary box shows single blanks only.
QString squeezeBlanks(QString text);

// Writes the report lines to "Report.txt" in `folder`, replacing the file
// from an earlier view, and returns its full path. Throws PelIoError.
QString writeReportFile(const QString &folder, const QStringList &lines);
