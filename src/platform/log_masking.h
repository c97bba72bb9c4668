#pragma once

#include <QString>

// What a log file or a crash report must never hold in the clear: card and
// account numbers and passwords, wherever a message carries them (a
// gateway's answer text, an error message, a request body).
namespace LogMasking {

// Every run of 13 to 19 digits, in groups joined by single blanks or
// hyphens, keeps its first two and last four digits; the digits between
// become "X" (separators stay). Longer or shorter runs stay as they are.
QString MaskCardRuns(const QString &text);

// The values of the form fields "password", "ccnumber" and "checkaccount"
// (any letter case, as in a request body or address): a password becomes
// "********", a number keeps only its last four characters.
QString MaskFormFields(const QString &text);

// All characters but the last four become "X".
QString KeepLastFour(const QString &number);

// Both of the above: what goes into the traffic log and the crash log.
inline QString MaskPaymentData(const QString &text) { return MaskCardRuns(MaskFormFields(text)); }

} // namespace LogMasking
