/*
 * Reads one invoice row into the plain struct the gateway client works with, and holds the small
 * helpers for masked numbers and vault ids.
 */
#include "payments/gateway_invoice.h"

#include "invoices/memory_table.h"

GatewayInvoice GatewayInvoice::fromRow(const MemoryTable &table, int row)
{
    const auto text = [&](const char *name) { return table.value(row, QLatin1StringView(name)).toString(); };
    // A null column gives `absent` instead of toInt's 0, so a missing billing customer id reads as
    // -1 while other missing numbers read as 0.
    const auto integer = [&](const char *name, int absent) {
        const QVariant v = table.value(row, QLatin1StringView(name));
        return v.isNull() ? absent : v.toInt();
    };
    GatewayInvoice invoice;
    invoice.invoiceNo = text("InvoiceNo");
    invoice.billingCustomerId = integer("AR_BillingCustomerID", -1);
    invoice.customerName = text("CustomerName");
    invoice.paymentAmount = table.value(row, QStringLiteral("PaymentAmount")).value<Currency>();
    invoice.address1 = text("Address1");
    invoice.address2 = text("Address2");
    invoice.city = text("City");
    invoice.state = text("State");
    invoice.zip = text("Zip");
    invoice.paymentMethod = text("PaymentMethod");
    invoice.serviceType = integer("ServiceType", 0);
    invoice.creditCardNumber = text("CreditCardNumber");
    invoice.creditCardName = text("CreditCardName");
    invoice.creditCardExpireMonth = integer("CreditCardExpireMonth", 0);
    invoice.creditCardExpireYear = integer("CreditCardExpireYear", 0);
    invoice.finalized = integer("Finalized", 0);
    return invoice;
}

bool GatewayInvoice::HasUsableAccountData() const
{
    // Number and name must both be present; a masked copy such as "4111..1111" is refused.
    return !creditCardNumber.isEmpty() && !creditCardName.isEmpty() && !IsMaskedNumber(creditCardNumber);
}

bool IsMaskedNumber(const QString &number)
{
    // Any ".." anywhere in the text counts, not only in the middle.
    return number.contains(QStringLiteral(".."));
}

QString VaultIdOf(const QString &prefix, int billingCustomerId)
{
    // Prefix "AR_" and id 42 give "AR_42"; a negative id keeps its minus sign.
    return prefix + QString::number(billingCustomerId);
}
