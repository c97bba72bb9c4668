#pragma once

#include "platform/errors.h"

#include <QString>

#include <functional>

class TPelProfile;
class TPelSW21Conversation;

// The validation problems that keep one invoice out of the table, one per
// line, every line ended by a line break.
class EImportInvoice : public PelError
{
public:
    using PelError::PelError;
};

// What the import screen lends the import.
struct ImportSinks
{
    std::function<void(int count)> SetProgressMax;
    std::function<void()> StepProgress;
    std::function<void(const QString &invoiceNo, const QString &problems)> AddError;
    // The user may go back and pick another date.
    std::function<void()> EnableBack;
};

// Imports the invoices of the profile's InvoiceDate from the SW21 server
// into the profile's invoice table: each completed with its customer's
// account details, validated and merged. Invoices that fail validation go
// to AddError; any other failure of one invoice goes to the crash reporter
// and the import goes on. No answer imports nothing; an answer without
// invoices throws the no-invoices message. A cancelled wait, or the
// program's cancel request between two invoices, throws PelCancelledError.
// Rows stay in memory: the table writes them at its next save or when it
// is closed. The caller holds a BusyScope: the import waits for the server.
void ImportInvoices(TPelSW21Conversation &sw21, TPelProfile &profile, const ImportSinks &sinks);

// The message of an answer without invoices.
QString NoInvoicesText();
