#pragma once

#include <QDomDocument>

class InvoiceRecord;

// Puts the account details of an AccountInfoQuery answer into the record:
// the name (with its "|||" or "|C" marker), Address2, City and State. An
// empty answer, another root or no account record changes nothing; an
// account record that lacks one of its elements throws PelFormatError.
void ApplyAccountInfo(InvoiceRecord &record, const QDomDocument &answer);
