#pragma once

#include "platform/currency.h"

#include <QDate>
#include <QDateTime>
#include <QString>

// The user's regional settings: how dates, times and amounts are shown and
// read. Formats use Qt's date pattern letters.
class RegionalSettings
{
public:
    virtual ~RegionalSettings() = default;

    // Short date with a four-digit year, e.g. "MM/dd/yyyy"; "/" stands for
    // dateSeparator(), as in the system's own patterns.
    virtual QString shortDateFormat() const = 0;
    virtual QChar dateSeparator() const = 0;
    // e.g. "h:mm:ss AP"
    virtual QString longTimeFormat() const = 0;

    virtual QString currencySymbol() const = 0;
    virtual QChar decimalSeparator() const = 0;
    virtual QChar thousandSeparator() const = 0;
    virtual int currencyDecimals() const = 0;
    // Where the symbol goes: 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $".
    virtual int currencyFormat() const = 0;
    // Negative amounts: 0 "($1)", 1 "-$1", 2 "$-1", 3 "$1-", 5 "-1$", 8 "-1 $".
    virtual int negativeCurrencyFormat() const = 0;

    QString formatDate(const QDate &date) const;
    // The same with a given pattern and separator; safe on any thread.
    static QString formatDate(const QDate &date, const QString &shortDateFormat, QChar dateSeparator);
    QString formatDateTime(const QDateTime &dateTime) const;
    QString formatTime(const QTime &time) const;
    // Reads a date written in the short date order; day and month may have
    // one or two digits, the year two or four. Throws PelConvertError.
    QDate parseDate(const QString &text) const;
    // "1,234.56" style with the grouping and decimals of these settings.
    QString formatNumber(Currency amount, int decimals) const;
    // The amount with the currency symbol and negative style of these settings.
    QString formatCurrency(Currency amount) const;
};

// A date written month/day/four-digit year, whatever the system's own order:
// the form of derived dates (a profile's LastBilling) and of table filters.
// Day and month may have one or two digits; the separator is any one
// non-digit, the same both times. Throws PelConvertError.
QDate parseMonthDayYear(const QString &text);

// The settings of the running desktop session.
class SystemRegionalSettings final : public RegionalSettings
{
public:
    SystemRegionalSettings();
    QString shortDateFormat() const override { return m_shortDate; }
    QChar dateSeparator() const override { return m_dateSeparator; }
    QString longTimeFormat() const override { return m_longTime; }
    QString currencySymbol() const override { return m_symbol; }
    QChar decimalSeparator() const override { return m_decimal; }
    QChar thousandSeparator() const override { return m_group; }
    int currencyDecimals() const override { return 2; }
    int currencyFormat() const override { return m_currencyFormat; }
    int negativeCurrencyFormat() const override { return m_negativeFormat; }

private:
    QString m_shortDate;
    QChar m_dateSeparator;
    QString m_longTime;
    QString m_symbol;
    QChar m_decimal;
    QChar m_group;
    int m_currencyFormat = 0;
    int m_negativeFormat = 1;
};

// Fixed settings for tests; United States unless changed.
class FixedRegionalSettings final : public RegionalSettings
{
public:
    QString shortDate = QStringLiteral("MM/dd/yyyy");
    QChar separator = u'/';
    QString longTime = QStringLiteral("h:mm:ss AP");
    QString symbol = QStringLiteral("$");
    QChar decimal = u'.';
    QChar group = u',';
    int decimals = 2;
    int symbolFormat = 0;
    int negativeFormat = 0;

    QString shortDateFormat() const override { return shortDate; }
    QChar dateSeparator() const override { return separator; }
    QString longTimeFormat() const override { return longTime; }
    QString currencySymbol() const override { return symbol; }
    QChar decimalSeparator() const override { return decimal; }
    QChar thousandSeparator() const override { return group; }
    int currencyDecimals() const override { return decimals; }
    int currencyFormat() const override { return symbolFormat; }
    int negativeCurrencyFormat() const override { return negativeFormat; }

    // Day-month-year with dots, as in Germany.
    static FixedRegionalSettings german();
};
