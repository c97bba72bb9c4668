/*
 * Splits a stored customer name at its first "|||" marker, or else at its first blank, and removes
 * the first "|C" company marker from each result.
 */
#include "payments/customer_name.h"

namespace {

const QString kNameMarker = QStringLiteral("|||");
const QString kCompanyMarker = QStringLiteral("|C");

// Removes only the first occurrence of the marker, and text without the marker comes back
// unchanged.
QString withoutFirst(QString text, const QString &marker)
{
    const qsizetype at = text.indexOf(marker);
    if (at >= 0)
        text.remove(at, marker.size());
    return text;
}

} // namespace

namespace CustomerName {

QString FirstNamePart(const QString &name)
{
    qsizetype at = name.indexOf(kNameMarker);
    if (at < 0)
        at = name.indexOf(u' ');
    // For "Mary Ann Lee" the blank at index 4 gives "Mary". "Acme|C" has no separator at all, so
    // it gives an empty string.
    return at < 0 ? QString() : withoutFirst(name.left(at), kCompanyMarker);
}

QString LastNamePart(const QString &name)
{
    QString rest = name;
    if (const qsizetype at = name.indexOf(kNameMarker); at >= 0)
        rest = name.mid(at + kNameMarker.size());
    else if (const qsizetype blank = name.indexOf(u' '); blank >= 0)
        rest = name.mid(blank + 1);
    return withoutFirst(rest, kCompanyMarker);
}

QString DisplayName(const QString &name)
{
    QString text = name;
    if (const qsizetype at = text.indexOf(kNameMarker); at >= 0)
        text.replace(at, kNameMarker.size(), QStringLiteral(" "));
    return withoutFirst(text, kCompanyMarker);
}

bool IsCompanyName(const QString &name)
{
    return name.contains(kCompanyMarker);
}

} // namespace CustomerName
