/*
 * Checks the Payscape results table that a profile owns: its eleven columns and one index, how
 * AddResult stores and cuts values, the upgrade of a nine-column file, the purge of old records,
 * and how changes and gateway settings are tracked and saved. Each test works in a profile folder
 * under the test platform root. reopen() throws the profile away and loads it again from disk, so
 * each check after it reads what was actually written rather than what sits in memory.
 */
#include "payments/payscape.h"

#include "invoices/memory_table.h"
#include "platform/errors.h"
#include "settings/profile.h"
#include "test_platform.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

// Fixture shared by every test below; the profile is created in the constructor, so each test
// starts with it already open.
struct ResultsTable : ::testing::Test
{
    TestPlatform platform; // today is 2026-12-13
    // Ends in a slash so that file names such as profile.ini can be appended directly.
    QString folder = platform.root() + QStringLiteral("Profiles/Profile_1/");
    std::unique_ptr<TPelProfile> profile;

    ResultsTable()
    {
        QDir().mkpath(folder);
        reopen();
    }
    void reopen()
    {
        // The old profile is released before the new one opens the same files; releasing it writes
        // pending results, as the Changed test shows.
        profile.reset();
        profile = std::make_unique<TPelProfile>(nullptr, folder + QStringLiteral("profile.ini"));
    }
    TPelPayscape &payscape() { return profile->Payscape(); }
    QString resultsFile() const { return folder + QStringLiteral("Payscape.Log"); }

    void installOldFile() const
    {
        // QFile::copy does not overwrite an existing file, so any earlier copy is removed first.
        QFile::remove(resultsFile());
        ASSERT_TRUE(QFile::copy(QStringLiteral(PELLUCAN_TESTDATA_DIR "/tables/Payscape_nine_columns.Log"),
                                resultsFile()));
        // The copy keeps the permissions of the test data file; owner read and write lets later
        // saves and purges rewrite it.
        QFile::setPermissions(resultsFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
};

// Builds an approved answer with every field filled; the pipes in the customer name check that
// such characters come back unchanged.
PayscapeResult answer(const QString &invoice, const QDateTime &at)
{
    PayscapeResult r;
    r.invoiceNo = invoice;
    r.timeStamp = at;
    r.response = 1;
    r.responseCode = 100;
    r.responseText = QStringLiteral("SUCCESS");
    r.authCode = QStringLiteral("123456");
    r.transactionID = QStringLiteral("99887766");
    r.avsResponse = QStringLiteral("Y");
    r.cvvResponse = QStringLiteral("M");
    r.paymentAmount = Currency::fromCents(4999);
    r.customerName = QStringLiteral("Ann|||Lee");
    return r;
}

} // namespace

TEST_F(ResultsTable, NewTableHasElevenColumnsInOrder)
{
    MemoryTable &t = payscape().Table();
    const FieldDefs expected = {
        {QStringLiteral("InvoiceNo"), FieldType::Text, 30, true},
        {QStringLiteral("TimeStamp"), FieldType::DateTime, 0, true},
        {QStringLiteral("Response"), FieldType::Integer, 0, true},
        {QStringLiteral("ResponseCode"), FieldType::Integer, 0, true},
        {QStringLiteral("ResponseText"), FieldType::Text, 256, false},
        {QStringLiteral("Authcode"), FieldType::Text, 256, false},
        {QStringLiteral("TransactionID"), FieldType::Text, 256, false},
        {QStringLiteral("AVSResponse"), FieldType::Text, 1, false},
        {QStringLiteral("CVVResponse"), FieldType::Text, 1, false},
        {QStringLiteral("PaymentAmount"), FieldType::Currency, 0, false},
        {QStringLiteral("CustomerName"), FieldType::Text, 50, false},
    };
    EXPECT_EQ(t.fields(), expected);
    ASSERT_EQ(t.indexes().size(), 1);
    EXPECT_EQ(t.indexes()[0], (IndexDef{QStringLiteral("Invoice"), QStringLiteral("InvoiceNo"), false, false, true}));
    EXPECT_EQ(payscape().FilePath(), resultsFile());
    EXPECT_FALSE(payscape().IsModified()); // opening and upgrading is no change
}

TEST_F(ResultsTable, AddResultStoresEveryValueCutToItsColumnInOrderAdded)
{
    PayscapeResult first = answer(QStringLiteral("5001"), QDateTime(QDate(2026, 12, 13), QTime(9, 30, 1, 500)));
    // The AVS column holds one character, so "YZ" must come back as "Y".
    first.avsResponse = QStringLiteral("YZ");
    // 300 characters against a 256-character column: only the first 256 are kept.
    first.responseText = QString(300, u'x');
    payscape().AddResult(first);
    // Several answers for one invoice are all kept, oldest first.
    payscape().AddResult(answer(QStringLiteral("5001"), QDateTime(QDate(2026, 12, 13), QTime(9, 31))));
    payscape().AddResult(answer(QStringLiteral("4000"), QDateTime(QDate(2026, 12, 13), QTime(9, 32))));
    // Saved and reopened so the values below are read from the file.
    payscape().SaveTable();
    reopen();

    MemoryTable &t = payscape().Table();
    ASSERT_EQ(t.rowCount(), 3);
    const auto v = [&](int row, const char *column) { return t.value(row, QLatin1StringView(column)); };
    EXPECT_EQ(v(0, "InvoiceNo").toString(), QStringLiteral("5001"));
    EXPECT_EQ(v(0, "TimeStamp").toDateTime(), QDateTime(QDate(2026, 12, 13), QTime(9, 30, 1, 500)));
    EXPECT_EQ(v(0, "Response").toInt(), 1);
    EXPECT_EQ(v(0, "ResponseCode").toInt(), 100);
    EXPECT_EQ(v(0, "ResponseText").toString(), QString(256, u'x'));
    EXPECT_EQ(v(0, "AuthCode").toString(), QStringLiteral("123456")); // found whatever the case
    EXPECT_EQ(v(0, "TransactionID").toString(), QStringLiteral("99887766"));
    EXPECT_EQ(v(0, "AVSResponse").toString(), QStringLiteral("Y"));
    EXPECT_EQ(v(0, "CVVResponse").toString(), QStringLiteral("M"));
    EXPECT_EQ(v(0, "PaymentAmount").value<Currency>(), Currency::fromCents(4999));
    EXPECT_EQ(v(0, "CustomerName").toString(), QStringLiteral("Ann|||Lee"));
    // Row 2 is 4000 although it sorts before 5001, so rows stay in the order added rather than the
    // order of the InvoiceNo index.
    EXPECT_EQ(v(2, "InvoiceNo").toString(), QStringLiteral("4000"));

    // A result without an invoice number is refused with PelError, and the row count stays at 3.
    PayscapeResult noInvoice = answer(QString(), QDateTime(QDate(2026, 12, 13), QTime(10, 0)));
    EXPECT_THROW(payscape().AddResult(noInvoice), PelError);
    EXPECT_EQ(t.rowCount(), 3);
}

TEST_F(ResultsTable, AnOldFileGainsTheTwoColumnsAndKeepsItsRecords)
{
    installOldFile();
    reopen();
    MemoryTable &t = payscape().Table();
    // The two missing columns are appended after the nine old ones, at indexes 9 and 10.
    ASSERT_EQ(t.columnCount(), 11);
    EXPECT_EQ(t.fields()[9].name, QStringLiteral("PaymentAmount"));
    EXPECT_EQ(t.fields()[10], (FieldDef{QStringLiteral("CustomerName"), FieldType::Text, 50, false}));
    ASSERT_EQ(t.rowCount(), 3);
    EXPECT_EQ(t.text(0, 0), QStringLiteral("1001"));
    EXPECT_EQ(t.dateTime(0, 1), QDateTime(QDate(2026, 6, 12), QTime(23, 59, 59)));
    EXPECT_EQ(t.text(0, 4), QStringLiteral("SUCCESS"));
    EXPECT_EQ(t.text(0, 5), QStringLiteral("123456"));
    EXPECT_EQ(t.text(0, 8), QStringLiteral("M"));
    EXPECT_EQ(t.integer(1, 2), 2);
    EXPECT_EQ(t.text(2, 4), QStringLiteral("Invalid card"));
    // Records from the old file get null, not zero or empty, in the added columns.
    for (int row = 0; row < 3; ++row) {
        EXPECT_TRUE(t.isNull(row, 9));
        EXPECT_TRUE(t.isNull(row, 10));
    }
    // Adding the columns alone does not mark the table modified; it is written only with the next
    // real change.
    EXPECT_FALSE(payscape().IsModified());

    // The upgraded table is written at the next save and opens as it is.
    payscape().AddResult(answer(QStringLiteral("1004"), QDateTime(QDate(2026, 12, 13), QTime(9, 45))));
    payscape().SaveTable();
    reopen();
    EXPECT_EQ(payscape().Table().rowCount(), 4);
    // The saved file now has eleven columns, so reopening it needs no further upgrade.
    EXPECT_EQ(payscape().Table().columnCount(), 11);
}

TEST_F(ResultsTable, PurgeRemovesExactlyTheRecordsBeforeSixMonthsAgoAndKeepsTheFilter)
{
    installOldFile();
    reopen();
    MemoryTable &t = payscape().Table();
    // A filter is set before the purge so the test can show the purge leaves it in place.
    t.setFilter(QStringLiteral("Response=3"));
    t.setFiltered(true);
    payscape().PurgeOldResults(); // today 2026-12-13: the cut-off is 06/13/2026 00:00
    // Invoice 1001 is stamped one second before the cut-off and is removed; 1002 and 1003 are on
    // or after it and stay.
    ASSERT_EQ(t.rowCount(), 2);
    EXPECT_EQ(t.text(0, 0), QStringLiteral("1002"));
    EXPECT_EQ(t.text(1, 0), QStringLiteral("1003"));
    EXPECT_EQ(t.filter(), QStringLiteral("Response=3"));
    EXPECT_TRUE(t.filtered());
    // A purge that removes rows counts as a modification and is written out, as the reopen shows.
    EXPECT_TRUE(payscape().IsModified());
    reopen();
    EXPECT_EQ(payscape().Table().rowCount(), 2); // the purge was saved
}

TEST_F(ResultsTable, ChangedCountsSettingsAndRecordsButTheProfileOnlyInvoices)
{
    EXPECT_FALSE(payscape().Changed());
    payscape().SetPassword(QStringLiteral("new"));
    EXPECT_TRUE(payscape().Changed());
    EXPECT_TRUE(payscape().IsModified());
    // Payscape settings changes are tracked separately; the profile's own flag stays false.
    EXPECT_FALSE(profile->Changed());
    // Cleared so the next check sees only the effect of AddResult.
    payscape().SetChanged(false);

    payscape().AddResult(answer(QStringLiteral("1"), QDateTime(QDate(2026, 12, 13), QTime(9, 0))));
    EXPECT_TRUE(payscape().Changed());
    EXPECT_FALSE(profile->Changed());

    // Releasing the profile writes the results.
    reopen();
    EXPECT_EQ(payscape().Table().rowCount(), 1);
    // A freshly loaded table starts unchanged even though it holds a row.
    EXPECT_FALSE(payscape().Changed());
}

TEST_F(ResultsTable, GatewaySettingsHaveDefaultsAndAreKeptOnlyWhenSet)
{
    EXPECT_EQ(payscape().GatewayHost(), QStringLiteral("secure.payscapegateway.com"));
    EXPECT_EQ(payscape().TestUsername(), QStringLiteral("demo"));
    EXPECT_EQ(payscape().TestPassword(), QStringLiteral("vorpalix"));
    EXPECT_TRUE(payscape().GatewayTrustedCertSHA256().isEmpty());
    // With nothing set, saving writes no gateway keys; the defaults live only in code.
    profile->Save();
    EXPECT_FALSE(decryptedText(profile->FileName()).contains(QStringLiteral("GatewayHost")));

    payscape().SetGatewayHost(QStringLiteral("127.0.0.1:8443"));
    // Changing a gateway setting raises the settings flag, which Save then relies on.
    EXPECT_TRUE(payscape().SettingsChanged());
    payscape().SetGatewayTrustedCertSHA256(QStringLiteral("AB12"));
    payscape().SetTestPassword(QStringLiteral("other"));
    profile->Save();
    const QString text = decryptedText(profile->FileName());
    // Only the three values that were set are written, in this order, each ending in CR LF.
    EXPECT_TRUE(text.contains(QStringLiteral("GatewayHost=127.0.0.1:8443\r\nTrustedCertSHA256=AB12\r\n"
                                             "TestPassword=other\r\n")))
        << text.toStdString();
    reopen();
    EXPECT_EQ(payscape().GatewayHost(), QStringLiteral("127.0.0.1:8443"));
    EXPECT_EQ(payscape().GatewayTrustedCertSHA256(), QStringLiteral("AB12"));
    // TestUsername was never set, so after reopening it still falls back to its default.
    EXPECT_EQ(payscape().TestUsername(), QStringLiteral("demo"));
    EXPECT_EQ(payscape().TestPassword(), QStringLiteral("other"));
}
