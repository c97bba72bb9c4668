#pragma once

#include "platform/currency.h"

#include <QString>

// The small text rules shared by the import and the processing run for the
// payment data of an invoice. A record's CreditCardName holds the card
// holder for a card and the account number for a bank account; its
// CreditCardNumber the card number or the routing number.
namespace PaymentText {

// True unless the text (after one leading "S" or "s", the savings mark of
// an account number) reads as a whole number other than 0.
bool IsCardHolderName(const QString &text);
// Removes the "-" separators of a card number; a number with more than 16
// digits loses what follows its last "-" (a suffix such as "-123").
QString CleanCardNumber(const QString &text);
// CleanCardNumber, then only the characters 0 to 9.
QString DigitsOnly(const QString &text);
// A 12-character routing number beginning with 627, 636, 637 or 699 loses
// that prefix; any other text is returned unchanged.
QString StripRoutingPrefix(const QString &text);
// The ABA check digit of the first 8 characters (a non-digit counts as 0),
// or -1 for a text shorter than 8.
int RoutingCheckDigit(const QString &text);
// Exactly 9 characters whose ninth is the check digit of the first 8.
bool HasValidRoutingCheckDigit(const QString &text);

// A whole number of 32 bits, or nothing (empty text, not a number).
std::optional<int> ReadWholeNumber(const QString &text);
// An amount written with a point or the system's decimal separator, to
// four decimals; nothing when the text is no such number.
std::optional<Currency> ReadAmount(const QString &text);

} // namespace PaymentText
