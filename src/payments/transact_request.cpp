#include "payments/transact_request.h"

#include "platform/currency.h"

qsizetype TransactRequest::indexOf(const QString &name) const
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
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
    for (const Entry &entry : m_entries) {
        if (!body.isEmpty())
            body += '&';
        body += FormEncode(entry.first);
        body += '=';
        body += FormEncode(entry.second);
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
        for (const char c : "*@._-$!'()")
            if (c)
                keep[int(c)] = true;
    }
};
constexpr KeptBytes kKept;

} // namespace

QByteArray FormEncode(const QString &text)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = text.toUtf8();
    QByteArray out(bytes.size() * 3, Qt::Uninitialized);
    char *to = out.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (kKept.keep[b]) {
            *to++ = c;
        } else if (b == ' ') {
            *to++ = '+';
        } else {
            *to++ = '%';
            *to++ = hex[b >> 4];
            *to++ = hex[b & 0x0f];
        }
    }
    out.truncate(to - out.constData());
    return out;
}

QString FormatGatewayAmount(const QString &text)
{
    QString plain = text;
    plain.remove(u'$').remove(u'-').remove(u',');
    const Currency amount = Currency::parse(plain.trimmed()).value_or(Currency());
    return amount.rounded(2).toPlainString(2);
}
