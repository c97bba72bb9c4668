/*
 * Tests MemoryTable on its own: typed values read back and column names matched in any letter
 * case, texts cut to their column size, refusal of missing required values, duplicate unique keys
 * and values that cannot convert, locate after appends, edits and removals, filter expressions,
 * and repeated column names. The fixture defines one column of each type, with a text key of size
 * 10 under a unique index, and builds the table. add() appends a row with a key and optional date
 * and count and returns its row number.
 */
#include "invoices/memory_table.h"

#include "platform/errors.h"

#include <gtest/gtest.h>

namespace {

// A small table with one column of each type and a unique key.
struct MemoryTableFixture : ::testing::Test
{
    MemoryTable table;

    // Columns and the index are defined before createTable builds the table from them.
    MemoryTableFixture()
    {
        table.addField(QStringLiteral("InvoiceNo"), FieldType::Text, 10, true);
        table.addField(QStringLiteral("Count"), FieldType::Integer);
        table.addField(QStringLiteral("Amount"), FieldType::Currency);
        table.addField(QStringLiteral("Date"), FieldType::Date);
        table.addField(QStringLiteral("Stamp"), FieldType::DateTime);
        table.addIndex(IndexDef{QStringLiteral("Invoice"), QStringLiteral("InvoiceNo"), true, true, false});
        table.createTable();
    }

    int add(const QString &no, const QVariant &date = {}, const QVariant &count = {})
    {
        MemRecord r = table.newRecord();
        // The lower-case name finds the InvoiceNo column, as setValue matches names in any letter
        // case.
        r.setValue(QStringLiteral("invoiceno"), no);
        r.setValue(QStringLiteral("Date"), date);
        r.setValue(QStringLiteral("Count"), count);
        return table.append(r);
    }
};

} // namespace

TEST_F(MemoryTableFixture, ValuesOfEveryTypeReadBackAndNamesIgnoreCase)
{
    MemRecord r = table.newRecord();
    r.setValue(QStringLiteral("INVOICENO"), QStringLiteral("A-1"));
    r.setValue(QStringLiteral("count"), -7);
    r.setValue(QStringLiteral("Amount"), QStringLiteral("12.3456"));
    r.setValue(QStringLiteral("date"), QDate(2013, 1, 16));
    r.setValue(QStringLiteral("Stamp"), QDateTime(QDate(2026, 3, 29), QTime(2, 30, 15, 250)));
    const int row = table.append(r);
    EXPECT_EQ(table.text(row, table.field(QStringLiteral("invoiceNO"))), QStringLiteral("A-1"));
    EXPECT_EQ(table.integer(row, 1), -7);
    // Currency keeps four decimal places, so "12.3456" becomes the raw value 123456.
    EXPECT_EQ(table.currency(row, 2), Currency::fromRaw(123456));
    EXPECT_EQ(table.date(row, 3), QDate(2013, 1, 16));
    EXPECT_EQ(table.dateTime(row, 4), QDateTime(QDate(2026, 3, 29), QTime(2, 30, 15, 250)));

    const int empty = add(QStringLiteral("A-2"));
    // A column never set is null and reads back as an invalid QVariant.
    EXPECT_TRUE(table.isNull(empty, 1));
    EXPECT_FALSE(table.value(empty, 3).isValid());
    EXPECT_EQ(table.fieldIndex(QStringLiteral("nothing")), -1);
    // fieldIndex answers -1 for an unknown name, while field throws.
    EXPECT_THROW(table.field(QStringLiteral("nothing")), PelError);
}

TEST_F(MemoryTableFixture, TextsAreCutToTheirColumnWithoutSplittingACharacter)
{
    add(QStringLiteral("0123456789ABC"));
    // Thirteen characters are cut to the ten of the column.
    EXPECT_EQ(table.text(0, 0), QStringLiteral("0123456789"));
    // A character outside the basic plane counts as two; it is not halved.
    add(QStringLiteral("012345678") + QString::fromUtf8("\xF0\x9F\x98\x80"));
    // Nine characters plus the two units of the emoji make 11, one over the limit, so the whole
    // emoji is dropped and 9 remain.
    EXPECT_EQ(table.text(1, 0), QStringLiteral("012345678"));
    add(QString::fromUtf8("Zoë Ångström"));
    // The cut counts characters, not UTF-8 bytes: the first 10 of the 12 characters are kept.
    EXPECT_EQ(table.text(2, 0), QString::fromUtf8("Zoë Ångstr"));
}

TEST_F(MemoryTableFixture, RefusesMissingRequiredValueDuplicateKeyAndBadValue)
{
    add(QStringLiteral("A-1"));
    try {
        add(QStringLiteral("A-1"));
        FAIL() << "duplicate key accepted";
    } catch (const PelError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("A row with the InvoiceNo \"A-1\" already exists"));
    }
    // An empty key is refused as a missing required value, and "seven" cannot become an integer.
    EXPECT_THROW(add(QString()), PelError);
    EXPECT_THROW(add(QStringLiteral("A-3"), {}, QStringLiteral("seven")), PelConvertError);
    // Each refused append left no row behind.
    EXPECT_EQ(table.rowCount(), 1);

    // An edit may not take another row's key either, but may keep its own.
    const int second = add(QStringLiteral("B-1"));
    MemRecord r = table.record(second);
    r.setValue(0, QStringLiteral("A-1"));
    EXPECT_THROW(table.post(second, r), PelError);
    r.setValue(0, QStringLiteral("B-1"));
    r.setValue(1, 5);
    // Posting a row with its own key is no clash, and the other change is kept.
    table.post(second, r);
    EXPECT_EQ(table.integer(second, 1), 5);
}

TEST_F(MemoryTableFixture, LocateFollowsAppendsEditsAndRemovals)
{
    // Row i holds key Ni and count i, so before any removal a row's number equals its count.
    for (int i = 0; i < 100; ++i)
        add(QStringLiteral("N%1").arg(i), {}, i);
    EXPECT_EQ(table.locate(QStringLiteral("InvoiceNo"), QStringLiteral("N57")), 57);
    EXPECT_EQ(table.locate(QStringLiteral("Count"), 42), 42);
    EXPECT_EQ(table.locate(QStringLiteral("InvoiceNo"), QStringLiteral("missing")), -1);

    table.removeRow(10);
    // Removing row 10 moves each later row up one, so N57 is now at row 56.
    EXPECT_EQ(table.locate(QStringLiteral("InvoiceNo"), QStringLiteral("N57")), 56);
    EXPECT_EQ(table.locate(QStringLiteral("InvoiceNo"), QStringLiteral("N10")), -1);
    // The remaining 99 counts are 0 to 99 without 10; the 50 even counts less the removed 10 make
    // 49 rows removed, leaving the 50 odd counts, with N99 last at row 49.
    EXPECT_EQ(table.removeRows([&](int row) { return table.integer(row, 1) % 2 == 0; }), 49);
    EXPECT_EQ(table.rowCount(), 50);
    EXPECT_EQ(table.locate(QStringLiteral("InvoiceNo"), QStringLiteral("N99")), 49);

    MemRecord r = table.record(0);
    r.setValue(0, QStringLiteral("renamed"));
    table.post(0, r);
    EXPECT_EQ(table.locate(QStringLiteral("InvoiceNo"), QStringLiteral("renamed")), 0);
    // Row 0 held N1 before the rename, so N1 can be appended again without a duplicate error.
    add(QStringLiteral("N1")); // the old key is free again
    table.clearRows();
    EXPECT_TRUE(table.isEmpty());
    EXPECT_EQ(table.locate(QStringLiteral("InvoiceNo"), QStringLiteral("N99")), -1);
}

TEST_F(MemoryTableFixture, FilterExpressions)
{
    add(QStringLiteral("A"), QDate(2013, 1, 15), 1);
    add(QStringLiteral("B"), QDate(2013, 1, 16), 2);
    add(QStringLiteral("O'Brien"), QDate(2013, 1, 17), 3);
    add(QStringLiteral("D")); // no date: never matches a date comparison

    struct Case { const char *filter; QList<int> rows; };
    // Dates are month/day/year with optional leading zeros, column names match in any case, two
    // quotes stand for one inside a literal, and an empty filter accepts every row.
    const Case cases[] = {
        {"Date='01/16/2013'", {1}},
        {"date = '1/16/2013'", {1}},
        {"Date<'01/16/2013'", {0}},
        {"Date<='01/16/2013'", {0, 1}},
        {"Date>'01/16/2013'", {2}},
        {"Date<>'01/16/2013'", {0, 2}},
        {"InvoiceNo='O''Brien'", {2}},
        {"Count>=2", {1, 2}},
        {"Stamp<'01/16/2013 12:00:00'", {}},
        {"", {0, 1, 2, 3}},
    };
    for (const Case &c : cases) {
        table.setFilter(QLatin1StringView(c.filter));
        table.setFiltered(true);
        QList<int> shown;
        for (int row = 0; row < table.rowCount(); ++row)
            if (table.accepts(row))
                shown.append(row);
        EXPECT_EQ(shown, c.rows) << c.filter;
        // While filtering is on, visibleCount equals the number of rows accepts passes.
        EXPECT_EQ(table.visibleCount(), c.rows.size()) << c.filter;
    }
    table.setFiltered(false);
    EXPECT_EQ(table.visibleCount(), 4);

    for (const char *bad : {"Date='13/45/2013'", "Date='yesterday'", "Nothing='1'", "Date", "Count>'x'"})
        EXPECT_THROW(table.setFilter(QLatin1StringView(bad)), PelError) << bad;
    EXPECT_EQ(table.filter(), QString()); // a refused filter leaves the old one
}

// Column names are one name whatever their letter case; a table that
// would repeat one is refused and keeps its columns.
TEST_F(MemoryTableFixture, ARepeatedColumnNameInAnyCaseIsRefused)
{
    struct Case
    {
        const char *added;
        bool refused;
    };
    for (const Case c : {Case{"amount", true}, Case{"AMOUNT", true}, Case{"Amounts", false}, Case{"Amoun", false},
                         Case{"Stämp", false}}) {
        SCOPED_TRACE(c.added);
        MemoryTable other;
        // Each case copies the fixture's five definitions and adds one column, so a success makes
        // 6 columns.
        other.fieldDefs() = table.fields();
        other.addField(QString::fromUtf8(c.added), FieldType::Text, 5);
        if (c.refused) {
            EXPECT_THROW(other.createTable(), PelError);
            // A refused createTable builds no columns.
            EXPECT_EQ(other.columnCount(), 0);
        } else {
            other.createTable();
            EXPECT_EQ(other.columnCount(), 6);
        }
    }
}
