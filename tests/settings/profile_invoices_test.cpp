/*
 * Tests the invoice data page of the profile editor, which deletes stored invoices for one date or
 * all of them. A local fixture fills the profile's invoice table, saves it and opens the editor on
 * that page. Each test scripts the Yes or No answer to the confirmation and clicks a delete
 * button. It then checks the messages, the remaining rows and the files.
 */
#include "profile_editor_fixture.h"

#include "invoices/memory_table.h"
#include "invoices/profile_invoices.h"

#include <QDateEdit>
#include <QFile>

namespace {

// Appends an invoice with the required columns filled.
void addInvoice(MemoryTable &t, const QString &no, const QDate &date)
{
    MemRecord r = t.newRecord();
    r.setValue(QStringLiteral("InvoiceNo"), no);
    r.setValue(QStringLiteral("Date"), date);
    r.setValue(QStringLiteral("ServiceType"), 1);
    r.setValue(QStringLiteral("VaultType"), 0);
    r.setValue(QStringLiteral("Finalized"), 1);
    t.append(r);
}

struct InvoiceDataPage : ProfileEditorTest
{
    QString invoiceFile() const { return profile->Folder() + QStringLiteral("Invoices.bin"); }
    QString backupFile() const { return profile->Folder() + QStringLiteral("Invoices.bak"); }

    // Three invoices on two days, saved twice so that a backup exists.
    void storeInvoices()
    {
        MemoryTable &t = profile->Invoices().Table();
        addInvoice(t, QStringLiteral("A1"), QDate(2026, 12, 10));
        // The first save creates the table file, so the second save leaves a backup.
        profile->Invoices().SaveTable();
        addInvoice(t, QStringLiteral("A2"), QDate(2026, 12, 10));
        addInvoice(t, QStringLiteral("B1"), QDate(2026, 12, 11));
        profile->Invoices().SaveTable();
    }

    void openPage()
    {
        open();
        click("LMDSpeedButton1");
        ASSERT_EQ(editor->Pages().CurrentPage()->objectName(), QStringLiteral("TfProfile_Invoices"));
    }
    QDateEdit *dateField() { return child<QDateEdit>(editor.get(), "edInvoiceDate"); }
    int storedRows() { return profile->Invoices().Table().rowCount(); }
};

} // namespace

TEST_F(InvoiceDataPage, DeletesOneDateOnlyAfterYesAndSaysDoneEvenWhenNothingMatched)
{
    storeInvoices();
    openPage();
    // The default is the test platform's today, shown month first under the default regional
    // settings.
    EXPECT_EQ(dateField()->date(), QDate(2026, 12, 13)); // today by default
    EXPECT_EQ(dateField()->text(), QStringLiteral("12/13/2026"));

    dateField()->setDate(QDate(2026, 12, 10));
    // Answering No leaves all three rows, and the question is the only message.
    platform.dialogs->answers = {MsgResult::No};
    click("LMDButton1");
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Delete all invoice data for: 12/10/2026 from Pellucan?")});
    EXPECT_EQ(platform.dialogs->messages.value(0).icon, MsgIcon::Question);
    EXPECT_EQ(platform.dialogs->messages.value(0).buttons, MsgButtons::YesNo);
    EXPECT_EQ(storedRows(), 3);

    platform.dialogs->clear();
    platform.dialogs->answers = {MsgResult::Yes};
    click("LMDButton1");
    // Yes deletes both rows of that day and reports Done after the question; B1 is left as the
    // first row.
    EXPECT_EQ(messages().value(1), QStringLiteral("Done"));
    EXPECT_EQ(platform.dialogs->messages.value(1).icon, MsgIcon::Information);
    ASSERT_EQ(storedRows(), 1);
    EXPECT_EQ(profile->Invoices().Table().text(0, 0), QStringLiteral("B1"));

    // A date without rows still ends in "Done".
    dateField()->setDate(QDate(2026, 1, 1));
    platform.dialogs->clear();
    platform.dialogs->answers = {MsgResult::Yes};
    click("LMDButton1");
    EXPECT_EQ(messages().value(1), QStringLiteral("Done"));

    // The deletion acted at once: Cancel keeps it, and it is on disk.
    click("sbCancel");
    profile->Invoices().CloseTable();
    EXPECT_EQ(storedRows(), 1);
}

TEST_F(InvoiceDataPage, TheDateIsReadAsADateWhateverTheRegionalFormat)
{
    // Under German settings the question shows the date day first with dots, yet the chosen date
    // still selects only B1's day, leaving two rows.
    platform.useRegional(FixedRegionalSettings::german());
    storeInvoices();
    openPage();
    dateField()->setDate(QDate(2026, 12, 11));
    platform.dialogs->answers = {MsgResult::Yes};
    click("LMDButton1");
    EXPECT_EQ(messages().value(0), QStringLiteral("Delete all invoice data for: 11.12.2026 from Pellucan?"));
    EXPECT_EQ(messages().value(1), QStringLiteral("Done"));
    EXPECT_EQ(storedRows(), 2);
    EXPECT_EQ(profile->Invoices().Table().locate(QStringLiteral("InvoiceNo"), QStringLiteral("B1")), -1);
}

TEST_F(InvoiceDataPage, ClearAllRemovesTableAndBackupOnlyAfterYes)
{
    storeInvoices();
    ASSERT_TRUE(QFile::exists(backupFile()));
    openPage();
    platform.dialogs->answers = {MsgResult::No};
    // No keeps every row, and the question is the only message.
    click("bClearAll");
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Delete ALL invoice data from Pellucan?")});
    EXPECT_EQ(storedRows(), 3);

    platform.dialogs->clear();
    platform.dialogs->answers = {MsgResult::Yes};
    click("bClearAll");
    EXPECT_EQ(messages().value(1), QStringLiteral("Done"));
    // Yes removes both the table file and its backup.
    EXPECT_FALSE(QFile::exists(invoiceFile()));
    EXPECT_FALSE(QFile::exists(backupFile()));
    click("sbCancel");
    // Cancel restores nothing: the table stays empty.
    EXPECT_EQ(storedRows(), 0);
}
