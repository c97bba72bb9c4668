// The SW21 server's answers: one document read by every answer class, by
// the report's reading of summary and detail answers, and by the invoice
// import (invoice records, account details, validation); and the answer
// masked as the traffic log writes it.

#include "fuzz_support.h"

#include "invoices/account_info.h"
#include "invoices/invoice_record.h"
#include "invoices/payment_text.h"
#include "invoices/record_validation.h"
#include "platform/errors.h"
#include "platform/log_masking.h"
#include "report/reconciliation_answers.h"
#include "server/sw21_documents.h"
#include "server/sw21_invoice_documents.h"
#include "server/sw21_traffic_log.h"

// Fuzzes the SW21 server's answers. Each input is first masked as the traffic log masks it, and
// one more payment-data pass must change nothing. It is then parsed as one XML document and read
// by every session binder, by each detail and summary binder the two answer lists name, by the
// report's summary and detail readers, and by the invoice import. Every reading runs inside
// reading(), so a PelError from an answer ends only that reading and the next one still runs. A
// broken property aborts through FUZZ_CHECK.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzSetUp();
    return 0;
}

namespace {

// Runs one reading; the errors an answer may cause are PelErrors.
template <typename F>
void reading(F &&f)
{
    // Only PelError is swallowed; any other exception leaves the fuzz target.
    try {
        f();
    } catch (const PelError &) {
    }
}

void readHeader(const TXMLResponseHeader &h)
{
    h.Successful();
    h.ResultText();
    h.RequestID();
    // ResultCode and CheckSW21Result each get their own reading, so a throw from one still lets
    // the other run; a throw from the bare getters above ends the caller's enclosing reading
    // instead.
    reading([&] { h.ResultCode(); });
    reading([&] { CheckSW21Result(h); });
}

void readDetailRecord(const TXMLDetailRecordNode &r)
{
    r.FirstName();
    r.LastName();
    r.NextBilling();
    // The ID and amount getters may throw on bad text, so each is isolated; the name and billing
    // getters are called bare.
    reading([&] { r.AgreementID(); });
    reading([&] { r.LocationID(); });
    reading([&] { r.BillAmount(); });
}

template <typename Data>
void readRows(const Data &data)
{
    reading([&] { data.ReturnedRows(); });
    reading([&] { data.FilteredRows(); });
    reading([&] { data.TotalRows(); });
}

template <typename Response>
void readDetail(const QDomDocument &document, Response (*bind)(const QDomDocument &))
{
    reading([&] {
        const Response r = bind(document);
        readHeader(r);
        const auto data = r.DataNode();
        readRows(data);
        const int count = data.Count();
        int seen = 0;
        // Counting the iterator's steps against Count() ties begin and end to the record count the
        // data node reports.
        for (auto it = data.begin(); it != data.end(); ++it, ++seen)
            readDetailRecord(*it);
        FUZZ_CHECK(seen == count);
        // The last record is also read by index, which exercises RecordAt apart from the iterator.
        if (count > 0)
            readDetailRecord(data.RecordAt(count - 1));
        // Count is one past the last index, so this reading is out of range and only a PelError is
        // allowed.
        reading([&] { data.RecordAt(count); });
    });
}

template <typename Response>
void readSummary(const QDomDocument &document, Response (*bind)(const QDomDocument &))
{
    reading([&] {
        const Response r = bind(document);
        readHeader(r);
        const auto data = r.DataNode();
        readRows(data);
        // A throw from FirstRecord ends the whole summary reading, while each total below gets its
        // own reading.
        const auto record = data.FirstRecord();
        reading([&] { record.billTotal(); });
        reading([&] { record.totalBilled(); });
    });
}

void readSession(const QDomDocument &document)
{
    reading([&] {
        const TXMLConnectResponseType r = GetConnectResponse(document);
        readHeader(r);
        r.Version();
        r.ConnectionID();
    });
    reading([&] {
        const TXMLBeginSessionResponseType r = GetBeginSessionResponse(document);
        readHeader(r);
        r.SessionID();
        const TXMLAbilityListType list = r.AbilityList();
        for (const TXMLAbilityType ability : list) {
            ability.Name();
            ability.Enabled();
        }
        // Count is one past the last ability index, so this asks for a missing entry and only a
        // PelError is allowed.
        reading([&] { list.Ability(list.Count()); });
    });
}

// The import's path for each invoice: its fields as a record, completed
// by the account details (the same document stands in for that answer),
// validated with every check on, and the values the table takes read.
void readInvoices(const QDomDocument &document)
{
    reading([&] {
        const TXMLSwAgrCSVQueryResponseType r = GetSwAgrCSVQueryResponse(document);
        const TXMLSwAgrCSVQueryDataType data = r.SwAgrCSVQueryData();
        readRows(data);
        for (const TXMLSwAgrCSVQueryRecordType item : data) {
            InvoiceRecord record(item.Fields());
            // The same document stands in for the account-details answer; a PelError there is
            // swallowed and validation still runs on the record.
            reading([&] { ApplyAccountInfo(record, document); });
            QStringList errors;
            const bool valid = ValidateInvoiceRecord(record, errors, ValidationSwitches{true, true},
                                                     QDate(2026, 12, 13));
            // Validation must report failure exactly when it listed at least one error, and
            // success only with an empty list.
            FUZZ_CHECK(valid == errors.isEmpty());
            for (const char *name : {"LocationID", "CreditCardExpireMonth", "CreditCardExpireYear",
                                     "AR_BillingCustomerID"})
                PaymentText::ReadWholeNumber(record.Value(QLatin1StringView(name)));
            PaymentText::ReadAmount(record.Value(QStringLiteral("PaymentAmount")));
            PaymentText::ReadAmount(record.Value(QStringLiteral("IsPosted")));
            const QString cardName = record.Value(QStringLiteral("CreditCardName"));
            PaymentText::IsCardHolderName(cardName);
            PaymentText::CleanCardNumber(record.Value(QStringLiteral("CreditCardNumber")));
        }
    });
    // A record holding only LocationID 7 sends ApplyAccountInfo through the document even when it
    // holds no invoice rows.
    reading([&] {
        InvoiceRecord record;
        record.SetValue(QStringLiteral("LocationID"), QStringLiteral("7"));
        ApplyAccountInfo(record, document);
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    // As logged: nothing left that the masking would mask again.
    const QString logged = LogMasking::MaskPaymentData(
        MaskPasswords(MaskAccountNumbers(MaskCardNumbers(QString::fromUtf8(bytes)))));
    // The four masks run card numbers first, then account numbers, passwords and payment data.
    // Running MaskPaymentData again on that result must leave it unchanged.
    FUZZ_CHECK(LogMasking::MaskPaymentData(logged) == logged);

    QDomDocument document;
    try {
        // Input that is not a well-formed answer ends the run here, after the masking check has
        // already run on it.
        document = ParseSW21Answer(bytes);
    } catch (const PelFormatError &) {
        return 0;
    }
    readSession(document);
// Each answer list calls its argument once per answer name. That expands to one readDetail or
// readSummary call with the answer's Get...Response binder.
#define PEL_FUZZ_DETAIL(Name, name) readDetail(document, &Get##Name##Response);
#define PEL_FUZZ_SUMMARY(Name, name) readSummary(document, &Get##Name##Response);
    PEL_SW21_DETAIL_ANSWERS(PEL_FUZZ_DETAIL)
    PEL_SW21_SUMMARY_ANSWERS(PEL_FUZZ_SUMMARY)
#undef PEL_FUZZ_DETAIL
#undef PEL_FUZZ_SUMMARY

    // The report reads whichever query the root names.
    const QString root = document.documentElement().tagName();
    if (root.endsWith(QStringLiteral("Response"))) {
        // chopped(8) drops the eight letters of Response, so a root named XResponse makes the
        // report read query X.
        const QString query = root.chopped(8);
        reading([&] { ReadSummaryAnswer(document, query); });
        reading([&] { ReadDetailAnswer(document, query); });
    }
    // The invoice import runs last on the same document, whatever the root names.
    readInvoices(document);
    return 0;
}
