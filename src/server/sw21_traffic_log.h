#pragma once

#include <QString>

// The daily traffic log of the server exchange: Logs/Pellucan_<yyyyMMdd>.log
// under the data folder, CR LF line ends. Callers decide whether logging is on.

// Today's log file; creates the Logs folder (and missing parents). Throws
// PelIoError when the folder cannot be made.
QString TrafficLogFileName(const QString &dataFolder);

// Appends "<date> <time> - <message>" with card and account numbers and
// passwords masked, in the server's elements and anywhere else in the
// message (LogMasking); a new file starts with its header line and an empty line. The
// file is opened and closed for each entry. Throws PelIoError.
void WriteTrafficLog(const QString &dataFolder, const QString &message);

// Keeps the first two and last four characters of every <CreditCardNumber>
// content longer than six characters and writes "X" for the rest. An
// opening tag without a closing tag ends the masking.
QString MaskCardNumbers(const QString &text);

// A bank account travels in <CreditCardName> (where a card has its holder's
// name) and in a vault record's <check_account>, and shows up where a name
// belongs (<CustomerName>): content that is a number (digits, blanks,
// hyphens, after an optional savings mark "S") keeps only its last four
// characters.
QString MaskAccountNumbers(const QString &text);

// Replaces the content of every <AgentPassword> and <UserPassword> element
// with a fixed mask, so neither the password nor its length is logged.
QString MaskPasswords(const QString &text);
