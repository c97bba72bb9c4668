/*
 * Describes the invoice table: its file name, its columns and indexes, and a validation step that
 * passes one record to ValidateInvoiceRecord with the profile's two credit-card and routing
 * switches and today's date from the platform clock.
 */
#include "invoices/profile_invoices.h"

#include "invoices/memory_table.h"
#include "invoices/record_validation.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "settings/profile.h"

TPelProfileInvoices::TPelProfileInvoices(TPelProfile &profile) : TPelProfiledMemTable(profile) {}

QString TPelProfileInvoices::GetFileName() const
{
    return QStringLiteral("Invoices.bin");
}

void TPelProfileInvoices::DefineFields(MemoryTable &table)
{
    // addField appends, so the old definitions are cleared first; a second call would otherwise
    // repeat every column, which createTable refuses.
    table.fieldDefs().clear();
    const auto text = [&](const char *name, int size, bool required = false) {
        table.addField(QLatin1StringView(name), FieldType::Text, size, required);
    };
    const auto integer = [&](const char *name, bool required = false) {
        table.addField(QLatin1StringView(name), FieldType::Integer, 0, required);
    };
    // InvoiceNo is required, so every stored invoice has a key in the index on it.
    text("InvoiceNo", 30, true);
    integer("LocationID");
    integer("CreditCardExpireMonth");
    integer("CreditCardExpireYear");
    integer("AR_BillingCustomerID");
    table.addField(QStringLiteral("Date"), FieldType::Date);
    table.addField(QStringLiteral("PaymentAmount"), FieldType::Currency);
    text("CreditCardName", 50);
    text("CreditCardNumber", 50);
    text("CustomerName", 50);
    text("Address1", 50);
    text("Address2", 50);
    text("City", 64);
    text("State", 2);
    text("Zip", 11);
    text("PaymentType", 30);
    text("PaymentMethod", 30);
    integer("ServiceType", true);
    integer("VaultType", true);
    integer("Finalized", true);

    table.indexDefs().clear();
    table.addIndex(IndexDef{QStringLiteral("Invoice"), QStringLiteral("InvoiceNo"), true, true, false});
    table.addIndex(IndexDef{QStringLiteral("Date"), QStringLiteral("Date"), false, false, true});
}

void TPelProfileInvoices::AfterOpen()
{
    // Adds nothing to the profiled table's behaviour.
    TPelProfiledMemTable::AfterOpen();
}

bool TPelProfileInvoices::ValidateRecord(InvoiceRecord &record, QStringList &errors)
{
    // The switches are read from the profile on each call, so a changed setting applies to the
    // next record.
    const ValidationSwitches switches{Profile().ForceValidCreditCardNumbers(), Profile().ForceValidRoutingNumbers()};
    return ValidateInvoiceRecord(record, errors, switches, Platform::clock().today());
}
