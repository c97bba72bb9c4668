#pragma once

#include "invoices/profiled_mem_table.h"

#include <QStringList>

class InvoiceRecord;
class TPelSW21Conversation;

// The profile's imported invoices ("Invoices.bin"): one row per invoice,
// keyed by InvoiceNo, with its payment data and payment state (Finalized:
// 0 to be charged, 1 paid or posted, 2 the last charge failed).
class TPelProfileInvoices : public TPelProfiledMemTable
{
public:
    explicit TPelProfileInvoices(TPelProfile &profile);

    // Checks one invoice with the profile's switches and today's date (see
    // ValidateInvoiceRecord); may exchange a bank account's numbers.
    virtual bool ValidateRecord(InvoiceRecord &record, QStringList &errors);

    // Completes, validates and stores one invoice from the server: throws
    // EImportInvoice with the problems when validation fails. A row marked
    // paid (Finalized 1) is left as it is; any other row of the same number
    // is replaced whole.
    void ImportInvoice(InvoiceRecord &record, TPelSW21Conversation &sw21);
    // Puts the customer's account details into the record: the name (with
    // its "|||" or "|C" marker), Address2, City and State. Asks nothing
    // when an identifier is missing or 0; throws when the account record
    // lacks one of its elements.
    void FetchAccountInfo(InvoiceRecord &record, TPelSW21Conversation &sw21);

protected:
    void DefineFields(MemoryTable &table) override;
    void AfterOpen() override;
    QString GetFileName() const override;
};
