// A table file damaged anywhere is refused with a message that names it,
// and it stays on disk exactly as it was: nothing the program does after
// the refusal (purging, clearing, saving, closing the tables) replaces it.

#include "payments/payscape.h"
#include "platform/errors.h"
#include "table_test_support.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <functional>

namespace {

struct DamagedTables : ::testing::Test, ProfileTables
{
    QString resultsFile() const { return folder + QStringLiteral("Payscape.Log"); }

    static void put(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    // Every step that opens the table is refused naming the file, and the
    // file and its backup are left as they were.
    void expectRefusedAndKept(TPelProfiledMemTable &table, const std::function<void()> &purge,
                              const QByteArray &damaged, const std::string &what)
    {
        const QString path = table.FilePath();
        const QByteArray backup = read(table.BackupPath());
        put(path, damaged);
        const QString named = QStringLiteral("The table file \"%1\" cannot be read: ").arg(QDir::toNativeSeparators(path));
        try {
            table.Table();
            ADD_FAILURE() << what << ": loaded";
        } catch (const PelFormatError &e) {
            EXPECT_TRUE(e.message().startsWith(named)) << what << ": " << e.what();
        }
        EXPECT_THROW(purge(), PelFormatError) << what;
        EXPECT_THROW(table.ClearAll(), PelFormatError) << what;
        EXPECT_FALSE(table.IsOpen()) << what;
        table.SaveTable();
        profile->CloseTables();
        EXPECT_EQ(read(path), damaged) << what;
        EXPECT_EQ(read(table.BackupPath()), backup) << what;
    }

    // Each byte flipped in turn, then the file cut at every length.
    void everyFlipAndCut(TPelProfiledMemTable &table, const std::function<void()> &purge, const QByteArray &file)
    {
        for (qsizetype i = 0; i < file.size(); ++i) {
            QByteArray damaged = file;
            damaged[i] = char(damaged[i] ^ 0xFF);
            expectRefusedAndKept(table, purge, damaged, "byte " + std::to_string(i) + " flipped");
        }
        // Cut to nothing the file holds no table at all; that is the empty
        // file case of the table tests.
        for (qsizetype n = 1; n < file.size(); ++n)
            expectRefusedAndKept(table, purge, file.left(n), "cut to " + std::to_string(n) + " bytes");
    }
};

TEST_F(DamagedTables, InvoiceFileDamagedAnywhereIsRefusedAndKept)
{
    TPelProfileInvoices &invoices = profile->Invoices();
    MemoryTable &t = invoices.Table();
    for (int i = 0; i < 3; ++i) {
        MemRecord r = t.record(addInvoice(t, QStringLiteral("50010%1").arg(i), QDate(2026, 12, 1), i));
        r.setValue(QStringLiteral("CreditCardNumber"), QStringLiteral("6011000990139424"));
        r.setValue(QStringLiteral("PaymentAmount"), QStringLiteral("149.00"));
        t.post(i, r);
    }
    invoices.SaveTable();
    invoices.SaveTable(); // a backup to keep as well
    invoices.CloseTable();
    everyFlipAndCut(invoices, [&] { invoices.PurgeOld(); }, read(invoiceFile()));
}

TEST_F(DamagedTables, ResultsFileDamagedAnywhereIsRefusedAndKept)
{
    QFile old(QStringLiteral(PELLUCAN_TESTDATA_DIR "/tables/Payscape_nine_columns.Log"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    TPelPayscape &results = profile->Payscape();
    everyFlipAndCut(results, [&] { results.PurgeOldResults(); }, old.readAll());
}

// A large file: random damage of the kinds disks and copies cause.
TEST_F(DamagedTables, LargeFileWithRandomDamageIsRefusedAndKept)
{
    TPelProfileInvoices &invoices = profile->Invoices();
    MemoryTable &t = invoices.Table();
    for (int i = 0; i < 3000; ++i) {
        MemRecord r = t.record(addInvoice(t, QString::number(600000 + i), QDate(2026, 12, 1).addDays(-(i % 150))));
        r.setValue(QStringLiteral("CustomerName"), QStringLiteral("Customer %1|||Name").arg(i));
        r.setValue(QStringLiteral("CreditCardNumber"), QStringLiteral("4111111111111111"));
        t.post(i, r);
    }
    invoices.CloseTable();
    const QByteArray file = read(invoiceFile());
    ASSERT_GT(file.size(), 100000);

    QRandomGenerator rng(20261213);
    for (int trial = 0; trial < 40; ++trial) {
        QByteArray damaged = file;
        const qsizetype at = rng.bounded(qint64(file.size()));
        switch (trial % 4) {
        case 0: // a few bytes overwritten
            for (int n = rng.bounded(1, 17); n > 0; --n)
                damaged[(at + n) % file.size()] = char(rng.bounded(256));
            break;
        case 1: // a sector of zeros
            damaged.replace(at, qMin<qsizetype>(512, file.size() - at), QByteArray(512, '\0'));
            damaged.truncate(file.size());
            break;
        case 2: // cut short
            damaged.truncate(qMax<qsizetype>(1, at));
            break;
        case 3: // something appended
            damaged.append(QByteArray(rng.bounded(1, 5000), char(rng.bounded(256))));
            break;
        }
        if (damaged == file)
            continue;
        expectRefusedAndKept(invoices, [&] { invoices.PurgeOld(); }, damaged, "trial " + std::to_string(trial));
    }
}

} // namespace
