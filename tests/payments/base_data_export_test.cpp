/*
 * Tests the invoice-processing window TfBaseDataExport against a profile whose invoice table is
 * filled in memory. ListedWindow fills the three column lists the window applies when OpenInvoices
 * connects the table, so one test can check hiding, captions, column order and widths together.
 * The other tests use the plain window to check three things: the grid follows the live table
 * without editing it, an unreadable table file gives an error and no model, and the close button
 * accepts the dialog. Each test gets a fresh fixture, which builds a profile under the test
 * platform's root, and addInvoice appends records straight to that profile's table.
 */
#include "payments/base_data_export.h"

#include "invoices/memory_table.h"
#include "invoices/profile_invoices.h"
#include "invoices/table_model.h"
#include "settings/profile.h"
#include "test_platform.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>

namespace {

// The column lists of the processing window, plus entries that name a
// hidden column, an unknown one and a width that is no number.
class ListedWindow : public TfBaseDataExport
{
protected:
    // The tests expect "zip" to hide the table's "Zip" column, so these names are matched without
    // regard to letter case; the card, address and type columns listed here drop out of the grid.
    void DefineHiddenColumns(QStringList &hidden) override
    {
        hidden << QStringLiteral("LocationID") << QStringLiteral("CreditCardExpireMonth")
               << QStringLiteral("CreditCardExpireYear") << QStringLiteral("AR_BillingCustomerID")
               << QStringLiteral("CreditCardName") << QStringLiteral("CreditCardNumber")
               << QStringLiteral("Address1") << QStringLiteral("Address2") << QStringLiteral("zip")
               << QStringLiteral("PaymentType") << QStringLiteral("ServiceType") << QStringLiteral("CVV")
               << QStringLiteral("City") << QStringLiteral("State") << QStringLiteral("VaultType")
               << QStringLiteral("Date");
    }
    // Each entry is Name=Caption, and the list order puts these columns first on screen.
    // "NoSuchColumn" names no field and must be ignored without error, and "Zip" is also hidden,
    // which wins over its caption.
    void DefineColumnCaptions(QStringList &captions) override
    {
        captions << QStringLiteral("Finalized=Paid") << QStringLiteral("invoiceno=Invoice #")
                 << QStringLiteral("CustomerName=Customer Name") << QStringLiteral("Zip=Postal Code")
                 << QStringLiteral("PaymentAmount=Payment Amount") << QStringLiteral("PaymentMethod=Payment Method")
                 << QStringLiteral("NoSuchColumn=Nothing");
    }
    // Each entry is Name=pixels; "wide" is no number, so PaymentMethod keeps the 64 pixels the
    // test expects unchanged.
    void DefineColumnWidths(QStringList &widths) override
    {
        widths << QStringLiteral("CustomerName=240") << QStringLiteral("InvoiceNo=90")
               << QStringLiteral("PaymentMethod=wide");
    }
};

struct BaseDataExport : ::testing::Test
{
    TestPlatform platform;
    // The trailing slash lets file names be appended directly, as for profile.ini here and
    // Invoices.bin in the unreadable-table test.
    QString folder = platform.root() + QStringLiteral("Profiles/Profile_1/");
    std::unique_ptr<TPelProfile> profile;

    BaseDataExport()
    {
        // The folder has to exist before the profile or a table file can be written into it.
        QDir().mkpath(folder);
        profile = std::make_unique<TPelProfile>(nullptr, folder + QStringLiteral("profile.ini"));
    }

    // Date, ServiceType and VaultType are hidden columns in ListedWindow, so their fixed values
    // only fill the record; Finalized shows as the "Paid" column.
    void addInvoice(const QString &no, const QString &name)
    {
        MemoryTable &t = profile->Invoices().Table();
        MemRecord r = t.newRecord();
        r.setValue(QStringLiteral("InvoiceNo"), no);
        r.setValue(QStringLiteral("CustomerName"), name);
        r.setValue(QStringLiteral("Date"), QDate(2026, 12, 1));
        r.setValue(QStringLiteral("ServiceType"), 2);
        r.setValue(QStringLiteral("VaultType"), 0);
        r.setValue(QStringLiteral("Finalized"), 0);
        t.append(r);
    }

    // Walking visual positions and mapping each to its logical column yields the titles in
    // on-screen order after the window moves columns, skipping hidden ones.
    static QStringList visibleTitles(const QTableView *grid)
    {
        QStringList titles;
        const QHeaderView *header = grid->horizontalHeader();
        for (int visual = 0; visual < header->count(); ++visual) {
            const int col = header->logicalIndex(visual);
            if (!header->isSectionHidden(col))
                titles << grid->model()->headerData(col, Qt::Horizontal).toString();
        }
        return titles;
    }
};

TEST_F(BaseDataExport, HidesCaptionsOrdersAndSizesColumnsFromTheLists)
{
    addInvoice(QStringLiteral("1001"), QStringLiteral("Ann|||Lee"));
    ListedWindow window;
    window.OpenInvoices(profile.get(), QStringLiteral("12/01/2026"));
    // OpenInvoices keeps both the profile pointer and the date text it was given.
    EXPECT_EQ(window.Profile(), profile.get());
    EXPECT_EQ(window.DateText(), QStringLiteral("12/01/2026"));

    // Captioned columns first, in list order; the others keep table order.
    EXPECT_EQ(visibleTitles(window.InvoiceGrid()),
              (QStringList{QStringLiteral("Paid"), QStringLiteral("Invoice #"), QStringLiteral("Customer Name"),
                           QStringLiteral("Payment Amount"), QStringLiteral("Payment Method")}));
    const MemoryTable &table = profile->Invoices().Table();
    QTableView *grid = window.InvoiceGrid();
    // A caption entry for a hidden column neither shows nor renames it.
    EXPECT_TRUE(grid->isColumnHidden(table.field(QStringLiteral("Zip"))));
    EXPECT_EQ(grid->model()->headerData(table.field(QStringLiteral("Zip")), Qt::Horizontal).toString(),
              QStringLiteral("Zip"));
    EXPECT_EQ(grid->columnWidth(table.field(QStringLiteral("CustomerName"))), 240);
    EXPECT_EQ(grid->columnWidth(table.field(QStringLiteral("InvoiceNo"))), 90);
    // The unparsable "wide" entry leaves this column at the width the test expects as its default,
    // 64.
    EXPECT_EQ(grid->columnWidth(table.field(QStringLiteral("PaymentMethod"))), 64);
}

TEST_F(BaseDataExport, ShowsTheTablesOwnRowsAsTheyChangeAndNeverEdits)
{
    addInvoice(QStringLiteral("1001"), QStringLiteral("Ann|||Lee"));
    TfBaseDataExport window;
    window.OpenInvoices(profile.get(), QStringLiteral("12/01/2026"));
    ASSERT_EQ(window.MemTable()->rowCount(), 1);
    // The record is appended after OpenInvoices, yet the model reports it, so the model follows
    // the profile's own table.
    addInvoice(QStringLiteral("1002"), QStringLiteral("Acme|C"));
    ASSERT_EQ(window.MemTable()->rowCount(), 2);
    const QModelIndex cell = window.MemTable()->index(1, 0);
    EXPECT_EQ(cell.data().toString(), QStringLiteral("1002"));
    // Editing is refused twice over, by the flags and by setData, and the next check confirms the
    // table text is unchanged.
    EXPECT_FALSE(window.MemTable()->flags(cell) & Qt::ItemIsEditable);
    EXPECT_FALSE(window.MemTable()->setData(cell, QStringLiteral("9999")));
    EXPECT_EQ(profile->Invoices().Table().text(1, 0), QStringLiteral("1002"));
    // DisplayName turns the stored "|||" form into first and last name separated by one space.
    EXPECT_EQ(window.DisplayName(QStringLiteral("Ann|||Lee")), QStringLiteral("Ann Lee"));
}

TEST_F(BaseDataExport, AnUnreadableInvoiceTableCannotBeConnected)
{
    // Junk bytes in the invoice table file make the table load fail when the window connects.
    QFile file(folder + QStringLiteral("Invoices.bin"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is no table file");
    file.close();
    TfBaseDataExport window;
    // messageOf captures the message the window reports instead of showing it, and no model is
    // left behind.
    EXPECT_EQ(messageOf([&] { window.OpenInvoices(profile.get(), QStringLiteral("12/01/2026")); }),
              QStringLiteral("Could not connect to Invoice table."));
    EXPECT_EQ(window.MemTable(), nullptr);
}

TEST_F(BaseDataExport, CloseEndsTheWindowWithOk)
{
    TfBaseDataExport window;
    window.show();
    // The close button is found by its object name "sbClose"; clicking it must accept and hide the
    // window, and the error report button stays hidden.
    window.findChild<QPushButton *>(QStringLiteral("sbClose"))->click();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.findChild<QPushButton *>(QStringLiteral("bViewErrorReport"))->isHidden());
}

} // namespace
