/*
 * These tests check the results CSV export against a separate strict RFC 4180 reader, so the
 * writer is not checked against itself. exportOne puts a single value in a one-field, one-row
 * MemoryTable and writes that row; firstValue reads it back from the record after the header. The
 * tests cover time text compared with the regional formatter's output for many long-time patterns,
 * currency rounding for 0 to 5 decimals, AppendValue's quoting rules, and a large file export.
 * Each test creates a TestPlatform, whose regional settings the writer uses.
 */
#include "payments/results_csv.h"

#include "invoices/memory_table.h"
#include "platform/platform.h"
#include "platform/regional_settings.h"
#include "rfc4180_reader.h"
#include "platform/atomic_file.h"
#include "test_platform.h"

#include <gtest/gtest.h>

namespace {

// The one value of the first record of an export, read strictly.
QString firstValue(const QByteArray &csv)
{
    const auto records = readRfc4180(csv);
    // Record 0 is the header, so two records and a single field are required; otherwise the raw
    // CSV comes back inside a marker, and the failed EXPECT shows it.
    if (!records || records->size() < 2 || records->at(1).size() != 1)
        return QStringLiteral("<not one value: %1>").arg(QString::fromUtf8(csv));
    return records->at(1).at(0);
}

QByteArray exportOne(FieldType type, const QVariant &value)
{
    MemoryTable table;
    table.addField(QStringLiteral("Value"), type);
    table.createTable();
    MemRecord record = table.newRecord();
    record.setValue(0, value);
    table.append(record);
    // The list gives the rows to export by index, in order.
    return ResultsCsv::Write(table, {0});
}

// Times are laid out without the locale for speed; they must read exactly
// as the locale writes them, whatever the long time pattern.
TEST(ResultsCsv, TimesReadAsTheLocaleWritesThem)
{
    TestPlatform platform;
    // Covers 12- and 24-hour forms, different AM/PM cases, quoted literals, a doubled single
    // quote, milliseconds and a bare double quote.
    const char *patterns[] = {"h:mm:ss AP", "HH:mm:ss", "hh:mm:ss ap", "h 'h' mm''ss", "H.mm.ss", "hh:mm:ss A",
                              "h:m:s a", "HH:mm:ss.zzz", "h:mm:ss Ap", "'at' H 'o''clock'", "HH\"mm"};
    // Covers midnight, noon, the last second before each, and a time with milliseconds.
    const QTime times[] = {QTime(0, 0, 0), QTime(0, 5, 9), QTime(9, 7, 3), QTime(11, 59, 59), QTime(12, 0, 0),
                           QTime(13, 45, 7), QTime(23, 59, 59, 999)};
    for (const char *pattern : patterns) {
        platform.regional->longTime = QString::fromLatin1(pattern);
        for (const QTime &time : times) {
            const QDateTime stamp(QDate(2026, 3, 5), time);
            SCOPED_TRACE(std::string(pattern) + " " + time.toString().toStdString());
            EXPECT_EQ(firstValue(exportOne(FieldType::DateTime, stamp)), platform.regional->formatDateTime(stamp));
        }
    }
}

TEST(ResultsCsv, AmountsHaveTheCurrencysDecimalsRoundedHalfAwayFromZero)
{
    TestPlatform platform;
    const qint64 raws[] = {0, 1, 49, 50, 51, 4999, 5000, -5000, -4999, 123456789, -123456789, 999999995000};
    for (int decimals = 0; decimals <= 5; ++decimals) {
        platform.regional->decimals = decimals;
        for (const qint64 raw : raws) {
            const Currency amount = Currency::fromRaw(raw);
            // Rounding is capped at 4 decimals; at 5 one zero is padded, for example the 4-decimal
            // text followed by "0".
            QString expected = amount.rounded(std::min(decimals, 4)).toPlainString(std::min(decimals, 4));
            if (decimals > 4)
                expected += u'0';
            SCOPED_TRACE(decimals);
            SCOPED_TRACE(raw);
            EXPECT_EQ(firstValue(exportOne(FieldType::Currency, QVariant::fromValue(amount))), expected);
        }
    }
}

TEST(ResultsCsv, QuotesValuesWithBlanksControlsQuotesOrCommas)
{
    TestPlatform platform;
    struct Case
    {
        const char *value;
        const char *written;
    };
    // Blanks, commas, quotes, tab, CR LF and DEL force quoting, with inner quotes doubled;
    // non-ASCII letters and semicolons are written bare.
    const Case cases[] = {
        {"plain", "plain"},
        {"two words", "\"two words\""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"tab\there", "\"tab\there\""},
        {"line\r\nbreak", "\"line\r\nbreak\""},
        {"del\x7f", "\"del\x7f\""},
        {"Müller", "Müller"},
        {"semi;colon", "semi;colon"},
    };
    for (const Case &c : cases) {
        QByteArray out;
        ResultsCsv::AppendValue(out, c.value);
        EXPECT_EQ(out, QByteArray(c.written)) << c.value;
    }
}

// A file export is written in pieces; across piece boundaries it must be
// byte for byte the text, and it replaces the file whole.
TEST(ResultsCsv, AFileExportIsTheTextWrittenWhole)
{
    TestPlatform platform;
    MemoryTable table;
    table.addField(QStringLiteral("Text"), FieldType::Text, 256);
    table.addField(QStringLiteral("Stamp"), FieldType::DateTime);
    table.addField(QStringLiteral("Amount"), FieldType::Currency);
    table.createTable();
    std::vector<int> rows;
    for (int i = 0; i < 20000; ++i) {
        MemRecord record = table.newRecord();
        // Values hold quotes and commas and 0 to 96 trailing x's, so rows differ in length and
        // quoted values fall across piece boundaries.
        record.setValue(0, QString(QStringLiteral("row \"%1\", ").arg(i) + QString(i % 97, u'x')));
        record.setValue(1, QDateTime(QDate(2026, 1, 1).addDays(i % 300), QTime(0, 0).addSecs(i * 7)));
        // i*13-5000 cents is negative for small i, for example i = 0 gives -50.00.
        record.setValue(2, QVariant::fromValue(Currency::fromCents(i * 13 - 5000)));
        rows.push_back(table.append(record));
    }
    // Reversed so the export has to follow the given row order rather than the storage order.
    std::reverse(rows.begin(), rows.end());
    const QByteArray text = ResultsCsv::Write(table, rows);
    // 3 << 19 is 1,572,864 bytes.
    ASSERT_GT(text.size(), 3 << 19); // more than one piece
    const QString path = platform.root() + QStringLiteral("export.csv");
    // Old content is written first so the test shows that Export replaces the file.
    writeFileAtomically(path, "old");
    ResultsCsv::Export(path, table, rows);
    EXPECT_TRUE(readWholeFile(path) == text);
}

} // namespace
