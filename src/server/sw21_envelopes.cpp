/*
 * Builds the text of agent API requests. TrimBlanks strips every character up to U+0020 from both
 * ends. EscapeXmlText and EscapeXmlAttribute fit values between tags or inside double quotes.
 * RequestBody turns a multi-line request text into the posted bytes, and the two wrappers put a
 * body inside a connection or session envelope. The wrappers trim and escape only the identifier;
 * the body is trimmed but not escaped, so it must already be markup.
 */
#include "server/sw21_envelopes.h"

#include <QStringList>

namespace SW21 {

QString TrimBlanks(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() <= 0x20)
        ++first;
    while (last > first && text.at(last - 1).unicode() <= 0x20)
        --last;
    return text.mid(first, last - first);
}

QString EscapeXmlText(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'&': out += QStringLiteral("&amp;"); break;
        case u'<': out += QStringLiteral("&lt;"); break;
        case u'>': out += QStringLiteral("&gt;"); break;
        default: out += c;
        }
    }
    return out;
}

QString EscapeXmlAttribute(const QString &value)
{
    // Quotes are replaced after the other escapes, so the new "&quot;" is not escaped a second
    // time: a"<b becomes a&quot;&lt;b.
    return EscapeXmlText(value).replace(u'"', QStringLiteral("&quot;"));
}

QByteArray RequestBody(const QString &requestText)
{
    const QString text = TrimBlanks(requestText);
    QString joined;
    joined.reserve(text.size());
    // Trimming comes first, so a trailing break adds no final "&": "a=1\r\nb=2\n" becomes a=1&b=2.
    // An empty inner line still adds one, so "a\n\nb" gives a&&b.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            // CR LF, a lone CR and a lone LF each end one line.
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            joined += u'&';
        } else {
            joined += c;
        }
    }
    return joined.toUtf8();
}

} // namespace SW21

QString WrapConnectionRequest(const QString &connectionID, const QString &body)
{
    // An empty or all-blank ID still produces the attribute, with an empty value. RequestID is
    // always written empty.
    return QStringLiteral("<ConnectionRequest ConnectionID=\"") + SW21::EscapeXmlAttribute(SW21::TrimBlanks(connectionID)) +
           QStringLiteral("\" RequestID=\"\">") + SW21::TrimBlanks(body) + QStringLiteral("</ConnectionRequest>");
}

QString WrapSessionRequest(const QString &sessionID, const QString &body)
{
    return QStringLiteral("<SessionRequest SessionID=\"") + SW21::EscapeXmlAttribute(SW21::TrimBlanks(sessionID)) +
           QStringLiteral("\" RequestID=\"\">") + SW21::TrimBlanks(body) + QStringLiteral("</SessionRequest>");
}
