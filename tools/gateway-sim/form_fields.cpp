/*
 * Converts between URL-encoded form text and an ordered list of name/value pairs. decodeForm
 * splits the text on "&" and on the first "=" of each part, then undoes "+" and "%XX" escapes in
 * both halves. encodeForm escapes one value, and fieldValue looks a name up in the decoded list.
 */
#include "form_fields.h"

#include <stdexcept>

namespace gatewaysim {

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // -1 marks a character that is not a hex digit; decode treats it as a malformed escape.
    return -1;
}

QString decode(const QByteArray &in)
{
    QByteArray out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in.at(i);
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // An escape needs two more characters. "%4" at the end of the input fails the bounds
            // check and throws, as does a non-hex digit in either place. "%41" appends byte 0x41
            // and skips both digits.
            const int high = i + 2 < in.size() ? hexValue(in.at(i + 1)) : -1;
            const int low = high >= 0 ? hexValue(in.at(i + 2)) : -1;
            if (low < 0)
                throw std::invalid_argument("malformed % escape");
            out += char(high * 16 + low);
            i += 2;
        } else {
            out += c;
        }
    }
    return QString::fromUtf8(out);
}

} // namespace

Fields decodeForm(const QByteArray &text)
{
    Fields fields;
    // Empty text yields no fields, where splitting it would have yielded one empty-named field.
    if (text.isEmpty())
        return fields;
    for (const QByteArray &part : text.split('&')) {
        const qsizetype eq = part.indexOf('=');
        // A part without "=" becomes a name with an empty value. Only the first "=" splits, so
        // "a==b" gives value "=b".
        if (eq < 0)
            fields.append({decode(part), QString()});
        else
            fields.append({decode(part.left(eq)), decode(part.mid(eq + 1))});
    }
    return fields;
}

QByteArray encodeForm(const QString &text)
{
    // The blank is excluded from percent-escaping only so that the replace can turn it into "+".
    return text.toUtf8().toPercentEncoding(QByteArray(" "), QByteArray(), '%').replace(' ', '+');
}

QString fieldValue(const Fields &fields, const QString &name)
{
    // The first match wins; later fields with the same name are ignored.
    for (const auto &[key, value] : fields) {
        if (key == name)
            return value;
    }
    return {};
}

} // namespace gatewaysim
