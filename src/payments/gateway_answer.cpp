/*
 * Parses the gateway's URL-encoded answer into name and value pairs, looks values up by name, and
 * maps response codes to texts. ParseGatewayAnswer trims the text, splits it at each "&", and
 * splits each part at its first "=". It then decodes "+" and "%" escapes in both halves as UTF-8.
 * The resulting GatewayAnswer keeps the entries in order, and its lookups use the first entry of a
 * name.
 */
#include "payments/gateway_answer.h"

#include "platform/errors.h"

namespace {

// Gives the value of one hex digit in either letter case, or -1 for any other character.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Turns "+" into a blank and each "%XX" into one byte, then reads the bytes as UTF-8, so "a%20b+c"
// becomes "a b c".
QString decode(QStringView part)
{
    // Most values hold nothing to decode.
    if (!part.contains(u'%') && !part.contains(u'+'))
        return part.toString();
    const QByteArray in = part.toUtf8();
    // The output never grows past the input: each three-byte escape yields one byte. The buffer is
    // therefore sized once and cut to length at the end.
    QByteArray out(in.size(), Qt::Uninitialized);
    char *to = out.data();
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in.at(i);
        if (c == '+') {
            *to++ = ' ';
        } else if (c == '%') {
            // The check i + 2 < size makes sure both hex digits exist. A trailing "%4" or a "%zz"
            // leaves low negative and throws.
            const int high = i + 2 < in.size() ? hexValue(in.at(i + 1)) : -1;
            const int low = high >= 0 ? hexValue(in.at(i + 2)) : -1;
            if (low < 0)
                throw PelFormatError(
                    QStringLiteral("The payment gateway's answer holds a malformed \"%\" escape."));
            *to++ = char(high * 16 + low);
            i += 2;
        } else {
            *to++ = c;
        }
    }
    out.truncate(to - out.data());
    return QString::fromUtf8(out);
}

} // namespace

// The first match wins. A missing name gives an empty string, the same as a present but empty
// value, and Contains tells the two apart.
QString GatewayAnswer::Text(const QString &name) const
{
    for (const Entry &entry : m_entries) {
        if (entry.first == name)
            return entry.second;
    }
    return {};
}

// A missing or non-numeric value counts as 0, so 0 cannot be told from an absent field.
int GatewayAnswer::Number(const QString &name) const
{
    bool ok = false;
    const int n = Text(name).toInt(&ok, 10);
    return ok ? n : 0;
}

bool GatewayAnswer::Contains(const QString &name) const
{
    for (const Entry &entry : m_entries) {
        if (entry.first == name)
            return true;
    }
    return false;
}

GatewayAnswer ParseGatewayAnswer(const QString &answer)
{
    // A line end after the last entry is not part of its value.
    const QStringView text = QStringView(answer).trimmed();
    QList<GatewayAnswer::Entry> entries;
    if (text.isEmpty())
        return GatewayAnswer();
    // Empty parts, such as the one in "a=1&&b=2", are kept and become entries with an empty name.
    for (const QStringView part : text.tokenize(u'&')) {
        const qsizetype eq = part.indexOf(u'=');
        // A part without "=" becomes a name with an empty value, and "a=b=c" gives the name "a"
        // with the value "b=c".
        if (eq < 0)
            entries.append({decode(part), QString()});
        else
            entries.append({decode(part.left(eq)), decode(part.mid(eq + 1))});
    }
    return GatewayAnswer(std::move(entries));
}

// Gives the text for a response code. Any code not listed, including the 0 that Number returns for
// a missing field, gives an empty string.
QString ResponseCodeText(int code)
{
    switch (code) {
    case 100: return QStringLiteral("Transaction was Approved");
    case 200: return QStringLiteral("Transaction was Declined by Processor");
    case 201: return QStringLiteral("Do Not Honor");
    case 202: return QStringLiteral("Insufficient Funds");
    case 203: return QStringLiteral("Over Limit");
    case 204: return QStringLiteral("Transaction not allowed");
    case 220: return QStringLiteral("Incorrect Payment Data");
    case 221: return QStringLiteral("No Such Card Issuer");
    case 222: return QStringLiteral("No card Number on file with Issuer");
    case 223: return QStringLiteral("Expired Card");
    case 224: return QStringLiteral("Invalid Expiration Date");
    case 225: return QStringLiteral("Invalid Card Security Code");
    case 240: return QStringLiteral("Call Issuer for Further Information");
    case 250: return QStringLiteral("Pick Up Card");
    case 251: return QStringLiteral("Lost Card");
    case 252: return QStringLiteral("Stolen Card");
    case 253: return QStringLiteral("Fraudulant Card");
    case 260: return QStringLiteral("Declined with further Instructions Available");
    case 261: return QStringLiteral("Declined - Stop All Recurring Payments");
    case 262: return QStringLiteral("Declined - Stop this Recurring Program");
    case 263: return QStringLiteral("Declined - Update Cardholder Data Available");
    case 264: return QStringLiteral("Declined - Retry in a few days");
    case 300: return QStringLiteral("Transaction was Rejected by Gateway");
    case 400: return QStringLiteral("Transaction Error Returned by Processor");
    case 410: return QStringLiteral("Invalid Merchant Configuration");
    case 411: return QStringLiteral("Merchant Account is Inactive");
    case 420: return QStringLiteral("Communication Error");
    case 421: return QStringLiteral("Communication Error with Issuer");
    case 430: return QStringLiteral("Duplicate Transaction at Processor");
    case 440: return QStringLiteral("Processor Format Error");
    case 441: return QStringLiteral("Invalid Transaction Information");
    case 460: return QStringLiteral("Processor Feature not Available");
    case 461: return QStringLiteral("Unsupported Card Type");
    default: return {};
    }
}
