/*
 * Checks that several TableModel views over one MemoryTable stay in step. Edits, additions,
 * removals and purges made through one view or through the table itself show in every view, and
 * filtered views recompute their rows. Refused edits leave the row unchanged and put a reason in
 * lastError, and display functions format cells. The fixture builds two models over the profile's
 * invoice table and reads cells back as display strings.
 */
#include "invoices/table_model.h"
#include "table_test_support.h"

#include <gtest/gtest.h>


namespace {

struct TwoViews : ::testing::Test, ProfileTables
{
    // ProfileTables is a base class, so it is built before these members and profile already
    // exists here.
    MemoryTable &table = profile->Invoices().Table();
    TableModel grid{&table};
    TableModel dayView{&table};

    QString shown(const TableModel &m, int row, const char *column) const
    {
        // Looks the column up by field name, so the checks do not depend on the order of the
        // columns.
        return m.data(m.index(row, table.field(QLatin1StringView(column)))).toString();
    }
};

} // namespace

TEST_F(TwoViews, EveryViewSeesRowsAddedAndEditedThroughAnother)
{
    addInvoice(table, QStringLiteral("1"), QDate(2013, 1, 15));
    addInvoice(table, QStringLiteral("2"), QDate(2013, 1, 16));
    dayView.setFilterText(QStringLiteral("Date='01/16/2013'"));
    EXPECT_EQ(grid.rowCount(), 2);
    ASSERT_EQ(dayView.rowCount(), 1);
    // dayView's only row maps back to table row 1, the second invoice.
    EXPECT_EQ(dayView.tableRow(0), 1);
    EXPECT_EQ(grid.columnCount(), 20);
    EXPECT_EQ(grid.headerData(0, Qt::Horizontal).toString(), QStringLiteral("InvoiceNo"));
    EXPECT_EQ(shown(grid, 1, "Date"), QStringLiteral("01/16/2013"));

    // A mark made in one view shows in the other at once.
    int changed = 0;
    QObject::connect(&dayView, &QAbstractItemModel::dataChanged, [&] { ++changed; });
    const QModelIndex mark = dayView.index(0, table.field(QStringLiteral("Finalized")));
    // The edit goes through the filtered view into the shared table, and dayView emits dataChanged
    // exactly once for it.
    ASSERT_TRUE(dayView.setData(mark, 1));
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(shown(grid, 1, "Finalized"), QStringLiteral("1"));

    addInvoice(table, QStringLiteral("3"), QDate(2013, 1, 16));
    EXPECT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(dayView.rowCount(), 2);

    // Moving a row out of the filter through the other view.
    ASSERT_TRUE(grid.setData(grid.index(1, table.field(QStringLiteral("Date"))), QDate(2013, 1, 1)));
    // Invoice 2 now carries 01/01/2013, so only invoice 3 still matches the filter text.
    EXPECT_EQ(dayView.rowCount(), 1);
    EXPECT_EQ(shown(dayView, 0, "InvoiceNo"), QStringLiteral("3"));

    table.removeRow(0);
    EXPECT_EQ(grid.rowCount(), 2);
    // Removing table row 0 moves invoice 3 from table row 2 to row 1, and dayView's mapping
    // follows it.
    EXPECT_EQ(dayView.tableRow(0), 1);
    profile->Invoices().PurgeOld(); // everything is older than six months
    EXPECT_EQ(grid.rowCount(), 0);
    EXPECT_EQ(dayView.rowCount(), 0);
}

TEST_F(TwoViews, RefusedEditsKeepTheRowAndSayWhy)
{
    addInvoice(table, QStringLiteral("1"));
    addInvoice(table, QStringLiteral("2"));
    EXPECT_FALSE(grid.setData(grid.index(1, 0), QStringLiteral("1")));
    EXPECT_EQ(grid.lastError(), QStringLiteral("A row with the InvoiceNo \"1\" already exists"));
    EXPECT_FALSE(grid.setData(grid.index(1, table.field(QStringLiteral("Finalized"))), QVariant()));
    EXPECT_EQ(table.text(1, 0), QStringLiteral("2"));
    grid.setEditable(false);
    EXPECT_FALSE(grid.flags(grid.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(grid.setData(grid.index(0, 1), 5));
}

TEST_F(TwoViews, PredicateFiltersAndDisplayFunctions)
{
    for (int i = 0; i < 5; ++i)
        addInvoice(table, QString::number(i * 11), {}, i % 3);
    const int finalized = table.field(QStringLiteral("Finalized"));
    int wanted = 1;
    // Finalized runs 0,1,2,0,1 over the five rows, so wanted 1 keeps rows 1 and 4, and wanted 0
    // keeps rows 0 and 3 once refilter() runs.
    grid.setFilter([&](const MemoryTable &t, int row) { return t.integer(row, finalized) == wanted; });
    EXPECT_EQ(grid.rowCount(), 2);
    wanted = 0;
    grid.refilter();
    EXPECT_EQ(grid.rowCount(), 2);
    grid.setDisplayFunction(finalized, [](const QVariant &v) { return v.toInt() == 1 ? QStringLiteral("Paid") : QString(); });
    grid.setFilter({});
    EXPECT_EQ(shown(grid, 1, "Finalized"), QStringLiteral("Paid"));
    MemRecord r = table.record(0);
    r.setValue(QStringLiteral("PaymentAmount"), QStringLiteral("1234.5"));
    table.post(0, r);
    EXPECT_EQ(shown(grid, 0, "PaymentAmount"), QStringLiteral("$1,234.50"));
}
