/*
 * Keeps a request's entries in a list searched linearly by case-insensitive name, and turns them
 * into a form-encoded body only when Body is called. AppendFormEncoded writes straight into a
 * buffer grown for the worst case of three output bytes per input byte, then trims it to what was
 * written. FormatGatewayAmount normalises amount text for a request.
 */
#include "payments/transact_request.h"

#include "platform/currency.h"

qsizetype TransactRequest::indexOf(const QString &name) const
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        // The first match wins; since entries are only added through Set, which replaces a present
        // name, no two names equal each other here ("Amount" and "amount" share one entry).
        if (m_entries.at(i).first.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void TransactRequest::Set(const QString &name, const QString &value)
{
    const qsizetype at = indexOf(name);
    if (value.isEmpty()) {
        if (at >= 0)
            m_entries.removeAt(at);
    } else if (at >= 0) {
        m_entries[at].second = value;
    } else {
        m_entries.append({name, value});
    }
}

QString TransactRequest::Value(const QString &name) const
{
    const qsizetype at = indexOf(name);
    return at < 0 ? QString() : m_entries.at(at).second;
}

QByteArray TransactRequest::Body() const
{
    QByteArray body;
    qsizetype size = 0;
    for (const Entry &entry : m_entries)
        size += entry.first.size() + entry.second.size() + 2;
    // Reserves half again the raw text size as room for escapes.
    body.reserve(size + size / 2);
    for (const Entry &entry : m_entries) {
        if (!body.isEmpty())
            body += '&';
        AppendFormEncoded(body, entry.first);
        body += '=';
        AppendFormEncoded(body, entry.second);
    }
    return body;
}

namespace {

// Bytes that form encoding keeps as they are.
struct KeptBytes
{
    bool keep[256] = {};
    constexpr KeptBytes()
    {
        for (int c = 'a'; c <= 'z'; ++c)
            keep[c] = true;
        for (int c = 'A'; c <= 'Z'; ++c)
            keep[c] = true;
        for (int c = '0'; c <= '9'; ++c)
            keep[c] = true;
        // The check skips the string literal's terminating zero.
        for (const char c : "*@._-$!'()")
            if (c)
                keep[int(c)] = true;
    }
};
constexpr KeptBytes kKept;

} // namespace

void AppendFormEncoded(QByteArray &out, const QString &text)
{
    static const char hex[] = "0123456789ABCDEF";
    // Most values are ASCII: their UTF-8 is their code units.
    bool ascii = true;
    for (const QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    // For ASCII text no UTF-8 copy is made; each code unit is read directly as its byte.
    const QByteArray utf8 = ascii ? QByteArray() : text.toUtf8();
    const qsizetype count = ascii ? text.size() : utf8.size();
    const qsizetype start = out.size();
    // No byte takes more than three output bytes, so the write pointer cannot pass the resized
    // end; the truncate below drops the unused tail.
    out.resize(start + count * 3);
    char *to = out.data() + start;
    for (qsizetype i = 0; i < count; ++i) {
        const auto b = quint8(ascii ? text.at(i).unicode() : quint8(utf8.at(i)));
        if (kKept.keep[b]) {
            *to++ = char(b);
        } else if (b == ' ') {
            *to++ = '+';
        } else {
            *to++ = '%';
            *to++ = hex[b >> 4];
            *to++ = hex[b & 0x0f];
        }
    }
    out.truncate(to - out.constData());
}

QByteArray FormEncode(const QString &text)
{
    QByteArray out;
    out.reserve(text.size() * 3);
    AppendFormEncoded(out, text);
    return out;
}

QString FormatGatewayAmount(const QString &text)
{
    QString plain = text;
    plain.remove(u'$').remove(u'-').remove(u',');
    // Text that does not parse becomes 0 and gives "0.00"; because every "-" is removed, a
    // negative amount comes out without its sign.
    const Currency amount = Currency::parse(plain.trimmed()).value_or(Currency());
    return amount.rounded(2).toPlainString(2);
}
