#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

class MemoryTable;

// The binary record stream of a table: its column definitions, index
// definitions and every row (a filter does not hide rows from it). The
// layout is documented in record_stream.cpp.
namespace RecordStream {

QByteArray write(const MemoryTable &table);

// Replaces the table's definitions and rows with those of the stream.
// Throws PelFormatError naming `fileName` when the stream is not one of
// ours, is cut short, damaged or from a newer version; the table is then
// left as it was or empty, never half loaded.
void read(MemoryTable &table, QByteArrayView stream, const QString &fileName);

// CRC-32 (the polynomial of zip and PNG) of `data`.
quint32 crc32(QByteArrayView data);

} // namespace RecordStream

// The binary format of a table file: the record stream passed through a
// save hook (on writing) and a load hook (on reading), which encrypt and
// decrypt it.
class BinaryTableFormat
{
public:
    using Hook = std::function<QByteArray(const QByteArray &)>;
    BinaryTableFormat(Hook onCompress, Hook onDeCompress)
        : m_onCompress(std::move(onCompress)), m_onDeCompress(std::move(onDeCompress)) {}

    QByteArray save(const MemoryTable &table) const;
    void load(MemoryTable &table, const QByteArray &fileData, const QString &fileName) const;

private:
    Hook m_onCompress;
    Hook m_onDeCompress;
};

// Rows as CSV with a header line of column names and no definitions, to
// carry rows across a change of columns. Values: texts quoted, numbers and
// amounts plain, dates ISO 8601; an empty field is no value.
namespace CsvStream {

QByteArray write(const MemoryTable &table);
// Appends the rows to the table; columns are matched by name (any letter
// case), columns missing on either side are left empty or skipped.
// Throws PelFormatError on text that is not such CSV.
void read(MemoryTable &table, const QByteArray &csv);

} // namespace CsvStream
