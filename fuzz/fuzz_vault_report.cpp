// The gateway's reports (query.php): the customer vault report, an XML
// document of vault records or an error, read into the vault table and
// matched against invoices; and the transaction report of an order, the
// same input read as one.

#include "fuzz_support.h"

#include "payments/customer_vault.h"
#include "payments/gateway_invoice.h"
#include "payments/transaction_report.h"
#include "payments/vault_report_scan.h"
#include "platform/errors.h"

namespace {

// The answer, the error text and every value with its null state of one
// reading, or that it threw.
QString readingOf(const QByteArray &report, bool quick)
{
    TPelCustomerVault vault;
    vault.PrepareCustomerVault();
    QString error = QStringLiteral("(unset)");
    QString out;
    try {
        out = vault.ReadReport(report, &error, quick) ? QStringLiteral("error ") : QStringLiteral("records ");
    } catch (const PelFormatError &) {
        return QStringLiteral("thrown");
    }
    out += error.isNull() ? QStringLiteral("(null)") : error;
    const MemoryTable &table = vault.Table();
    for (int row = 0; row < table.rowCount(); ++row)
        for (int col = 0; col < table.columnCount(); ++col)
            out += table.isNull(row, col) ? QStringLiteral("|-") : u'|' + table.text(row, col);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        ReadTransactionReport(fuzzBytes(data, size));
    } catch (const PelError &) {
    }

    // Where the quick reading takes a report, it reads what the XML
    // reader reads.
    const QByteArray report = fuzzBytes(data, size);
    if (ScanPlainVaultReport(report))
        FUZZ_CHECK(readingOf(report, true) == readingOf(report, false));

    TPelCustomerVault vault;
    vault.PrepareCustomerVault();
    QString errorText;
    bool vaultError = false;
    try {
        vaultError = vault.ReadReport(fuzzBytes(data, size), &errorText);
    } catch (const PelFormatError &) {
        vault.ClearCustomerVault();
        FUZZ_CHECK(vault.Table().rowCount() == 0);
        return 0;
    }
    if (vaultError)
        FUZZ_CHECK(vault.Table().rowCount() == 0);

    // Every row holds the nineteen columns, cut to their size.
    const MemoryTable &table = vault.Table();
    FUZZ_CHECK(table.columnCount() == TPelCustomerVault::ColumnCount);
    for (int row = 0; row < table.rowCount(); ++row)
        for (int col = 0; col < table.columnCount(); ++col)
            FUZZ_CHECK(table.text(row, col).size() <= 64);

    // A card invoice, a bank invoice and one without payment data, each
    // against the ids of the report and one it does not hold.
    GatewayInvoice card;
    card.creditCardNumber = QStringLiteral("4111111111111111");
    card.creditCardName = QStringLiteral("Jane Doe");
    card.serviceType = 2;
    GatewayInvoice bank;
    bank.creditCardNumber = QStringLiteral("011000028");
    bank.creditCardName = QStringLiteral("123456789");
    bank.serviceType = 1;
    const GatewayInvoice none;
    QStringList ids{QStringLiteral("AR_1234")};
    for (int row = 0; row < table.rowCount() && row < 8; ++row)
        ids.append(table.text(row, 0));
    for (const QString &id : ids)
        for (const GatewayInvoice &invoice : {card, bank, none})
            vault.Classify(id, invoice);

    vault.ClearCustomerVault();
    FUZZ_CHECK(vault.Table().rowCount() == 0 && vault.Table().columnCount() == 0);
    return 0;
}
