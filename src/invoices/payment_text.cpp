#include "invoices/payment_text.h"

#include "platform/platform.h"
#include "platform/regional_settings.h"

namespace PaymentText {

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

bool IsCardHolderName(const QString &text)
{
    QStringView rest(text);
    if (rest.startsWith(u'S', Qt::CaseInsensitive))
        rest = rest.mid(1);
    bool ok = false;
    const qint64 number = rest.toLongLong(&ok, 10);
    return !ok || number == 0;
}

QString CleanCardNumber(const QString &text)
{
    qsizetype digits = 0;
    for (const QChar c : text)
        digits += isAsciiDigit(c) ? 1 : 0;
    QString result = text;
    // Keeping only the part before the last "-" drops a suffix; a number
    // without "-" keeps its digits, so that a mistyped card is reported as
    // too long for its brand instead of vanishing.
    const qsizetype lastDash = text.lastIndexOf(u'-');
    if (digits > 16 && lastDash >= 0)
        result.truncate(lastDash);
    result.remove(u'-');
    return result;
}

QString DigitsOnly(const QString &text)
{
    QString digits;
    for (const QChar c : CleanCardNumber(text))
        if (isAsciiDigit(c))
            digits += c;
    return digits;
}

QString StripRoutingPrefix(const QString &text)
{
    if (text.size() != 12)
        return text;
    for (const char *prefix : {"627", "636", "637", "699"})
        if (text.startsWith(QLatin1StringView(prefix)))
            return text.mid(3);
    return text;
}

int RoutingCheckDigit(const QString &text)
{
    if (text.size() < 8)
        return -1;
    static constexpr int kWeights[8] = {3, 7, 1, 3, 7, 1, 3, 7};
    int sum = 0;
    for (int i = 0; i < 8; ++i)
        sum += (isAsciiDigit(text[i]) ? text[i].unicode() - '0' : 0) * kWeights[i];
    const int r = sum % 10;
    return r == 0 ? 0 : 10 - r;
}

bool HasValidRoutingCheckDigit(const QString &text)
{
    return text.size() == 9 && text[8] == QChar(u'0' + RoutingCheckDigit(text));
}

std::optional<int> ReadWholeNumber(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

std::optional<Currency> ReadAmount(const QString &text)
{
    QString number = text.trimmed();
    // The server writes a point; an amount typed in the system's own form
    // reads as well.
    const QChar decimal = Platform::regional().decimalSeparator();
    if (decimal != u'.' && !number.contains(u'.'))
        number.replace(decimal, u'.');
    return Currency::parse(number);
}

} // namespace PaymentText
