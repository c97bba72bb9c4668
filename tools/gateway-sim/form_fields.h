#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace gatewaysim {

// The name=value fields of a form body or query string, in their order.
using Fields = QList<QPair<QString, QString>>;

// Decodes "a=1&b=x+y%26z": "+" a blank, "%" and two hex digits a byte, the
// bytes UTF-8. Throws std::invalid_argument for a malformed "%" escape.
Fields decodeForm(const QByteArray &text);

// Encodes one value for an answer: letters, digits and "-_.*" stay, a
// blank becomes "+", every other byte "%XX".
QByteArray encodeForm(const QString &text);

// The first field of that name, or empty.
QString fieldValue(const Fields &fields, const QString &name);

} // namespace gatewaysim
