#pragma once

#include <QDate>
#include <QStringList>

class InvoiceRecord;

// The checks a profile asks for beyond the ones always made.
struct ValidationSwitches
{
    bool cardNumbers = false;    // card numbers must suit their brand
    bool routingNumbers = false; // routing numbers need 9 digits and a check digit
};

// Checks one invoice before it is stored: a positive amount, a customer
// name, a card that has not expired, and with the switches the card or
// routing number. Puts a bank account's account and routing numbers the
// right way round in the record. Every problem is one line of `errors`
// (cleared first); true when there is none.
bool ValidateInvoiceRecord(InvoiceRecord &record, QStringList &errors, const ValidationSwitches &switches,
                           const QDate &today);
