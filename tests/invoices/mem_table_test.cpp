/*
 * Tests the invoice table of a profile: its column and index layout, saving as an encrypted record
 * stream with a backup and owner-only permissions, refusal of foreign, empty or cut files without
 * overwriting them, and the date deletion, purge, clear, change count, restructure and profile
 * removal paths. InvoiceTable inherits profile, folder and platform from ProfileTables. It reaches
 * the invoice object through invoices(), whose Table() opens the table on first use and reads the
 * file if one exists; IsOpen reports whether that has happened. HookedTable only widens access to
 * the two format hooks so they can be checked against stored vectors.
 */
#include "invoices/mem_table.h"
#include "invoices/record_stream.h"
#include "table_test_support.h"

#include "platform/errors.h"
#include "settings/stored_file_cipher.h"
#include "settings/stored_file_passphrase.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <sys/stat.h>

namespace {

struct InvoiceTable : ::testing::Test, ProfileTables
{
    // Asks the current profile each time, so the accessor follows a profile that a test resets or
    // builds anew.
    TPelProfileInvoices &invoices() { return profile->Invoices(); }
};

// Reaches the hooks of the binary format.
class HookedTable : public TPelMemTable
{
public:
    using TPelMemTable::TPelMemTable;
    using TPelMemTable::DoCompress;
    using TPelMemTable::DoDeCompress;
};

// Scans the vectors file for a line of three tab-separated fields whose first field is the fixed
// tag and whose second holds length bytes. It returns that line's plaintext, or its ciphertext
// when cipher is set, decoded from hex, or an empty array after recording a failure.
QByteArray vector(int length, bool cipher)
{
    QFile f(QStringLiteral(PELLUCAN_TESTDATA_DIR "/cipher/vectors.txt"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split('\t');
        // Hex takes two characters per byte, so a 13-byte vector needs a 26-character field, and
        // length 0 matches an empty field.
        if (parts.size() == 3 && parts[0] == "Jtambrelo7X" && parts[1].size() == length * 2)
            return QByteArray::fromHex(parts[cipher ? 2 : 1]);
    }
    ADD_FAILURE() << "no vector of " << length << " bytes";
    return {};
}

} // namespace

TEST_F(InvoiceTable, NewTableHasTheInvoiceColumnsAndIndexes)
{
    EXPECT_FALSE(invoices().IsOpen());
    MemoryTable &t = invoices().Table();
    EXPECT_TRUE(t.isEmpty());
    QStringList names;
    for (const FieldDef &f : t.fields())
        names.append(f.name);
    EXPECT_EQ(names.join(u','),
              QStringLiteral("InvoiceNo,LocationID,CreditCardExpireMonth,CreditCardExpireYear,AR_BillingCustomerID,"
                             "Date,PaymentAmount,CreditCardName,CreditCardNumber,CustomerName,Address1,Address2,"
                             "City,State,Zip,PaymentType,PaymentMethod,ServiceType,VaultType,Finalized"));
    // Spot checks of whole definitions and single attributes; the names check above already fixes
    // the order of all 20 columns.
    EXPECT_EQ(t.fields()[0], (FieldDef{QStringLiteral("InvoiceNo"), FieldType::Text, 30, true}));
    EXPECT_EQ(t.fields()[5].type, FieldType::Date);
    EXPECT_EQ(t.fields()[6].type, FieldType::Currency);
    EXPECT_EQ(t.fields()[12], (FieldDef{QStringLiteral("City"), FieldType::Text, 64, false}));
    EXPECT_EQ(t.fields()[13].size, 2);
    EXPECT_EQ(t.fields()[14].size, 11);
    EXPECT_EQ(t.fields()[19], (FieldDef{QStringLiteral("Finalized"), FieldType::Integer, 0, true}));
    ASSERT_EQ(t.indexes().size(), 2);
    EXPECT_EQ(t.indexes()[0], (IndexDef{QStringLiteral("Invoice"), QStringLiteral("InvoiceNo"), true, true, false}));
    EXPECT_EQ(t.indexes()[1], (IndexDef{QStringLiteral("Date"), QStringLiteral("Date"), false, false, true}));
    EXPECT_EQ(invoices().FilePath(), invoiceFile());
}

// The first save has no earlier file, so no backup appears; the second moves the first file's
// exact bytes to Invoices.bak.
TEST_F(InvoiceTable, SavesKeepThePreviousFileAsBackupAndFilesAreOwnerOnly)
{
    MemoryTable &t = invoices().Table();
    addInvoice(t, QStringLiteral("1"));
    invoices().SaveTable();
    EXPECT_TRUE(QFile::exists(invoiceFile()));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("Invoices.bak")));
    const QByteArray first = read(invoiceFile());

    addInvoice(t, QStringLiteral("2"));
    invoices().SaveTable();
    EXPECT_EQ(read(folder + QStringLiteral("Invoices.bak")), first);
    EXPECT_NE(read(invoiceFile()), first);
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(invoiceFile()).constData(), &st), 0);
    // Only the owner read and write bits may be set, whatever the umask allows.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No temporary file is left behind.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).join(u','),
              QStringLiteral("Invoices.bak,Invoices.bin,profile.ini"));

    // The file is the encrypted record stream, no more and no less.
    const QByteArray plain = StoredFileCipher(storedFilePassphrase()).decrypt(read(invoiceFile()));
    EXPECT_EQ(plain, RecordStream::write(t));

    profile.reset(); // closing the profile writes the table
    // Building a new profile from the same profile.ini reads the file back, and row order
    // survives, so row 1 holds the second invoice.
    profile = std::make_unique<TPelProfile>(nullptr, folder + QStringLiteral("profile.ini"));
    ASSERT_EQ(invoices().Table().rowCount(), 2);
    EXPECT_EQ(invoices().Table().text(1, 0), QStringLiteral("2"));
}

TEST_F(InvoiceTable, HooksEncryptWithoutPaddingAsTheKnownVectorsSay)
{
    HookedTable table(folder);
    // Lengths 0 and 8192 cover the empty input and a large one; the cipher must keep each length,
    // since no padding is added.
    for (int length : {13, 5, 0, 8192}) {
        const QByteArray plain = vector(length, false);
        const QByteArray cipher = table.DoCompress(plain);
        EXPECT_EQ(cipher.size(), length);
        EXPECT_EQ(cipher.toHex(), vector(length, true).toHex()) << length;
        EXPECT_EQ(table.DoDeCompress(cipher), plain) << length;
    }
}

// The three contents are text, data encrypted under another passphrase, and an empty file, and
// each must be refused.
TEST_F(InvoiceTable, AnUnreadableFileIsReportedAndNeverReplaced)
{
    const QList<QByteArray> contents = {
        QByteArray("garbage that is not ours"),
        StoredFileCipher(QStringLiteral("another passphrase")).encrypt(QByteArray(300, 'x')),
        QByteArray(),
    };
    for (const QByteArray &content : contents) {
        QFile f(invoiceFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        try {
            invoices().Table();
            ADD_FAILURE() << "a foreign file was loaded";
        } catch (const PelFormatError &e) {
            // The message names the file in the platform's native separator form.
            EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(invoiceFile()))) << e.what();
        }
        EXPECT_FALSE(invoices().IsOpen());
        EXPECT_FALSE(profile->Changed());
        // A save and a close after a failed open must not write over the file, which the byte
        // comparison below proves.
        invoices().SaveTable();
        profile->CloseTables();
        EXPECT_EQ(read(invoiceFile()), content);
    }
    // A truncated file of ours.
    QFile::remove(invoiceFile());
    addInvoice(invoices().Table(), QStringLiteral("will be cut"));
    invoices().SaveTable();
    invoices().CloseTable();
    const QByteArray whole = read(invoiceFile());
    QFile f(invoiceFile());
    // Cuts the last three bytes of a valid file so that only the tail is missing.
    ASSERT_TRUE(f.resize(whole.size() - 3));
    EXPECT_THROW(invoices().Table(), PelFormatError);
    invoices().CloseTable();
    // Closing after the failed read leaves the shortened file as it was.
    EXPECT_EQ(read(invoiceFile()), whole.left(whole.size() - 3));
}

// A table that cannot be written on close keeps its rows, so that the user
// can be told and the save tried again.
TEST_F(InvoiceTable, ACloseThatCannotWriteKeepsTheRowsAndSaysWhy)
{
    addInvoice(invoices().Table(), QStringLiteral("INV-1"));
    addInvoice(invoices().Table(), QStringLiteral("INV-2"));
    // Moving the folder away makes every write on close fail.
    const QString away = platform.root() + QStringLiteral("away");
    ASSERT_TRUE(QDir().rename(folder, away)); // the folder is gone

    const QString message = messageOf([&] { profile->CloseTables(); });
    EXPECT_TRUE(message.contains(QDir::toNativeSeparators(invoiceFile()))) << message.toStdString();
    // This is the system's text for the missing folder, so the reason reaches the user along with
    // the path.
    EXPECT_TRUE(message.contains(QStringLiteral("No such file or directory"))) << message.toStdString();
    ASSERT_TRUE(invoices().IsOpen());
    EXPECT_EQ(invoices().Table().rowCount(), 2);

    // With the folder back, a second close writes and closes, and reopening loads the two rows.
    ASSERT_TRUE(QDir().rename(away, folder));
    profile->CloseTables();
    EXPECT_FALSE(invoices().IsOpen());
    EXPECT_EQ(invoices().Table().rowCount(), 2);
}

TEST_F(InvoiceTable, DeleteDateRemovesOneDayAndLeavesTheCallersFilter)
{
    MemoryTable &t = invoices().Table();
    addInvoice(t, QStringLiteral("a"), QDate(2013, 1, 15));
    addInvoice(t, QStringLiteral("b"), QDate(2013, 1, 16));
    addInvoice(t, QStringLiteral("c"), QDate(2013, 1, 16));
    addInvoice(t, QStringLiteral("d"));
    // A filter set by the caller must be the same after DeleteDate, which filters on its own.
    t.setFilter(QStringLiteral("InvoiceNo='c'"));
    t.setFiltered(true);

    // The date is month/day/year; both rows of that day go, leaving a and d.
    invoices().DeleteDate(QStringLiteral("01/16/2013"));
    EXPECT_EQ(t.rowCount(), 2);
    EXPECT_EQ(t.filter(), QStringLiteral("InvoiceNo='c'"));
    EXPECT_TRUE(t.filtered());
    const QByteArray saved = read(invoiceFile());
    EXPECT_FALSE(saved.isEmpty());

    invoices().DeleteDate(QStringLiteral("02/01/2013")); // no rows: saved unchanged
    EXPECT_EQ(t.rowCount(), 2);
    // Backup and file both still equal the earlier save, so a date with no rows leaves the saved
    // contents as they were.
    EXPECT_EQ(read(folder + QStringLiteral("Invoices.bak")), saved);
    EXPECT_EQ(read(invoiceFile()), saved);
    EXPECT_EQ(t.filter(), QStringLiteral("InvoiceNo='c'"));

    // Month 13, February 30, a word, an empty string and a string with a quote and a further
    // condition are all refused, and none removes a row.
    for (const char *bad : {"13/01/2013", "02/30/2013", "yesterday", "", "01/16/2013' or '1'='1"}) {
        EXPECT_THROW(invoices().DeleteDate(QLatin1StringView(bad)), PelConvertError) << bad;
        EXPECT_EQ(t.rowCount(), 2) << bad;
    }
    EXPECT_EQ(read(invoiceFile()), saved);

    // Reopening from disk shows the two remaining rows were the saved state.
    profile = std::make_unique<TPelProfile>(nullptr, folder + QStringLiteral("profile.ini"));
    EXPECT_EQ(invoices().Table().rowCount(), 2);
}

TEST_F(InvoiceTable, PurgeOldKeepsSixCalendarMonths)
{
    struct Case { QDate today; QDate firstKept; };
    // Six months back from a month end lands on the last day of a shorter month: 31 August 2025
    // gives 28 February, 2024 being a leap year gives 29 February, and 31 March 2026 gives 30
    // September 2025.
    const Case cases[] = {
        {QDate(2025, 8, 31), QDate(2025, 2, 28)},
        {QDate(2024, 8, 31), QDate(2024, 2, 29)},
        {QDate(2026, 12, 13), QDate(2026, 6, 13)},
        {QDate(2026, 3, 31), QDate(2025, 9, 30)},
    };
    for (const Case &c : cases) {
        // The test clock fixes "today" for PurgeOld.
        platform.clock->set(QDateTime(c.today, QTime(23, 0)));
        MemoryTable &t = invoices().Table();
        // The table stays open across the cases, so each case starts with no rows.
        t.clearRows();
        addInvoice(t, QStringLiteral("older"), c.firstKept.addDays(-1));
        addInvoice(t, QStringLiteral("kept"), c.firstKept);
        addInvoice(t, QStringLiteral("today"), c.today);
        addInvoice(t, QStringLiteral("undated"));
        invoices().PurgeOld();
        // Only the row a day before the first kept date goes; the undated row stays, leaving 3.
        ASSERT_EQ(t.rowCount(), 3) << c.today.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(t.locate(QStringLiteral("InvoiceNo"), QStringLiteral("older")), -1);
        EXPECT_EQ(t.text(0, 0), QStringLiteral("kept"));
    }
    invoices().CloseTable();
    // Closing writes the table and Table() reads it back, so the count shows the purge reached the
    // file.
    EXPECT_EQ(invoices().Table().rowCount(), 3); // the purge was saved
}

TEST_F(InvoiceTable, ClearAllRemovesFileAndBackup)
{
    addInvoice(invoices().Table(), QStringLiteral("1"));
    // Two saves are needed so that a backup exists for ClearAll to remove.
    invoices().SaveTable();
    invoices().SaveTable();
    ASSERT_TRUE(QFile::exists(folder + QStringLiteral("Invoices.bak")));
    invoices().ClearAll();
    EXPECT_FALSE(QFile::exists(invoiceFile()));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("Invoices.bak")));
    EXPECT_FALSE(invoices().IsOpen());
    EXPECT_TRUE(invoices().Table().isEmpty());
    // The cleared table keeps its 20 column definitions.
    EXPECT_EQ(invoices().Table().columnCount(), 20);
}

TEST_F(InvoiceTable, IsModifiedComparesTheRowCountWithTheOneAtOpening)
{
    EXPECT_FALSE(invoices().IsModified()); // never opened
    EXPECT_FALSE(profile->Changed());
    EXPECT_FALSE(invoices().IsOpen()); // asking did not open it

    MemoryTable &t = invoices().Table();
    EXPECT_FALSE(invoices().IsModified());
    addInvoice(t, QStringLiteral("1"));
    invoices().SaveTable();
    // Adding a row raises the row count above the one taken at opening, and the save does not
    // retake it.
    EXPECT_TRUE(invoices().IsModified()); // saving does not reset it
    EXPECT_TRUE(profile->Changed());      // an import makes the profile count as changed

    t.removeRow(0);
    // Back to the row count at opening, so nothing counts as modified, though the contents were
    // saved in between.
    EXPECT_FALSE(invoices().IsModified()); // the count is what counts
    invoices().CloseTable();
    EXPECT_FALSE(invoices().IsModified());
}

TEST_F(InvoiceTable, RestructureKeepsRowsAndRestoresThemWhenItFails)
{
    TPelProfileInvoices &inv = invoices();
    MemoryTable &t = inv.Table();
    addInvoice(t, QStringLiteral("1"), QDate(2013, 1, 15));
    addInvoice(t, QStringLiteral("2"), QDate(2013, 1, 16), 1);
    addInvoice(t, QStringLiteral("3"));
    MemRecord r = t.record(1);
    // Pipes, a comma and quotes in a value must come through the row transfer unchanged.
    r.setValue(QStringLiteral("CustomerName"), QStringLiteral("Ann|||Lee, \"Jr\""));
    r.setValue(QStringLiteral("PaymentAmount"), QStringLiteral("19.99"));
    t.post(1, r);
    const MemRecord before = t.record(1);

    // Adds one text column; the rows must come over with their values and the new column null.
    inv.Restructure(t, [](MemoryTable &m) { m.addField(QStringLiteral("Note"), FieldType::Text, 20); });
    ASSERT_EQ(t.rowCount(), 3);
    ASSERT_EQ(t.columnCount(), 21);
    for (int col = 0; col < 20; ++col)
        EXPECT_EQ(t.value(1, col), before.value(col)) << col;
    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE(t.isNull(row, 20));
    // Locate still works after the rebuild, so the unique index was rebuilt as well.
    EXPECT_EQ(t.locate(QStringLiteral("InvoiceNo"), QStringLiteral("3")), 2);

    // A change that cannot carry the rows over leaves the table as it was.
    EXPECT_THROW(inv.Restructure(t,
                                 [](MemoryTable &m) {
                                     m.fieldDefs()[0].type = FieldType::Integer; // "1" to "3" fit...
                                     m.fieldDefs()[9].type = FieldType::Integer;  // ...a name does not
                                 }),
                 PelConvertError);
    // The failed change leaves the row count, the 21 columns, the first column's type and the
    // name's value as they were before the call.
    EXPECT_EQ(t.rowCount(), 3);
    EXPECT_EQ(t.columnCount(), 21);
    EXPECT_EQ(t.fields()[0].type, FieldType::Text);
    EXPECT_EQ(t.value(1, 9), before.value(9));

    inv.Restructure(t, {}); // no callback: nothing happens
    EXPECT_EQ(t.columnCount(), 21);
    inv.SaveTable(); // persistence is back on
    EXPECT_TRUE(QFile::exists(invoiceFile()));
}

TEST_F(InvoiceTable, RemovingTheProfileWritesItsTablesIntoTheRenamedFolder)
{
    addInvoice(invoices().Table(), QStringLiteral("kept"));
    // Removing the profile renames its folder and writes the open tables into the new place.
    profile->Remove();
    const QString moved = platform.root() + QStringLiteral("Profiles/Removed_Profile_1/");
    EXPECT_TRUE(QFile::exists(moved + QStringLiteral("Invoices.bin")));
    // The table's path follows the rename, and its row is still in memory.
    EXPECT_EQ(invoices().FilePath(), moved + QStringLiteral("Invoices.bin"));
    EXPECT_EQ(invoices().Table().rowCount(), 1);
}
