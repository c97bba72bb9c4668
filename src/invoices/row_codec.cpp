/*
 * Encodes rows into the compact byte block described in row_codec.h and reads single columns back
 * out of such blocks. encode() passes each value through normalized() and writes it after a null
 * map. isValid() walks a block once to prove every length fits. fieldBytes(), splitFields() and
 * decode() do no bounds checks and rely on that proof. Dates are held as Julian days and
 * date-times as millisecond keys built on the Julian day, both limited to the years 1 to 9999.
 */
#include "invoices/row_codec.h"

#include "platform/errors.h"

#include <cstring>

// A linear scan; if two column names differ only in letter case, the first one wins.
int findField(const FieldDefs &fields, const QString &name)
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

namespace RowCodec {
namespace {

constexpr qint64 kMsPerDay = 86400000;

// The days a date or a date and time may fall on: the years 1 to 9999, the
// ones every date text reads and writes and a date and time can hold in any
// time zone. A stored value outside them is damage.
constexpr qint64 kFirstDay = 1721426; // 0001-01-01
constexpr qint64 kLastDay = 5373484;  // 9999-12-31

bool dayInRange(qint64 julianDay)
{
    return julianDay >= kFirstDay && julianDay <= kLastDay;
}

// Floor division by the day length: key -1 gives day -1, where plain division would give 0.
qint64 dayOfKey(qint64 key)
{
    return key / kMsPerDay - (key % kMsPerDay < 0 ? 1 : 0);
}

// 0 marks a column of variable width (text).
int fixedWidth(FieldType type)
{
    switch (type) {
    case FieldType::Integer:
    case FieldType::Date:
        return 4;
    case FieldType::Currency:
    case FieldType::DateTime:
        return 8;
    case FieldType::Text:
        break;
    }
    return 0;
}

// Column 10 is bit 2 of byte 1.
bool isNull(const char *map, int col)
{
    return (quint8(map[col / 8]) >> (col % 8)) & 1;
}

// Reads an unsigned LEB128 length; false when it runs past `end` or is
// longer than a row can be.
bool readLength(const char *&p, const char *end, quint32 &out)
{
    quint32 value = 0;
    // At most five bytes are taken (shifts 0 to 28). A fifth byte with its high bit set is
    // refused. The bytes AC 02 give 0x2C + 2 × 128 = 300.
    for (int shift = 0; shift < 32; shift += 7) {
        if (p >= end)
            return false;
        const quint8 byte = quint8(*p++);
        value |= quint32(byte & 0x7f) << shift;
        if (!(byte & 0x80)) {
            out = value;
            return true;
        }
    }
    return false;
}

void appendLength(QByteArray &out, quint32 value)
{
    // Seven bits per byte, low bits first, with the high bit set on every byte but the last: 300
    // becomes AC 02, and 0 still writes one zero byte.
    do {
        quint8 byte = value & 0x7f;
        value >>= 7;
        if (value)
            byte |= 0x80;
        out.append(char(byte));
    } while (value);
}

template <typename T>
T readLE(const char *p)
{
    using U = std::make_unsigned_t<T>;
    // The bits are assembled in the unsigned type and converted only at the end, so FF FF FF FF
    // read as qint32 gives -1.
    U value = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        value |= U(quint8(p[i])) << (8 * i);
    return T(value);
}

template <typename T>
void appendLE(QByteArray &out, T value)
{
    using U = std::make_unsigned_t<T>;
    const U u = U(value);
    char bytes[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = char((u >> (8 * i)) & 0xff);
    out.append(bytes, qsizetype(sizeof(T)));
}

PelConvertError notConvertible(const FieldDef &field, const QVariant &value)
{
    return PelConvertError(QStringLiteral("'%1' is not a valid value for the column %2")
                               .arg(value.toString(), field.name));
}

} // namespace

qint64 dateTimeKey(const QDateTime &value)
{
    // Takes the date and the clock time as they stand, with no time-zone conversion.
    return value.date().toJulianDay() * kMsPerDay + value.time().msecsSinceStartOfDay();
}

QDateTime dateTimeFromKey(qint64 key)
{
    qint64 day = key / kMsPerDay;
    qint64 ms = key % kMsPerDay;
    // Moves a negative remainder into the previous day: key -1 becomes day -1 at 86399999 ms.
    if (ms < 0) {
        ms += kMsPerDay;
        --day;
    }
    return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

QString cutText(const QString &text, int size)
{
    // A size of 0 or less means no limit.
    if (size <= 0 || text.size() <= size)
        return text;
    qsizetype keep = size;
    // A cut that would keep only the high half of a surrogate pair drops that half too: "ab" plus
    // one pair cut to 3 gives "ab".
    if (text.at(keep - 1).isHighSurrogate())
        --keep;
    return text.left(keep);
}

bool isValid(const FieldDefs &fields, QByteArrayView row)
{
    // One bit per column, rounded up to whole bytes: 10 columns need 2 bytes.
    const qsizetype mapBytes = (fields.size() + 7) / 8;
    if (row.size() < mapBytes)
        return false;
    const char *map = row.data();
    const char *p = map + mapBytes;
    const char *end = row.data() + row.size();
    for (int col = 0; col < fields.size(); ++col) {
        if (isNull(map, col))
            continue;
        const int width = fixedWidth(fields[col].type);
        if (width > 0) {
            if (end - p < width)
                return false;
            if (fields[col].type == FieldType::Date && !dayInRange(readLE<qint32>(p)))
                return false;
            if (fields[col].type == FieldType::DateTime && !dayInRange(dayOfKey(readLE<qint64>(p))))
                return false;
            p += width;
            continue;
        }
        quint32 length = 0;
        // A length larger than the bytes left is refused before p moves.
        if (!readLength(p, end, length) || quint64(end - p) < length)
            return false;
        p += length;
    }
    // Bits beyond the last column stay clear in rows we write.
    for (int bit = int(fields.size()); bit < mapBytes * 8; ++bit)
        if (isNull(map, bit))
            return false;
    return p == end;
}

QByteArrayView fieldBytes(const FieldDefs &fields, QByteArrayView row, int col)
{
    const qsizetype mapBytes = (fields.size() + 7) / 8;
    const char *map = row.data();
    // The loop has no bound of its own and stops on reaching col, which relies on the row having
    // passed isValid().
    if (isNull(map, col))
        return {};
    const char *p = map + mapBytes;
    const char *end = row.data() + row.size();
    for (int i = 0;; ++i) {
        if (isNull(map, i))
            continue;
        const int width = fixedWidth(fields[i].type);
        quint32 length = quint32(width);
        if (width == 0)
            readLength(p, end, length);
        if (i == col)
            // A non-null view even for an empty text.
            return QByteArrayView(p, qsizetype(length));
        p += length;
    }
}

// out needs fields.size() entries; a null column gets a null view, which decode() turns into no
// value.
void splitFields(const FieldDefs &fields, QByteArrayView row, QByteArrayView *out)
{
    const qsizetype mapBytes = (fields.size() + 7) / 8;
    const char *map = row.data();
    const char *p = map + mapBytes;
    const char *end = row.data() + row.size();
    for (int i = 0; i < fields.size(); ++i) {
        if (isNull(map, i)) {
            out[i] = {};
            continue;
        }
        const int width = fixedWidth(fields[i].type);
        quint32 length = quint32(width);
        if (width == 0)
            readLength(p, end, length);
        out[i] = QByteArrayView(p, qsizetype(length));
        p += length;
    }
}

QVariant decode(const FieldDef &field, QByteArrayView bytes)
{
    // A null view gives an invalid QVariant; an empty, non-null text view gives an empty string.
    if (bytes.isNull())
        return {};
    switch (field.type) {
    case FieldType::Text:
        return QString::fromUtf8(bytes);
    case FieldType::Integer:
        return readLE<qint32>(bytes.data());
    case FieldType::Currency:
        return QVariant::fromValue(Currency::fromRaw(readLE<qint64>(bytes.data())));
    case FieldType::Date:
        return QDate::fromJulianDay(readLE<qint32>(bytes.data()));
    case FieldType::DateTime:
        return dateTimeFromKey(readLE<qint64>(bytes.data()));
    }
    return {};
}

QVariant normalized(const FieldDef &field, const QVariant &value)
{
    // As in the grids users know: an empty text, date or number is no value.
    if (!value.isValid() || value.isNull())
        return {};
    // Empty texts and null dates become no value before the column type is looked at, so "" given
    // for an Integer column is no value rather than a conversion error.
    const int type = value.metaType().id();
    if ((type == QMetaType::QString && value.toString().isEmpty())
        || (type == QMetaType::QDate && value.toDate().isNull())
        || (type == QMetaType::QDateTime && value.toDateTime().isNull()))
        return {};
    switch (field.type) {
    case FieldType::Text:
        return cutText(value.toString(), field.size);
    case FieldType::Integer: {
        bool ok = false;
        const qlonglong n = value.toLongLong(&ok);
        // Values outside the qint32 range are refused rather than wrapped; 3000000000 throws.
        if (!ok || n < INT32_MIN || n > INT32_MAX)
            throw notConvertible(field, value);
        return int(n);
    }
    case FieldType::Currency: {
        if (value.metaType() == QMetaType::fromType<Currency>())
            return value;
        // Whole numbers count as whole currency units, so 5 becomes a raw count of 5 ×
        // Currency::Scale; any other type goes through the text parser.
        if (value.metaType().id() == QMetaType::Int || value.metaType().id() == QMetaType::LongLong)
            return QVariant::fromValue(Currency::fromRaw(value.toLongLong() * Currency::Scale));
        const auto parsed = Currency::parse(value.toString());
        if (!parsed)
            throw notConvertible(field, value);
        return QVariant::fromValue(*parsed);
    }
    case FieldType::Date: {
        // A date-time given for a Date column keeps only its date.
        const QDate date = value.metaType().id() == QMetaType::QDateTime ? value.toDateTime().date()
                                                                        : value.toDate();
        if (!date.isValid() || !dayInRange(date.toJulianDay()))
            throw notConvertible(field, value);
        return date;
    }
    case FieldType::DateTime: {
        // A date given for a DateTime column becomes midnight of that day.
        const QDateTime dt = value.metaType().id() == QMetaType::QDate
                                 ? QDateTime(value.toDate(), QTime(0, 0))
                                 : value.toDateTime();
        if (!dt.isValid() || !dayInRange(dt.date().toJulianDay()))
            throw notConvertible(field, value);
        return dt;
    }
    }
    return {};
}

QByteArray encode(const FieldDefs &fields, const QVariantList &values)
{
    const qsizetype mapBytes = (fields.size() + 7) / 8;
    QByteArray out(mapBytes, '\0');
    out.reserve(mapBytes + fields.size() * 8 + 64);
    for (int col = 0; col < fields.size(); ++col) {
        const FieldDef &field = fields[col];
        // Columns past the end of values count as no value.
        const QVariant value = normalized(field, col < values.size() ? values[col] : QVariant());
        if (!value.isValid()) {
            out[col / 8] = char(quint8(out[col / 8]) | (1u << (col % 8)));
            continue;
        }
        switch (field.type) {
        case FieldType::Text: {
            const QByteArray utf8 = value.toString().toUtf8();
            appendLength(out, quint32(utf8.size()));
            out.append(utf8);
            break;
        }
        case FieldType::Integer:
            appendLE<qint32>(out, value.toInt());
            break;
        case FieldType::Currency:
            appendLE<qint64>(out, value.value<Currency>().raw());
            break;
        case FieldType::Date:
            appendLE<qint32>(out, qint32(value.toDate().toJulianDay()));
            break;
        case FieldType::DateTime:
            appendLE<qint64>(out, dateTimeKey(value.toDateTime()));
            break;
        }
    }
    // Drops the spare capacity left by reserve(), since every row keeps its own block.
    out.squeeze();
    return out;
}

} // namespace RowCodec
