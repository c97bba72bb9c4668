/*
 * Checks the fixed regional settings. The default one writes month/day/year with zero padding,
 * dollar amounts with thousands commas and parentheses for negatives, and twelve-hour times.
 * german() uses day.month.year, dot thousands, comma decimals and a trailing euro sign.
 * parseMonthDayYear reads month/day/year whatever the settings.
 */
#include "platform/regional_settings.h"

#include "platform/errors.h"

#include <gtest/gtest.h>

TEST(RegionalSettings, UnitedStatesDatesAndAmounts)
{
    FixedRegionalSettings us;
    EXPECT_EQ(us.formatDate(QDate(2006, 12, 1)), QStringLiteral("12/01/2006"));
    // Parsing accepts unpadded fields and surrounding blanks; empty text, a thirteenth month, a
    // day past the month's end, letters or a missing year throw PelConvertError.
    EXPECT_EQ(us.parseDate(QStringLiteral("3/1/2014")), QDate(2014, 3, 1));
    EXPECT_EQ(us.parseDate(QStringLiteral(" 12/01/2006 ")), QDate(2006, 12, 1));
    EXPECT_EQ(us.formatCurrency(Currency::fromCents(123456789)), QStringLiteral("$1,234,567.89"));
    EXPECT_EQ(us.formatCurrency(Currency::fromCents(-5)), QStringLiteral("($0.05)"));
    EXPECT_EQ(us.formatTime(QTime(14, 5, 9)), QStringLiteral("2:05:09 PM"));
    for (const char *bad : {"", "13/01/2014", "02/30/2014", "abc", "1/2"})
        EXPECT_THROW(us.parseDate(QLatin1StringView(bad)), PelConvertError) << bad;
}

TEST(RegionalSettings, DayMonthYearWithDots)
{
    const auto de = FixedRegionalSettings::german();
    EXPECT_EQ(de.formatDate(QDate(2014, 3, 31)), QStringLiteral("31.03.2014"));
    EXPECT_EQ(de.parseDate(QStringLiteral("31.03.2014")), QDate(2014, 3, 31));
    EXPECT_EQ(de.formatCurrency(Currency::fromCents(-123456)), QStringLiteral("-1.234,56 €"));
}

// Derived dates and table filters are month/day/year whatever the system's order.
TEST(RegionalSettings, MonthDayYearReaderIgnoresTheSystemOrder)
{
    const struct { const char *text; QDate date; } good[] = {
        {"12/01/2006", QDate(2006, 12, 1)},
        {"1/6/2013", QDate(2013, 1, 6)},
        {" 02.29.2012 ", QDate(2012, 2, 29)},
    };
    for (const auto &c : good)
        EXPECT_EQ(parseMonthDayYear(QString::fromLatin1(c.text)), c.date) << c.text;
    // It needs the same separator, slash or dot, twice, a four-digit year and nothing after it; a
    // two-digit year, mixed separators, year-first order or a trailing time all throw.
    for (const char *bad : {"", "13/01/2006", "02/30/2014", "12/01/06", "12/01.2006", "2006-12-01", "12/01/2006 10:00"})
        EXPECT_THROW(parseMonthDayYear(QString::fromLatin1(bad)), PelConvertError) << bad;
}
