#pragma once

#include "invoices/profiled_mem_table.h"

#include <QStringList>

class InvoiceRecord;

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

protected:
    void DefineFields(MemoryTable &table) override;
    void AfterOpen() override;
    QString GetFileName() const override;
};
