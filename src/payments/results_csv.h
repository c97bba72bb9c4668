#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

class MemoryTable;

// The CSV export of past transactions: a header line of every column name
// in table order, then one line per row with every column's value as
// text, each line ended by CR LF, UTF-8. Dates and times are written in
// the system's short date and long time, amounts with the currency's
// decimals and decimal separator, no symbol and no grouping.
//
// A value holding a blank, a control character, a double quote or a
// comma is written in double quotes with inner quotes doubled; other and
// empty values are written as they are.
namespace ResultsCsv {

// The export of the given table rows, in the given order.
QByteArray Write(const MemoryTable &table, const std::vector<int> &rows);

// Writes it to `path`, replacing the file atomically. Throws PelIoError
// with the system's text; the file is then as it was.
void Export(const QString &path, const MemoryTable &table, const std::vector<int> &rows);

// Appends one value with the quoting rule above.
void AppendValue(QByteArray &out, QByteArrayView value);

} // namespace ResultsCsv
