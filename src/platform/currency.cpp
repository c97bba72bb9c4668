/*
 * Parses, rounds and formats amounts held as ten-thousandths. parse reads the sign, digits and one
 * dot by hand, and rounded and toPlainString both round the magnitude half away from zero.
 */
#include "platform/currency.h"

#include <cmath>
#include <cstdlib>

std::optional<Currency> Currency::parse(const QString &input)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    int pos = 0;
    bool negative = false;
    if (text[0] == u'-' || text[0] == u'+') {
        negative = text[0] == u'-';
        pos = 1;
    }
    std::int64_t whole = 0;
    std::int64_t frac = 0;
    int fracDigits = 0;
    bool roundUp = false;
    bool anyDigit = false;
    bool inFraction = false;
    for (; pos < text.size(); ++pos) {
        const QChar ch = text[pos];
        // Only the first dot starts the fraction; a second one fails the digit check below.
        if (ch == u'.' && !inFraction) {
            inFraction = true;
            continue;
        }
        // isDigit accepts digits of other scripts; the upper bound keeps only ASCII 0 to 9.
        if (!ch.isDigit() || ch.unicode() > '9')
            return std::nullopt;
        const int digit = ch.unicode() - '0';
        anyDigit = true;
        if (!inFraction) {
            // Keeps whole times Scale, plus the fraction and the rounding unit, inside int64.
            if (whole > (INT64_MAX / Scale - 9) / 10)
                return std::nullopt;
            whole = whole * 10 + digit;
        } else if (fracDigits < 4) {
            frac = frac * 10 + digit;
            ++fracDigits;
        } else if (fracDigits == 4) {
            // Only the fifth decimal decides the rounding; later ones are ignored: "0.00005" gives
            // raw 1.
            roundUp = digit >= 5;
            ++fracDigits;
        }
    }
    if (!anyDigit)
        return std::nullopt;
    // Pads the fraction to four places: "12.5" gives frac 5000 and raw 125000.
    for (int i = std::min(fracDigits, 4); i < 4; ++i)
        frac *= 10;
    std::int64_t raw = whole * Scale + frac + (roundUp ? 1 : 0);
    return fromRaw(negative ? -raw : raw);
}

Currency Currency::fromDouble(double value)
{
    return fromRaw(std::llround(value * double(Scale)));
}

Currency Currency::rounded(int decimals) const
{
    if (decimals >= 4)
        return *this;
    std::int64_t unit = 1;
    for (int i = decimals; i < 4; ++i)
        unit *= 10;
    const std::int64_t magnitude = std::llabs(m_raw);
    // Raw 12345 at 2 decimals: unit 100, (12345+50)/100*100 = 12300; raw -12350 gives -12400.
    const std::int64_t r = (magnitude + unit / 2) / unit * unit;
    return fromRaw(m_raw < 0 ? -r : r);
}

QString Currency::toPlainString(int decimals) const
{
    const Currency r = rounded(decimals);
    const std::int64_t magnitude = std::llabs(r.m_raw);
    QString result = QString::number(magnitude / Scale);
    if (decimals > 0) {
        // Raw 50 gives "0050", so "0.00" at two decimals or "0.005000" at six.
        QString frac = QString::number(magnitude % Scale).rightJustified(4, u'0');
        if (decimals <= 4)
            frac.truncate(decimals);
        else
            frac += QString(decimals - 4, u'0');
        result += u'.' + frac;
    }
    // The sign comes from the rounded value: raw -10 at two decimals rounds to 0 and prints
    // "0.00".
    return r.m_raw < 0 ? u'-' + result : result;
}
