/*
 * Tests RecordStream, the binary form of a MemoryTable holding its definitions and rows and ending
 * in a CRC-32, and CsvStream, its comma-separated text form. define builds a six-column table with
 * a unique key index and a date index. fill adds three rows of edge values: a negative amount, the
 * lowest 32-bit integer, a large raw currency, year 1 and a time with milliseconds, text with
 * quotes, a comma and a line break, an empty text and a blank one. resealed and readError let
 * tests damage a stream, make its checksum right again and collect the message of the
 * PelFormatError it raises.
 */
#include "invoices/memory_table.h"
#include "invoices/record_stream.h"
#include "invoices/row_codec.h"

#include "platform/errors.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

namespace {

// The path only appears in error messages; no file is opened under it.
const QString kFile = QStringLiteral("/profiles/P1/Invoices.bin");

void define(MemoryTable &t)
{
    t.addField(QStringLiteral("InvoiceNo"), FieldType::Text, 30, true);
    t.addField(QStringLiteral("Count"), FieldType::Integer);
    t.addField(QStringLiteral("Amount"), FieldType::Currency);
    t.addField(QStringLiteral("Date"), FieldType::Date);
    t.addField(QStringLiteral("Stamp"), FieldType::DateTime);
    t.addField(QStringLiteral("Note"), FieldType::Text, 200);
    t.addIndex(IndexDef{QStringLiteral("Invoice"), QStringLiteral("InvoiceNo"), true, true, false});
    t.addIndex(IndexDef{QStringLiteral("Date"), QStringLiteral("Date"), false, false, true});
    t.createTable();
}

void fill(MemoryTable &t)
{
    const QVariantList rows[] = {
        {QStringLiteral("1001"), 3, QVariant::fromValue(Currency::fromCents(-12345)), QDate(2013, 1, 16),
         QDateTime(QDate(2013, 1, 16), QTime(23, 59, 59, 999)), QString::fromUtf8("Zoë, \"quoted\"\r\nnext line")},
        {QStringLiteral("1002"), QVariant(), QVariant(), QVariant(), QVariant(), QString()},
        {QStringLiteral("1003"), INT32_MIN, QVariant::fromValue(Currency::fromRaw(999999999999999)), QDate(1, 1, 1),
         QDateTime(QDate(1899, 12, 30), QTime(0, 0)), QStringLiteral("   ")},
    };
    for (const QVariantList &values : rows) {
        MemRecord r = t.newRecord();
        for (int col = 0; col < values.size(); ++col)
            r.setValue(col, values[col]);
        t.append(r);
    }
}

void expectSameContent(const MemoryTable &a, const MemoryTable &b)
{
    ASSERT_EQ(a.fields(), b.fields());
    ASSERT_EQ(a.indexes(), b.indexes());
    ASSERT_EQ(a.rowCount(), b.rowCount());
    for (int row = 0; row < a.rowCount(); ++row)
        for (int col = 0; col < a.columnCount(); ++col) {
            EXPECT_EQ(a.value(row, col), b.value(row, col)) << row << "/" << col;
            EXPECT_EQ(a.isNull(row, col), b.isNull(row, col)) << row << "/" << col;
        }
}

// A stream whose checksum is made right again after a change, to reach
// the checks behind it.
QByteArray resealed(QByteArray stream)
{
    // The last four bytes are the CRC-32 of everything before them, stored low byte first.
    const quint32 crc = RecordStream::crc32(QByteArrayView(stream).first(stream.size() - 4));
    for (int i = 0; i < 4; ++i)
        stream[stream.size() - 4 + i] = char((crc >> (8 * i)) & 0xff);
    return stream;
}

// Returns an empty string when the stream was read without an error.
QString readError(MemoryTable &t, QByteArrayView stream)
{
    try {
        RecordStream::read(t, stream, kFile);
    } catch (const PelFormatError &e) {
        return e.message();
    }
    return {};
}

} // namespace

TEST(RecordStream, RoundTripKeepsDefinitionsRowsNullsAndEmptyTexts)
{
    MemoryTable source;
    define(source);
    fill(source);
    source.setFilter(QStringLiteral("InvoiceNo='1001'"));
    source.setFiltered(true); // a filter hides nothing from the stream

    MemoryTable loaded; // defined differently: the stream's definitions win
    loaded.addField(QStringLiteral("Other"), FieldType::Integer);
    loaded.createTable();
    RecordStream::read(loaded, RecordStream::write(source), kFile);
    expectSameContent(source, loaded);
    EXPECT_TRUE(loaded.isNull(1, 5)); // an empty text is no value
    EXPECT_FALSE(loaded.isNull(2, 5)); // blanks are a value
    EXPECT_THROW(
        {
            MemRecord r = loaded.newRecord();
            r.setValue(0, QStringLiteral("1002"));
            loaded.append(r);
        },
        PelError); // the unique index came back with the stream
}

TEST(RecordStream, CrcMatchesTheStandardCheckValue)
{
    EXPECT_EQ(RecordStream::crc32("123456789"), 0xCBF43926u);
    // Empty input gives 0.
    EXPECT_EQ(RecordStream::crc32(""), 0u);
}

TEST(RecordStream, EveryTruncationAndEveryByteChangeIsRefusedNamingTheFile)
{
    MemoryTable source;
    define(source);
    fill(source);
    const QByteArray stream = RecordStream::write(source);

    MemoryTable target;
    define(target);
    // Every prefix shorter than the whole stream must be refused, and the message must begin with
    // the file's path.
    for (qsizetype n = 0; n < stream.size(); ++n) {
        // A copy of exactly n bytes, so a read past its end is caught by the
        // address sanitizer build.
        const QByteArray cut = stream.left(n);
        const QString error = readError(target, cut);
        ASSERT_FALSE(error.isEmpty()) << "prefix of " << n << " bytes accepted";
        EXPECT_TRUE(error.startsWith(QStringLiteral("The table file \"/profiles/P1/Invoices.bin\" cannot be read: ")))
            << error.toStdString();
    }
    // Flipping one bit in any single byte, checksum bytes included, must be detected.
    for (qsizetype i = 0; i < stream.size(); ++i) {
        QByteArray damaged = stream;
        damaged[i] = char(damaged[i] ^ 0x10);
        EXPECT_FALSE(readError(target, damaged).isEmpty()) << "change at byte " << i << " accepted";
    }
    // After all the refusals the target keeps its 6 columns and has no rows.
    EXPECT_EQ(target.rowCount(), 0);
    EXPECT_EQ(target.columnCount(), 6);
}

TEST(RecordStream, ForeignNewerAndInconsistentStreamsGiveClearReasons)
{
    MemoryTable source;
    define(source);
    fill(source);
    const QByteArray stream = RecordStream::write(source);
    MemoryTable target;

    // The generator's fixed seed makes the noise the same on every run.
    QByteArray noise(4096, Qt::Uninitialized);
    QRandomGenerator rng(7);
    rng.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    EXPECT_TRUE(readError(target, noise).contains(QStringLiteral("not a table file of this program")));
    EXPECT_TRUE(readError(target, "[Setting]\r\nProfileName=x\r\n").contains(QStringLiteral("not a table file")));

    QByteArray newer = stream;
    // Setting byte 8 to 2 makes the reader report a newer version once the checksum is made right.
    newer[8] = 2;
    EXPECT_TRUE(readError(target, resealed(newer)).contains(QStringLiteral("newer version")));

    // Row count 0xFFFFFFFF with a valid checksum: refused before anything
    // is reserved for it.
    const qsizetype rowCountAt = stream.indexOf(QByteArray("Date\x04\x00" "Date", 10)) + 10;
    QByteArray huge = stream;
    huge.replace(rowCountAt, 4, QByteArray(4, '\xff'));
    EXPECT_TRUE(readError(target, resealed(huge)).contains(QStringLiteral("ends in the middle")))
        << readError(target, resealed(huge)).toStdString();

    // A row length one byte too long leaves the last row short.
    QByteArray longRow = stream;
    // The byte after the row count belongs to the first row's length; raising it by one shifts
    // every row after it.
    longRow[rowCountAt + 4] = char(longRow[rowCountAt + 4] + 1);
    EXPECT_FALSE(readError(target, resealed(longRow)).isEmpty());

    // Two rows with the same unique key.
    QByteArray twins = stream;
    // Turning key 1002 into 1001 gives two rows one unique key, and the refusal leaves the target
    // empty.
    twins.replace(QByteArray("1002"), QByteArray("1001"));
    EXPECT_TRUE(readError(target, resealed(twins)).contains(QStringLiteral("same key")));
    EXPECT_EQ(target.rowCount(), 0);
}

// Found by fuzzing: a date and time stored far outside the years a date can
// be written in was loaded, and the purge's comparison of it overflowed.
// Such values are damage: refused when read, and never taken in.
TEST(RecordStream, DatesOutsideTheYearsOneTo9999AreDamage)
{
    MemoryTable source;
    define(source);
    fill(source);
    const QByteArray stream = RecordStream::write(source);
    // Returns the bytes of an integer of its own size, lowest byte first, as the stream stores
    // them.
    const auto bytesOf = [](auto value) {
        QByteArray b(qsizetype(sizeof(value)), '\0');
        for (size_t i = 0; i < sizeof(value); ++i)
            b[qsizetype(i)] = char((quint64(value) >> (8 * i)) & 0xff);
        return b;
    };
    const QByteArray stamp = bytesOf(RowCodec::dateTimeKey(QDateTime(QDate(2013, 1, 16), QTime(23, 59, 59, 999))));
    const QByteArray day = bytesOf(qint32(QDate(2013, 1, 16).toJulianDay()));
    // The stored stamp and day of row 0 each occur once, so each replace below changes only that
    // field.
    ASSERT_EQ(stream.count(stamp), 1);
    ASSERT_EQ(stream.count(day), 1);

    MemoryTable target;
    // Extreme keys and keys one step outside the first and last instants of years 1 to 9999 must
    // all be refused.
    const qint64 keys[] = {qint64(0xf8ffff3f66ff2d8cULL), INT64_MIN, INT64_MAX,
                           RowCodec::dateTimeKey(QDateTime(QDate(1, 1, 1), QTime(0, 0))) - 1,
                           RowCodec::dateTimeKey(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999))) + 1};
    for (qint64 key : keys) {
        QByteArray damaged = stream;
        damaged.replace(stamp, bytesOf(key));
        // The message counts rows from 1, so the first row, index 0, is "row 1".
        EXPECT_TRUE(readError(target, resealed(damaged)).endsWith(QStringLiteral("row 1 is damaged."))) << key;
    }
    // The lowest day number, the day before 1 January of year 1 and 1 January 10000 are each
    // refused.
    for (qint32 jd : {INT32_MIN, qint32(QDate(1, 1, 1).toJulianDay() - 1), qint32(QDate(10000, 1, 1).toJulianDay())}) {
        QByteArray damaged = stream;
        damaged.replace(day, bytesOf(jd));
        EXPECT_TRUE(readError(target, resealed(damaged)).endsWith(QStringLiteral("row 1 is damaged."))) << jd;
    }
    EXPECT_EQ(target.rowCount(), 0);

    MemRecord r = source.newRecord();
    // setValue refuses the same out-of-range years, while 31 December 9999 is still accepted.
    EXPECT_THROW(r.setValue(QStringLiteral("Date"), QDate(10000, 1, 1)), PelConvertError);
    EXPECT_THROW(r.setValue(QStringLiteral("Stamp"), QDateTime(QDate(-1, 12, 31), QTime(12, 0))), PelConvertError);
    EXPECT_NO_THROW(r.setValue(QStringLiteral("Stamp"), QDateTime(QDate(9999, 12, 31), QTime(23, 59))));
}

TEST(CsvStream, RoundTripMapsColumnsByName)
{
    MemoryTable source;
    define(source);
    fill(source);
    const QByteArray csv = CsvStream::write(source);
    // The header quotes each column name and ends with CRLF.
    EXPECT_TRUE(csv.startsWith("\"InvoiceNo\",\"Count\",\"Amount\",\"Date\",\"Stamp\",\"Note\"\r\n"));

    MemoryTable same;
    define(same);
    CsvStream::read(same, csv);
    expectSameContent(source, same);

    // Other columns: kept ones by name (any case), new ones empty.
    MemoryTable other;
    other.addField(QStringLiteral("NOTE"), FieldType::Text, 200);
    other.addField(QStringLiteral("invoiceno"), FieldType::Text, 30);
    other.addField(QStringLiteral("Extra"), FieldType::Currency);
    other.createTable();
    CsvStream::read(other, csv);
    ASSERT_EQ(other.rowCount(), 3);
    // The file's Note column lands in NOTE, which is column 0 here.
    EXPECT_EQ(other.text(0, 0), source.text(0, 5));
    EXPECT_EQ(other.text(2, 1), QStringLiteral("1003"));
    // Extra has no column in the file, so it stays null.
    EXPECT_TRUE(other.isNull(0, 2));

    MemoryTable target;
    define(target);
    // A row with fewer fields than the header and an unclosed quote are each refused as a format
    // error.
    EXPECT_THROW(CsvStream::read(target, "\"InvoiceNo\",\"Count\"\r\n\"1\"\r\n"), PelFormatError);
    EXPECT_THROW(CsvStream::read(target, "\"InvoiceNo\"\r\n\"open"), PelFormatError);
}
