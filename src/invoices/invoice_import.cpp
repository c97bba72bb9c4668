/*
 * Pulls one day's invoices from the server into the profile's invoice table. ImportInvoices sends
 * the CSV query, reports the promised count, then walks the records one by one. ImportInvoice
 * completes each record with account details, validates it and merges it by invoice number.
 * writeRow maps the record's texts into the table row's columns within their size limits.
 * Progress, validation problems and the Back button go through the ImportSinks callbacks, and each
 * callback is called only when it is set.
 */
#include "invoices/invoice_import.h"

#include "invoices/account_info.h"
#include "invoices/invoice_record.h"
#include "invoices/memory_table.h"
#include "invoices/payment_text.h"
#include "invoices/profile_invoices.h"
#include "platform/busy_state.h"
#include "platform/clock.h"
#include "platform/crash_reporter.h"
#include "platform/platform.h"
#include "platform/regional_settings.h"
#include "server/sw21_conversation.h"
#include "server/sw21_envelopes.h"
#include "server/sw21_invoice_documents.h"
#include "settings/profile.h"

#include <QCoreApplication>

using namespace PaymentText;

namespace {

const QString kInvoiceNo = QStringLiteral("InvoiceNo");
constexpr int kInvoiceNoSize = 30;

QDate invoiceDate(const TPelProfile &profile)
{
    // An invoice date that cannot be parsed falls back to today.
    try {
        return Platform::regional().parseDate(profile.InvoiceDate());
    } catch (const PelConvertError &) {
        return Platform::clock().today();
    }
}

// IsPosted reads as true: the word TRUE in any letter case, or a number
// other than 0.
bool isPosted(const InvoiceRecord &record)
{
    const QString value = record.Value(QStringLiteral("IsPosted")).trimmed().toUpper();
    if (value == QLatin1StringView("TRUE"))
        return true;
    // Other text counts only when ReadAmount reads it as a nonzero amount: "1" is true, "0" is
    // false, and text ReadAmount cannot read is false.
    const std::optional<Currency> number = ReadAmount(value);
    return number && *number != Currency();
}

void writeRow(MemRecord &row, const InvoiceRecord &record, const QDate &date)
{
    const auto text = [&](const char *name, int size) {
        const QString column = QLatin1StringView(name);
        row.setValue(column, record.Value(column).left(size));
    };
    const auto whole = [&](const char *name) {
        const QString column = QLatin1StringView(name);
        // A missing or unreadable whole number is stored as -1.
        row.setValue(column, ReadWholeNumber(record.Value(column)).value_or(-1));
    };
    const QString cardName = record.Value(QStringLiteral("CreditCardName"));
    const QString cardNumber = record.Value(QStringLiteral("CreditCardNumber"));

    row.setValue(QStringLiteral("Finalized"), isPosted(record) ? 1 : 0);
    text("InvoiceNo", kInvoiceNoSize);
    whole("LocationID");
    whole("CreditCardExpireMonth");
    whole("CreditCardExpireYear");
    whole("AR_BillingCustomerID");
    row.setValue(QStringLiteral("Date"), date);
    row.setValue(QStringLiteral("PaymentAmount"),
                 QVariant::fromValue(ReadAmount(record.Value(QStringLiteral("PaymentAmount"))).value_or(Currency())));
    row.setValue(QStringLiteral("CreditCardName"), cardName.left(50));
    row.setValue(QStringLiteral("CreditCardNumber"), CleanCardNumber(cardNumber).left(50));
    text("CustomerName", 50);
    text("Address1", 50);
    text("Address2", 50);
    text("City", 64);
    text("State", 2);
    text("Zip", 11);
    text("PaymentType", 30);
    text("PaymentMethod", 30);
    // 0 when both card fields are empty, 2 when the card name passes IsCardHolderName, otherwise
    // 1.
    const int serviceType = cardName.isEmpty() && cardNumber.isEmpty() ? 0 : IsCardHolderName(cardName) ? 2 : 1;
    row.setValue(QStringLiteral("ServiceType"), serviceType);
    row.setValue(QStringLiteral("VaultType"), 0);
}

} // namespace

QString NoInvoicesText()
{
    return QStringLiteral("There are no invoices to process!\r\n\r\n"
                          "Go back and try another date, and/or double check your \r\n"
                          "SuccessWare data.");
}

void TPelProfileInvoices::FetchAccountInfo(InvoiceRecord &record, TPelSW21Conversation &sw21)
{
    const QString location = record.Value(QStringLiteral("LocationID"));
    const QString customer = record.Value(QStringLiteral("AR_BillingCustomerID"));
    // Without both ids, or when the conversation builds no request, the record is left as it is.
    if (location.isEmpty() || customer.isEmpty())
        return;
    const QString request = sw21.AccountInfoQueryRequest(location, customer);
    if (request.isEmpty())
        return;
    ApplyAccountInfo(record, sw21.SendSessionRequest(request));
}

void TPelProfileInvoices::ImportInvoice(InvoiceRecord &record, TPelSW21Conversation &sw21)
{
    FetchAccountInfo(record, sw21);
    QStringList problems;
    if (!ValidateRecord(record, problems))
        throw EImportInvoice(problems.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));

    MemoryTable &table = Table();
    // Stored cut to the column: looked up the same way, so that a second
    // import of a long number finds its row.
    const QString key = record.Value(kInvoiceNo).left(kInvoiceNoSize);
    // An empty key never matches, so an invoice without a number is always appended as a new row.
    const int existing = key.isEmpty() ? -1 : table.locate(kInvoiceNo, key);
    // A finalized row is left untouched, and the invoice counts as imported with no error.
    if (existing >= 0 && table.integer(existing, table.field(QStringLiteral("Finalized"))) == 1)
        return;
    MemRecord row = existing >= 0 ? table.record(existing) : table.newRecord();
    writeRow(row, record, invoiceDate(Profile()));
    // append and post change nothing when they throw: there is no edit to cancel.
    if (existing >= 0)
        table.post(existing, row);
    else
        table.append(row);
}

void ImportInvoices(TPelSW21Conversation &sw21, TPelProfile &profile, const ImportSinks &sinks)
{
    const QDomDocument answer = sw21.SendSessionRequest(sw21.BuildCSVQuery());
    // Lets the window handle input that arrived during the request.
    QCoreApplication::processEvents();
    if (IsEmptyAnswer(answer))
        return;
    const TXMLSwAgrCSVQueryDataType data = GetSwAgrCSVQueryResponse(answer).SwAgrCSVQueryData();
    const int total = data.TotalRows();
    if (total <= 0) {
        // Back is enabled before the throw so the user can pick another date.
        if (sinks.EnableBack)
            sinks.EnableBack();
        throw PelError(NoInvoicesText());
    }
    if (sinks.SetProgressMax)
        sinks.SetProgressMax(total);

    TPelProfileInvoices &invoices = profile.Invoices();
    invoices.Table(); // a table that cannot be read ends the import here
    // One pass over the records: the answer's own count rules, and the first
    // record it promises but lacks ends the import.
    auto it = data.begin();
    for (int i = 0; i < total; ++i, ++it) {
        QCoreApplication::processEvents();
        // Between two invoices is the safe point to stop when the program asks.
        if (BusyState::instance().cancelRequested())
            throw PelCancelledError();
        if (it == data.end())
            SW21Values::ThrowIndexError(i, i);
        // Built from the answer's fields, so a repeated field name keeps its first value.
        InvoiceRecord record((*it).Fields());
        try {
            invoices.ImportInvoice(record, sw21);
        } catch (const EImportInvoice &problems) {
            // The number shown is the record's full InvoiceNo, not the cut key used for lookup.
            if (sinks.AddError)
                sinks.AddError(record.Value(kInvoiceNo), problems.message());
        } catch (const PelCancelledError &) {
            throw; // the wait was cut short: no failure of this invoice
        } catch (const std::exception &e) {
            // Any other failure is logged, and the loop goes on with the next invoice.
            CrashReporter::instance().HandledException(e);
        }
        // Every record steps the bar, whether it imported, failed validation or failed otherwise,
        // so the bar ends at total.
        if (sinks.StepProgress)
            sinks.StepProgress();
    }
}
