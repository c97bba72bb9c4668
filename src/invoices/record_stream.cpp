/*
 * Turns a MemoryTable into the versioned byte stream laid out below, reads such a stream back, and
 * wraps both directions in optional save and load hooks. write() lets Writer append the header,
 * the definitions and each raw row block, then appends a CRC-32 of all of it. read() checks the
 * magic, the version and the checksum before a Reader walks the body. Reader throws Truncated
 * whenever a length runs past the data, and read() turns that into a PelFormatError naming the
 * file. The table receives the parsed definitions and rows only after the whole body has been
 * read.
 */
#include "invoices/record_stream.h"

#include "invoices/memory_table.h"
#include "platform/errors.h"

#include <QDir>

#include <array>

// Record stream, format version 1. All numbers are unsigned little-endian
// unless marked signed; names are UTF-8.
//
//   magic            8 bytes  "PELTABLE"
//   version          u16      1; a reader refuses a higher version
//   flags            u16      0
//   column count     u16
//   per column       type u8 (1 text, 2 integer, 3 currency, 4 date,
//                    5 date and time), flags u8 (bit 0: required),
//                    size u16 (characters of a text column),
//                    name length u16, name
//   index count      u16
//   per index        options u8 (bit 0 primary, bit 1 unique,
//                    bit 2 descending), name length u16, name,
//                    column-name length u16, column name
//   row count        u32
//   per row          length u32, then the row as RowCodec encodes it
//                    (null map, then each value)
//   checksum         u32      CRC-32 of every byte before it
//
// Nothing follows the checksum. A reader checks the checksum first, then
// every length against the bytes that remain, so a cut, damaged or foreign
// file is refused before any row is taken in.

namespace {

constexpr char kMagic[8] = {'P', 'E', 'L', 'T', 'A', 'B', 'L', 'E'};
constexpr quint16 kVersion = 1;

// Builds slicing-by-8 tables at compile time. Row 0 is the one-byte table for the reflected CRC-32
// polynomial. Row s gives the effect of a byte followed by s zero bytes, which lets crc32() fold
// eight input bytes per step.
constexpr std::array<std::array<quint32, 256>, 8> makeCrcTables()
{
    std::array<std::array<quint32, 256>, 8> t{};
    for (quint32 i = 0; i < 256; ++i) {
        quint32 c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][i] = c;
    }
    for (quint32 i = 0; i < 256; ++i)
        for (size_t s = 1; s < 8; ++s)
            t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xff];
    return t;
}
constexpr auto kCrc = makeCrcTables();

class Writer
{
public:
    explicit Writer(qsizetype reserve) { m_out.reserve(reserve); }
    void bytes(QByteArrayView b) { m_out.append(b.data(), b.size()); }
    // Writes the low sizeof(T) bytes, least significant first; a signed value is widened first, so
    // qint32 -1 becomes FF FF FF FF.
    template <typename T>
    void number(T value)
    {
        char b[sizeof(T)];
        for (size_t i = 0; i < sizeof(T); ++i)
            b[i] = char((quint64(value) >> (8 * i)) & 0xff);
        m_out.append(b, qsizetype(sizeof(T)));
    }
    void name(const QString &text)
    {
        const QByteArray utf8 = text.toUtf8();
        number<quint16>(quint16(utf8.size()));
        bytes(utf8);
    }
    QByteArray take() { return std::move(m_out); }

private:
    QByteArray m_out;
};

// Reader throws this on any short read, and read() catches it, so the parsing steps carry no
// length checks of their own.
struct Truncated {};

class Reader
{
public:
    explicit Reader(QByteArrayView data) : m_p(data.data()), m_end(data.data() + data.size()) {}
    qsizetype left() const { return m_end - m_p; }
    // Returns a view into the caller's data, not a copy; a negative or too-large n throws without
    // moving the position.
    QByteArrayView bytes(qsizetype n)
    {
        if (n < 0 || left() < n)
            throw Truncated{};
        const QByteArrayView view(m_p, n);
        m_p += n;
        return view;
    }
    template <typename T>
    T number()
    {
        const QByteArrayView b = bytes(qsizetype(sizeof(T)));
        quint64 value = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            value |= quint64(quint8(b[qsizetype(i)])) << (8 * i);
        return T(value);
    }
    QString name() { return QString::fromUtf8(bytes(number<quint16>())); }

private:
    const char *m_p;
    const char *m_end;
};

PelFormatError unreadable(const QString &fileName, const QString &reason)
{
    return PelFormatError(QStringLiteral("The table file \"%1\" cannot be read: %2.")
                              .arg(QDir::toNativeSeparators(fileName), reason));
}

} // namespace

// The first four bytes of each group of eight are XORed with the running value and looked up in
// tables 7 to 4, and the next four go to tables 3 to 0. The last 1 to 7 bytes use the one-byte
// table. Starting from all ones and inverting at the end means an empty input gives 0.
quint32 RecordStream::crc32(QByteArrayView data)
{
    quint32 crc = 0xFFFFFFFFu;
    const auto *p = reinterpret_cast<const quint8 *>(data.data());
    qsizetype n = data.size();
    while (n >= 8) {
        const quint32 a = (quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24) ^ crc;
        crc = kCrc[7][a & 0xff] ^ kCrc[6][(a >> 8) & 0xff] ^ kCrc[5][(a >> 16) & 0xff] ^ kCrc[4][a >> 24]
              ^ kCrc[3][p[4]] ^ kCrc[2][p[5]] ^ kCrc[1][p[6]] ^ kCrc[0][p[7]];
        p += 8;
        n -= 8;
    }
    while (n-- > 0)
        crc = kCrc[0][(crc ^ *p++) & 0xff] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

QByteArray RecordStream::write(const MemoryTable &table)
{
    // This only sets the reserved capacity: 4 length bytes plus the block for each row, and up to
    // 3 UTF-8 bytes per UTF-16 unit of a column name; the extra 1024 covers the parts not counted.
    qsizetype size = 64;
    for (int row = 0; row < table.rowCount(); ++row)
        size += 4 + table.rawRow(row).size();
    for (const FieldDef &f : table.fields())
        size += 8 + f.name.size() * 3;
    Writer w(size + 1024);
    w.bytes(QByteArrayView(kMagic, 8));
    w.number<quint16>(kVersion);
    w.number<quint16>(0);
    w.number<quint16>(quint16(table.fields().size()));
    for (const FieldDef &f : table.fields()) {
        w.number<quint8>(quint8(f.type));
        w.number<quint8>(f.required ? 1 : 0);
        w.number<quint16>(quint16(f.size));
        w.name(f.name);
    }
    w.number<quint16>(quint16(table.indexes().size()));
    for (const IndexDef &index : table.indexes()) {
        // The bits are the ones read() takes apart; a primary unique index is written as 3.
        w.number<quint8>(quint8((index.primary ? 1 : 0) | (index.unique ? 2 : 0) | (index.descending ? 4 : 0)));
        w.name(index.name);
        w.name(index.field);
    }
    w.number<quint32>(quint32(table.rowCount()));
    for (int row = 0; row < table.rowCount(); ++row) {
        const QByteArrayView raw = table.rawRow(row);
        w.number<quint32>(quint32(raw.size()));
        w.bytes(raw);
    }
    // The checksum must be computed after every other byte is in place; the second Writer stores
    // it little-endian.
    QByteArray out = w.take();
    const quint32 crc = crc32(out);
    Writer tail(4);
    tail.number<quint32>(crc);
    out.append(tail.take());
    return out;
}

void RecordStream::read(MemoryTable &table, QByteArrayView stream, const QString &fileName)
{
    if (stream.size() < 8 || QByteArrayView(stream.data(), 8) != QByteArrayView(kMagic, 8))
        throw unreadable(fileName, QStringLiteral("it is not a table file of this program, "
                                                  "or it was encrypted with another passphrase"));
    // Only the version is read here, so a newer file gets the newer-version message rather than a
    // checksum error.
    try {
        Reader header(stream.sliced(8));
        const quint16 version = header.number<quint16>();
        if (version > kVersion)
            throw unreadable(fileName, QStringLiteral("it was written by a newer version of the program "
                                                      "(table format %1)").arg(version));
        if (version == 0)
            throw unreadable(fileName, QStringLiteral("its format is unknown"));
    } catch (const Truncated &) {
        throw unreadable(fileName, QStringLiteral("it is incomplete"));
    }
    // 16 bytes are the magic, the version and flags words, and the checksum.
    if (stream.size() < 8 + 4 + 4)
        throw unreadable(fileName, QStringLiteral("it is incomplete"));
    const QByteArrayView body = stream.first(stream.size() - 4);
    Reader tail(stream.last(4));
    if (crc32(body) != tail.number<quint32>())
        throw unreadable(fileName, QStringLiteral("it is damaged or incomplete (its checksum does not match)"));

    FieldDefs fields;
    IndexDefs indexes;
    std::vector<QByteArray> rows;
    try {
        // Offset 10 skips the magic and the version already checked, so the first read is the
        // flags word.
        Reader r(body.sliced(10));
        if (r.number<quint16>() != 0)
            throw unreadable(fileName, QStringLiteral("its format is unknown"));
        const quint16 columns = r.number<quint16>();
        for (quint16 i = 0; i < columns; ++i) {
            FieldDef f;
            const quint8 type = r.number<quint8>();
            if (type < quint8(FieldType::Text) || type > quint8(FieldType::DateTime))
                throw unreadable(fileName, QStringLiteral("column %1 has an unknown type").arg(i + 1));
            f.type = FieldType(type);
            f.required = r.number<quint8>() & 1;
            f.size = r.number<quint16>();
            f.name = r.name();
            fields.append(f);
        }
        const quint16 indexCount = r.number<quint16>();
        for (quint16 i = 0; i < indexCount; ++i) {
            IndexDef index;
            const quint8 options = r.number<quint8>();
            index.primary = options & 1;
            index.unique = options & 2;
            index.descending = options & 4;
            index.name = r.name();
            index.field = r.name();
            indexes.append(index);
        }
        // With 100 bytes left, a count of 1,000,000 is refused, since 4,000,000 exceeds 100.
        const quint32 rowCount = r.number<quint32>();
        // Each row takes at least its length word: a count the data cannot
        // hold is refused before anything is reserved for it.
        if (quint64(rowCount) * 4 > quint64(r.left()))
            throw Truncated{};
        rows.reserve(rowCount);
        for (quint32 i = 0; i < rowCount; ++i) {
            const quint32 length = r.number<quint32>();
            if (length > quint32(r.left()))
                throw Truncated{};
            const QByteArrayView raw = r.bytes(qsizetype(length));
            // Each row is copied, because the views point into the stream, which the caller owns.
            rows.emplace_back(raw.data(), raw.size());
        }
        // The reads must end exactly at the checksum; leftover bytes mean the counts and the data
        // disagree.
        if (r.left() != 0)
            throw unreadable(fileName, QStringLiteral("it holds data after its last row"));
    } catch (const Truncated &) {
        throw unreadable(fileName, QStringLiteral("it ends in the middle of its data"));
    }
    // A non-empty return is the table's reason for refusing the definitions or rows, and it
    // becomes the error text.
    const QString problem = table.adopt(fields, indexes, std::move(rows));
    if (!problem.isEmpty())
        throw unreadable(fileName, problem);
}

QByteArray BinaryTableFormat::save(const MemoryTable &table) const
{
    const QByteArray plain = RecordStream::write(table);
    // An empty hook passes the stream through unchanged.
    return m_onCompress ? m_onCompress(plain) : plain;
}

void BinaryTableFormat::load(MemoryTable &table, const QByteArray &fileData, const QString &fileName) const
{
    // The load hook runs before read(), so the magic check sees the decoded bytes; a stream the
    // hook could not decode is refused there as foreign.
    const QByteArray plain = m_onDeCompress ? m_onDeCompress(fileData) : fileData;
    RecordStream::read(table, plain, fileName);
}
