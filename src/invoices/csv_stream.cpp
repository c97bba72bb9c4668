/*
 * Converts a MemoryTable to and from UTF-8 CSV text. write puts a quoted header of field names
 * first, then one CRLF-ended line per row. read parses the text with parseCsv, maps the header
 * names to table columns and appends one record for each later line. Text cells are always quoted
 * and other types are written bare, so an empty quoted cell reads back as an empty text while an
 * empty bare cell reads back as no value.
 */
#include "invoices/memory_table.h"
#include "invoices/record_stream.h"
#include "invoices/row_codec.h"
#include "platform/errors.h"

namespace {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kDateTimeFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");

// Doubles each quote and wraps the result, so a"b becomes "a""b".
QString quoted(const QString &text)
{
    QString out = text;
    out.replace(u'"', QStringLiteral("\"\""));
    return u'"' + out + u'"';
}

QString cellText(const FieldDef &field, const QVariant &value)
{
    // An invalid value becomes an empty bare cell, which cellValue reads back as no value.
    if (!value.isValid())
        return {};
    switch (field.type) {
    case FieldType::Text: return quoted(value.toString());
    case FieldType::Integer: return QString::number(value.toInt());
    case FieldType::Currency: return value.value<Currency>().toPlainString(4);
    case FieldType::Date: return value.toDate().toString(kDateFormat);
    case FieldType::DateTime: return value.toDateTime().toString(kDateTimeFormat);
    }
    return {};
}

struct Cell
{
    QString text;
    bool quoted = false;
};

// Splits CSV text into lines of cells; quoted cells may hold commas,
// doubled quotes and line breaks.
QList<QList<Cell>> parseCsv(const QString &text)
{
    QList<QList<Cell>> lines;
    QList<Cell> line;
    Cell cell;
    bool inQuotes = false;
    bool lineHasData = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (inQuotes) {
            if (ch == u'"') {
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    cell.text += u'"';
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                cell.text += ch;
            }
            continue;
        }
        // A quote opens a quoted cell only as the cell's first character; a quote later in a bare
        // cell is kept as text.
        if (ch == u'"' && cell.text.isEmpty() && !cell.quoted) {
            inQuotes = cell.quoted = lineHasData = true;
        } else if (ch == u',') {
            line.append(std::exchange(cell, Cell{}));
            lineHasData = true;
        } else if (ch == u'\n' || ch == u'\r') {
            if (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            // A line with no comma, quote or other character is blank and is dropped, so blank
            // lines never reach read.
            if (lineHasData || !cell.text.isEmpty()) {
                line.append(std::exchange(cell, Cell{}));
                lines.append(std::exchange(line, {}));
            }
            lineHasData = false;
        } else if (cell.quoted) {
            throw PelFormatError(QStringLiteral("Unexpected text after a quoted CSV value"));
        } else {
            cell.text += ch;
            lineHasData = true;
        }
    }
    if (inQuotes)
        throw PelFormatError(QStringLiteral("A quoted CSV value is not closed"));
    if (lineHasData || !cell.text.isEmpty()) {
        line.append(cell);
        lines.append(line);
    }
    return lines;
}

QVariant cellValue(const FieldDef &field, const Cell &cell)
{
    // Empty and unquoted means no value; a quoted empty cell stays an empty text.
    if (cell.text.isEmpty() && !cell.quoted)
        return {};
    switch (field.type) {
    case FieldType::Date: {
        const QDate d = QDate::fromString(cell.text, kDateFormat);
        // A date that does not match the format is kept as its text.
        return d.isValid() ? QVariant(d) : QVariant(cell.text);
    }
    case FieldType::DateTime: {
        const QDateTime dt = QDateTime::fromString(cell.text, kDateTimeFormat);
        return dt.isValid() ? QVariant(dt) : QVariant(cell.text);
    }
    default:
        // Integer, currency and text cells are handed on as text.
        return cell.text;
    }
}

} // namespace

QByteArray CsvStream::write(const MemoryTable &table)
{
    QString out;
    QStringList cells;
    for (const FieldDef &f : table.fields())
        cells.append(quoted(f.name));
    out += cells.join(u',') + QStringLiteral("\r\n");
    for (int row = 0; row < table.rowCount(); ++row) {
        cells.clear();
        for (int col = 0; col < table.columnCount(); ++col)
            cells.append(cellText(table.fields()[col], table.value(row, col)));
        out += cells.join(u',') + QStringLiteral("\r\n");
    }
    return out.toUtf8();
}

void CsvStream::read(MemoryTable &table, const QByteArray &csv)
{
    const QList<QList<Cell>> lines = parseCsv(QString::fromUtf8(csv));
    if (lines.isEmpty())
        return;
    QList<int> target; // table column of each CSV column, or -1
    for (const Cell &name : lines.first())
        target.append(table.fieldIndex(name.text));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<Cell> &line = lines[i];
        if (line.size() != target.size())
            throw PelFormatError(QStringLiteral("CSV line %1 has %2 values where %3 are expected")
                                     .arg(i + 1).arg(line.size()).arg(target.size()));
        MemRecord record = table.newRecord();
        for (qsizetype c = 0; c < line.size(); ++c)
            if (target[c] >= 0)
                record.setValue(target[c], cellValue(table.fields()[target[c]], line[c]));
        table.append(record);
    }
}
