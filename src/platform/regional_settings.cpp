/*
 * Formats and reads dates, times and amounts by the rules that a RegionalSettings subclass
 * reports. Date patterns keep '/' as a placeholder for the separator: SystemRegionalSettings
 * rewrites the system's short date into that form, and formatDate puts the real separator back
 * after Qt has formatted the date in the C locale. Amounts are first written plainly by Currency,
 * then regrouped and decorated with the symbol. SystemRegionalSettings works out where the symbol
 * goes from how the system locale writes one unit of money.
 */
#include "platform/regional_settings.h"

#include "platform/errors.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <array>

namespace {

// Order of day, month and year in a date pattern, as 'd', 'M', 'y'.
std::array<char, 3> fieldOrder(const QString &pattern)
{
    // The order falls back to month, day, year when the pattern names fewer than three fields. A
    // repeated letter such as "dd" or "yyyy" counts once, so "dd.MM.yyyy" gives d, M, y.
    std::array<char, 3> order{'M', 'd', 'y'};
    int n = 0;
    char last = 0;
    for (const QChar ch : pattern) {
        const char c = ch == u'd' ? 'd' : ch == u'M' ? 'M' : ch == u'y' ? 'y' : 0;
        if (c && c != last && n < 3)
            order[size_t(n++)] = c;
        if (c)
            last = c;
    }
    return order;
}

QString group3(const QString &digits, QChar separator)
{
    QString out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        // A separator goes before each position that leaves a multiple of three digits, so
        // "1234567" becomes "1,234,567"; a null separator means no grouping.
        if (i > 0 && (n - i) % 3 == 0 && !separator.isNull())
            out += separator;
        out += digits[i];
    }
    return out;
}

} // namespace

QString RegionalSettings::formatDate(const QDate &date) const
{
    return formatDate(date, shortDateFormat(), dateSeparator());
}

QString RegionalSettings::formatDate(const QDate &date, const QString &shortDateFormat, QChar dateSeparator)
{
    QString pattern = shortDateFormat;
    // The separator is put in after formatting, not into the pattern, so a separator that is
    // itself a pattern letter or quote is never read as one; \x01 marks where it goes. With
    // "MM/dd/yyyy" and '.', the output takes the form "MM.dd.yyyy".
    pattern.replace(u'/', u'\x01');
    QString text = QLocale::c().toString(date, pattern);
    return text.replace(u'\x01', dateSeparator);
}

QString RegionalSettings::formatTime(const QTime &time) const
{
    return QLocale::c().toString(time, longTimeFormat());
}

QString RegionalSettings::formatDateTime(const QDateTime &dateTime) const
{
    return formatDate(dateTime.date()) + u' ' + formatTime(dateTime.time());
}

QDate RegionalSettings::parseDate(const QString &input) const
{
    const QString text = input.trimmed();
    // Every failure reports the input as given, before trimming.
    const auto fail = [&] {
        return PelConvertError(QStringLiteral("'%1' is not a valid date").arg(input));
    };
    // Accept the configured separator and, for convenience, the common ones;
    // a time part after the date is ignored.
    static const QRegularExpression dateRe(
        QStringLiteral("^(\\d{1,4})\\D(\\d{1,2})\\D(\\d{1,4})(?:\\s.*)?$"));
    // Three numeric fields split by any single non-digit, with anything after whitespace ignored,
    // so "3/5/2024 10:00" matches. The regex cannot know which field is which, so field widths are
    // checked below by their meaning.
    const auto match = dateRe.match(text);
    if (!match.hasMatch())
        throw fail();
    const auto order = fieldOrder(shortDateFormat());
    int day = 0, month = 0, year = 0;
    for (int i = 0; i < 3; ++i) {
        const QString part = match.captured(i + 1);
        const int value = part.toInt();
        switch (order[size_t(i)]) {
        case 'd': if (part.size() > 2) throw fail(); day = value; break;
        case 'M': if (part.size() > 2) throw fail(); month = value; break;
        default:
            // A three-digit year is refused; one or two digits count from 2000, so "24" is read as
            // 2024.
            if (part.size() == 3) throw fail();
            year = part.size() <= 2 ? 2000 + value : value;
            break;
        }
    }
    // QDate rejects impossible values such as a 30th of February, or a zero day or month as in
    // "0/5/24".
    const QDate date(year, month, day);
    if (!date.isValid())
        throw fail();
    return date;
}

QString RegionalSettings::formatNumber(Currency amount, int decimals) const
{
    // The sign comes off before grouping so it is not counted as a digit; with US settings a plain
    // "-1234.50" becomes "-1,234.50".
    const QString plain = amount.toPlainString(decimals);
    const bool negative = plain.startsWith(u'-');
    const QString body = negative ? plain.mid(1) : plain;
    const qsizetype dot = body.indexOf(u'.');
    QString out = group3(dot < 0 ? body : body.left(dot), thousandSeparator());
    if (dot >= 0)
        out += decimalSeparator() + body.mid(dot + 1);
    return negative ? u'-' + out : out;
}

QString RegionalSettings::formatCurrency(Currency amount) const
{
    // Only the magnitude is formatted, and the negative style decides where the sign goes. With
    // the German settings, -5 gives "-5,00 €" through style 8.
    const Currency magnitude = amount < Currency() ? -amount : amount;
    const QString n = formatNumber(magnitude, currencyDecimals());
    const QString s = currencySymbol();
    if (amount >= Currency()) {
        // A code outside 1 to 3 falls back to the symbol before the number, as for code 0.
        switch (currencyFormat()) {
        case 1: return n + s;
        case 2: return s + u' ' + n;
        case 3: return n + u' ' + s;
        default: return s + n;
        }
    }
    // Codes 1, 4, 6, 7 and any others not listed fall to the default "-$1" form.
    switch (negativeCurrencyFormat()) {
    case 0: return u'(' + s + n + u')';
    case 2: return s + u'-' + n;
    case 3: return s + n + u'-';
    case 5: return u'-' + n + s;
    case 8: return u'-' + n + u' ' + s;
    default: return u'-' + s + n;
    }
}

SystemRegionalSettings::SystemRegionalSettings()
{
    const QLocale locale = QLocale::system();
    QString shortDate = locale.dateFormat(QLocale::ShortFormat);
    // Always a four-digit year.
    static const QRegularExpression years(QStringLiteral("y+"));
    // Any run of y, "yy" included, becomes "yyyy", so dates always show four-digit years.
    shortDate.replace(years, QStringLiteral("yyyy"));
    m_dateSeparator = u'/';
    // The first non-letter in the pattern is taken as the separator, so "dd.MM.yyyy" gives '.'; a
    // pattern with no such character keeps '/'.
    for (const QChar ch : shortDate) {
        if (!ch.isLetter()) {
            m_dateSeparator = ch;
            break;
        }
    }
    // Keep the separator out of the pattern so formatDate can substitute it.
    m_shortDate = shortDate;
    // Every occurrence of the separator becomes '/', the placeholder that formatDate replaces.
    m_shortDate.replace(m_dateSeparator, u'/');
    m_longTime = locale.timeFormat(QLocale::LongFormat);
    static const QRegularExpression zone(QStringLiteral("\\s*t+"));
    // Time zone letters and the whitespace before them are dropped from the long time pattern.
    m_longTime.remove(zone);
    m_symbol = locale.currencySymbol(QLocale::CurrencySymbol);
    m_decimal = locale.decimalPoint().isEmpty() ? QChar(u'.') : locale.decimalPoint().at(0);
    m_group = locale.groupSeparator().isEmpty() ? QChar() : locale.groupSeparator().at(0);
    // The placement is read off a sample: "$1.00" means the symbol comes first without a space,
    // code 0, while "1,00 €" with a normal or no-break space before the symbol gives code 3.
    const QString sample = locale.toCurrencyString(1.0);
    const bool symbolFirst = sample.startsWith(m_symbol);
    const bool spaced = symbolFirst ? sample.mid(m_symbol.size(), 1).trimmed().isEmpty()
                                    : sample.endsWith(u' ' + m_symbol) || sample.endsWith(QChar(0xa0) + m_symbol);
    m_currencyFormat = symbolFirst ? (spaced ? 2 : 0) : (spaced ? 3 : 1);
    // The negative style follows the placement: symbol first gives "-$1", symbol last gives "-1 $"
    // or "-1$".
    m_negativeFormat = symbolFirst ? 1 : (spaced ? 8 : 5);
}

FixedRegionalSettings FixedRegionalSettings::german()
{
    FixedRegionalSettings s;
    // The pattern keeps '/' as the placeholder, so with separator '.' dates come out as
    // "dd.MM.yyyy".
    s.shortDate = QStringLiteral("dd/MM/yyyy");
    s.separator = u'.';
    s.longTime = QStringLiteral("HH:mm:ss");
    s.symbol = QStringLiteral("€");
    s.decimal = u',';
    s.group = u'.';
    s.symbolFormat = 3;
    s.negativeFormat = 8;
    return s;
}

QDate parseMonthDayYear(const QString &text)
{
    static const QRegularExpression mdy(QStringLiteral("^\\s*(\\d{1,2})(\\D)(\\d{1,2})\\2(\\d{4})\\s*$"));
    const QRegularExpressionMatch m = mdy.match(text);
    // The captures are month, day and year in that order, while QDate takes year, month and day. A
    // match with an impossible date gives an invalid QDate and throws just like a non-match.
    const QDate date = m.hasMatch() ? QDate(m.captured(4).toInt(), m.captured(1).toInt(), m.captured(3).toInt())
                                    : QDate();
    if (!date.isValid())
        throw PelConvertError(QStringLiteral("'%1' is not a valid date").arg(text));
    return date;
}
