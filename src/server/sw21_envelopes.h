#pragma once

#include <QByteArray>
#include <QString>

// The text rules of the SW21 agent API requests.
namespace SW21 {

// Removes leading and trailing blanks and control characters (every
// character up to and including the space).
QString TrimBlanks(const QString &text);

// Escapes a value for the character data between a start and an end tag.
QString EscapeXmlText(const QString &value);

// Escapes a value for an attribute in double quotes.
QString EscapeXmlAttribute(const QString &value);

// The bytes posted for a request text: trimmed, each inner line break
// replaced by "&", no further encoding (UTF-8 for characters beyond ASCII).
QByteArray RequestBody(const QString &requestText);

} // namespace SW21

// The identifiers are the server's own texts; they are escaped so that no
// identifier can change the shape of the request.
// "<ConnectionRequest ConnectionID=".." RequestID="">" + body + "</ConnectionRequest>"
QString WrapConnectionRequest(const QString &connectionID, const QString &body);
// "<SessionRequest SessionID=".." RequestID="">" + body + "</SessionRequest>"
QString WrapSessionRequest(const QString &sessionID, const QString &body);
