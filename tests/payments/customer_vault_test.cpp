/*
 * Tests TPelCustomerVault, which reads a gateway's customer vault report (XML) into a 19-column
 * in-memory table and classifies an invoice's vault id against it, and tests the quick scanner
 * ScanPlainVaultReport. ReadReport returns true when the report holds an error_response, setting
 * the error text and leaving no rows, and throws PelFormatError on malformed XML. Each test builds
 * the table with PrepareCustomerVault before reading, and ClearCustomerVault drops the table
 * whole. Classify matches ids without regard to letter case and picks a status from whether the
 * record holds names and account data and whether the invoice carries a usable account. The last
 * test runs each report through the quick and the full reading and requires identical results.
 */
#include "payments/customer_vault.h"
#include "payments/gateway_invoice.h"
#include "payments/vault_report_scan.h"

#include "platform/errors.h"

#include <gtest/gtest.h>

namespace {

// The five records are: a lower-case id with names and card, a company with bank data, blank names
// with a card, no names and no account, and names with no account.
const QByteArray kReport = R"(<?xml version="1.0" encoding="UTF-8"?>
<nm_response>
  <customer_vault>
    <customer id="ar_1234"><customer_vault_id>ar_1234</customer_vault_id><first_name>John</first_name>
      <last_name>Smith</last_name><cc_number>4xxxxxxxxxxx1111</cc_number><cc_exp>0327</cc_exp></customer>
    <customer><customer_vault_id>AR_2</customer_vault_id><company>Acme Heating</company>
      <check_account>xxxxxx2345</check_account><check_aba>011000028</check_aba></customer>
    <customer><customer_vault_id>AR_3</customer_vault_id><first_name>  </first_name><last_name/>
      <cc_number>4xxxxxxxxxxx1111</cc_number></customer>
    <customer><customer_vault_id>AR_4</customer_vault_id><first_name></first_name><city>Salem</city></customer>
    <customer><customer_vault_id>AR_5</customer_vault_id><first_name>Ann</first_name><last_name>Lee</last_name></customer>
  </customer_vault>
</nm_response>)";

// A full card number with a card name counts as account data on the invoice.
GatewayInvoice withAccount()
{
    GatewayInvoice i;
    i.creditCardNumber = QStringLiteral("4111111111111111");
    i.creditCardName = QStringLiteral("John Smith");
    return i;
}

GatewayInvoice withoutAccount()
{
    return GatewayInvoice();
}

// A dotted card number counts as no account, as the cases below show.
GatewayInvoice masked()
{
    GatewayInvoice i = withAccount();
    i.creditCardNumber = QStringLiteral("4111..1111");
    return i;
}

struct Vault : ::testing::Test
{
    TPelCustomerVault vault;
    // The table is built before each test, since ReadReport fills an existing table.
    Vault() { vault.PrepareCustomerVault(); }
};

} // namespace

TEST_F(Vault, TableHasNineteenTextColumnsAndIsEmptiedWhole)
{
    const MemoryTable &t = vault.Table();
    // All 19 columns are text of size 64 under one index.
    ASSERT_EQ(t.columnCount(), 19);
    EXPECT_EQ(t.fields().first().name, QStringLiteral("customer_vault_id"));
    EXPECT_EQ(t.fields().last().name, QStringLiteral("account_type"));
    for (const FieldDef &f : t.fields())
        EXPECT_EQ(f.size, 64) << f.name.toStdString();
    ASSERT_EQ(t.indexes().size(), 1);
    EXPECT_EQ(t.indexes().first().name, QStringLiteral("CustomerVaultID"));

    // The root and record element names do not matter, only what sits inside customer_vault; the
    // 80-character id is cut to the 64-character field size.
    vault.ReadReport("<r><customer_vault><c><customer_vault_id>" + QByteArray(80, 'x')
                         + "</customer_vault_id></c></customer_vault></r>",
                     nullptr);
    EXPECT_EQ(t.text(0, 0).size(), 64);
    // Clearing removes columns and the index too, not only the rows.
    vault.ClearCustomerVault();
    EXPECT_EQ(t.rowCount(), 0);
    EXPECT_EQ(t.columnCount(), 0);
    EXPECT_TRUE(t.indexes().isEmpty());
}

TEST_F(Vault, ClassifiesByRecordAndInvoice)
{
    QString error;
    // false means records were read and no error_response was found.
    ASSERT_FALSE(vault.ReadReport(kReport, &error));
    EXPECT_EQ(vault.Table().rowCount(), 5);
    // Row 3 is AR_4, which has a city but no cc_exp element, so that value reads as empty.
    EXPECT_EQ(vault.Table().value(3, QStringLiteral("city")).toString(), QStringLiteral("Salem"));
    EXPECT_EQ(vault.Table().value(3, QStringLiteral("cc_exp")).toString(), QString());

    // AR_12345 is not found even though AR_1234 begins it, so ids are matched whole. A record with
    // names but no account needs an update when the invoice has an account. A missing id gives
    // AddCustomer only when the invoice can supply an account.
    const struct
    {
        const char *id;
        GatewayInvoice invoice;
        TVaultStatus status;
    } cases[] = {
        {"AR_1234", withoutAccount(), TVaultStatus::vsReady}, // letter case ignored
        {"AR_2", withAccount(), TVaultStatus::vsReady},       // a company name is a name
        {"AR_3", withAccount(), TVaultStatus::vsUpdateName},  // blank names with account data
        {"AR_4", withAccount(), TVaultStatus::vsUpdateAccount},
        {"AR_4", withoutAccount(), TVaultStatus::vsNoAccountInfo},
        {"AR_4", masked(), TVaultStatus::vsNoAccountInfo},
        {"AR_5", withAccount(), TVaultStatus::vsUpdateAccount}, // names do not matter without account data
        {"AR_9", withAccount(), TVaultStatus::vsAddCustomer},
        {"AR_9", withoutAccount(), TVaultStatus::vsNotFound},
        {"AR_9", masked(), TVaultStatus::vsNotFound},
        {"AR_12345", withAccount(), TVaultStatus::vsAddCustomer}, // no prefix match
    };
    for (const auto &c : cases)
        EXPECT_EQ(vault.Classify(QString::fromLatin1(c.id), c.invoice), c.status) << c.id;
}

TEST_F(Vault, ReportsWithoutRecordsFindNobody)
{
    // These are an empty report, whitespace, an empty root, an id outside customer_vault, and an
    // empty customer_vault; none holds a record.
    for (const QByteArray &report : {QByteArray(), QByteArray(" \r\n"), QByteArray("<nm_response/>"),
                                     QByteArray("<nm_response><other><customer_vault_id>AR_1</customer_vault_id>"
                                                "</other></nm_response>"),
                                     QByteArray("<nm_response><customer_vault/></nm_response>")}) {
        // The table is rebuilt for each report because one vault is reused across the loop.
        vault.PrepareCustomerVault();
        EXPECT_FALSE(vault.ReadReport(report, nullptr)) << report.constData();
        EXPECT_EQ(vault.Classify(QStringLiteral("AR_1"), withAccount()), TVaultStatus::vsAddCustomer);
    }
}

TEST_F(Vault, ErrorResponseAndMalformedReports)
{
    QString error;
    EXPECT_TRUE(vault.ReadReport("<nm_response><error_response>Authentication Failed</error_response></nm_response>",
                                 &error));
    EXPECT_EQ(error, QStringLiteral("Authentication Failed"));
    // An error after the records still wins.
    vault.PrepareCustomerVault();
    // The error_response comes after a record, yet the reading still reports the error and keeps
    // no rows.
    EXPECT_TRUE(vault.ReadReport("<r><customer_vault><c><customer_vault_id>AR_1</customer_vault_id></c></customer_vault>"
                                 "<error_response>Busy</error_response></r>",
                                 &error));
    EXPECT_EQ(error, QStringLiteral("Busy"));
    EXPECT_EQ(vault.Table().rowCount(), 0);
    // These are an unclosed element, plain text, two roots and a mismatched end tag; each must
    // throw rather than return.
    for (const char *bad : {"<nm_response><customer_vault>", "Authentication Failed", "<r/><r/>",
                            "<r><customer_vault><c><first_name>A</c></customer_vault></r>"})
        EXPECT_THROW(vault.ReadReport(bad, nullptr), PelFormatError) << bad;
}

TEST_F(Vault, FirstElementOfANameCountsAndNestedTextIsKept)
{
    // Of two first_name elements the first is kept, text inside nested markup is joined with its
    // entity decoded, and the unknown element is ignored.
    vault.ReadReport("<r><customer_vault><c><customer_vault_id>AR_1</customer_vault_id><first_name>Ann</first_name>"
                     "<first_name>Bob</first_name><company>A <b>&amp;</b> B</company><other>x</other></c>"
                     "</customer_vault></r>",
                     nullptr);
    ASSERT_EQ(vault.Table().rowCount(), 1);
    EXPECT_EQ(vault.Table().value(0, QStringLiteral("first_name")).toString(), QStringLiteral("Ann"));
    EXPECT_EQ(vault.Table().value(0, QStringLiteral("company")).toString(), QStringLiteral("A & B"));
}

namespace {

// Everything a reading leaves: the answer, the error text and every
// value with its null state, or the error it threw.
QString readingOf(const QByteArray &report, bool quick)
{
    // A fresh vault per call keeps the two readings from sharing state.
    TPelCustomerVault vault;
    vault.PrepareCustomerVault();
    // "(unset)" tells an untouched error text apart from a null or an empty one.
    QString error = QStringLiteral("(unset)");
    QString out;
    try {
        out = vault.ReadReport(report, &error, quick) ? QStringLiteral("error ") : QStringLiteral("records ");
    } catch (const PelFormatError &e) {
        // A thrown message becomes the result, so both readings must throw with the same text.
        return QStringLiteral("thrown ") + e.message();
    }
    out += error.isNull() ? QStringLiteral("(null)") : error;
    const MemoryTable &table = vault.Table();
    for (int row = 0; row < table.rowCount(); ++row) {
        out += u'\n';
        for (int col = 0; col < table.columnCount(); ++col)
            out += table.isNull(row, col) ? QStringLiteral("|-") : u'|' + table.text(row, col);
    }
    return out;
}

} // namespace

// The quick reading takes the plain reports gateways send and reads them
// as the XML reader does; anything beyond that form goes to the reader.
TEST(VaultReport, TheQuickReadingReadsAsTheXmlReaderDoes)
{
    struct Case
    {
        QByteArray report;
        // Whether ScanPlainVaultReport accepts the report on its own.
        bool quick;
    };
    // The accepted forms include attributes, self-closing and empty elements, repeated elements,
    // padded values, over-long values and space or a newline after the root. The rejected ones
    // include non-ASCII bytes, CR LF, comments and CDATA, a declared encoding, numeric references,
    // a duplicate attribute, mismatched tags, "]]>" in text, two roots, leading space and 40-deep
    // nesting.
    const Case cases[] = {
        {kReport, true},
        {"<?xml version=\"1.0\"?><r><error_response></error_response></r>", true},
        {"<r><error_response>A <x>b</x> &lt;c&gt;</error_response><error_response>2</error_response></r>", true},
        {"<r a='1' b=\"2\" ><customer_vault><c/><c><city/><city>x</city><zip>9</zip></c></customer_vault>"
         "<customer_vault><c><state> TN </state></c></customer_vault></r >\n",
         true},
        {"<r><customer_vault><c><first_name>" + QByteArray(80, 'a') + "</first_name></c></customer_vault></r>", true},
        // Beyond the plain form.
        {"<r><customer_vault><c><city>Nu\xc3\xb1" "ez</city></c></customer_vault></r>", false},
        {"<r><customer_vault><c><city>A\r\nB</city></c></customer_vault></r>", false},
        {"<r><!-- note --><customer_vault><c><city><![CDATA[<x>]]></city></c></customer_vault></r>", false},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><customer_vault><c><city>\xe9</city></c>"
         "</customer_vault></r>",
         false},
        {"<r><customer_vault><c><city>&#65;&amp;</city></c></customer_vault></r>", false},
        {"<r a='1' a='2'/>", false},
        {"<r><customer_vault><c><first_name>A</c></customer_vault></r>", false},
        {"<r>]]></r>", false},
        {"<r/><r/>", false},
        {" <?xml version=\"1.0\"?><r/>", false},
        {QByteArray(40, '<').replace("<", "<a>") + QByteArray(40, '<').replace("<", "</a>"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.report.constData());
        EXPECT_EQ(ScanPlainVaultReport(c.report).has_value(), c.quick);
        // Whether or not the scanner accepts, the reading with the quick path allowed must equal
        // the full XML reading.
        EXPECT_EQ(readingOf(c.report, true), readingOf(c.report, false));
    }
}
