#pragma once

#include "invoices/table_defs.h"
#include "platform/currency.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QVariant>

// The encoded form of one row, used in memory and in the record stream:
//
//   null map   ceil(columns / 8) bytes; bit (i % 8) of byte i / 8 set means
//              column i holds no value and takes no bytes below
//   values     for each column with a value, in column order:
//                Integer   4 bytes, signed, little-endian
//                Currency  8 bytes, signed count of ten-thousandths, LE
//                Date      4 bytes, signed Julian day number, LE
//                DateTime  8 bytes, signed: Julian day * 86400000 +
//                          milliseconds since local midnight, LE
//                Text      byte length as unsigned LEB128, then UTF-8
//
// One compact byte block per row keeps a loaded table close to its file
// size and makes saving a matter of copying blocks.
namespace RowCodec {

// Whether `row` is exactly one well-formed row for `fields`: every value
// lies inside the block, the block holds nothing more, and dates fall in
// the years 1 to 9999 (which normalized() holds every value to as well).
bool isValid(const FieldDefs &fields, QByteArrayView row);

// The bytes of column `col` (Text: the UTF-8 bytes only), or a null view
// when the column holds no value. `row` must be valid for `fields`.
QByteArrayView fieldBytes(const FieldDefs &fields, QByteArrayView row, int col);

// The bytes of every column in one pass, as fieldBytes() gives them;
// `out` holds one view per column.
void splitFields(const FieldDefs &fields, QByteArrayView row, QByteArrayView *out);

// The value of one column as a QVariant (QString, int, Currency, QDate,
// QDateTime), or an invalid QVariant for no value.
QVariant decode(const FieldDef &field, QByteArrayView bytes);

// Encodes a whole row. Values are converted to the column types (texts
// are cut to their column size); throws PelConvertError naming the column
// when a value does not convert.
QByteArray encode(const FieldDefs &fields, const QVariantList &values);

// Converts one value to the form a column stores. No value (an invalid
// QVariant) comes back for an invalid QVariant, an empty text and a null
// date.
QVariant normalized(const FieldDef &field, const QVariant &value);

// A text cut to `size` characters (never inside a surrogate pair).
QString cutText(const QString &text, int size);

qint64 dateTimeKey(const QDateTime &value);
QDateTime dateTimeFromKey(qint64 key);

} // namespace RowCodec
