#pragma once

#include <QString>

// The stored customer name: "First|||Last" for a person, "Company|C" for
// a company, or a plain name when the server gave no account details. The
// same splitting serves a card holder's name ("Mary Ann Lee"). Removal and
// replacement act on the first occurrence of a marker only.
namespace CustomerName {

// Before the first "|||"; without it, before the first blank; without
// either, empty. "|C" removed.
QString FirstNamePart(const QString &name);
// After the first "|||"; without it, after the first blank; without
// either, the whole text. "|C" removed.
QString LastNamePart(const QString &name);
// "|||" turned into one blank, "|C" removed.
QString DisplayName(const QString &name);
// The text holds the company marker "|C".
bool IsCompanyName(const QString &name);

} // namespace CustomerName
