/*
 * Checks that Currency parses decimal text into a raw count of ten-thousandths, prints it rounded
 * to two places, and keeps repeated sums exact.
 */
#include "platform/currency.h"

#include <gtest/gtest.h>

TEST(Currency, ParsesAndPrints)
{
    struct Case { const char *text; std::int64_t raw; const char *plain; };
    const Case cases[] = {
        {"12", 120000, "12.00"},     {"-0.07", -700, "-0.07"},   {"+1.5", 15000, "1.50"},
        {"0.00005", 1, "0.00"},      {"1.99995", 20000, "2.00"}, {".5", 5000, "0.50"},
        {"1234567.891", 12345678910, "1234567.89"},
    };
    for (const Case &c : cases) {
        // The fifth decimal rounds the raw value: "0.00005" gives raw 1, which still prints as
        // "0.00", and "1.99995" carries up to raw 20000.
        const auto v = Currency::parse(QLatin1StringView(c.text));
        ASSERT_TRUE(v.has_value()) << c.text;
        EXPECT_EQ(v->raw(), c.raw) << c.text;
        EXPECT_EQ(v->toPlainString(2), QLatin1StringView(c.plain)) << c.text;
    }
    // The last entry would be about 1e21 ten-thousandths, more than a 64-bit raw value holds.
    for (const char *bad : {"", "-", "1,000", "12a", "1.2.3", "99999999999999999"})
        EXPECT_FALSE(Currency::parse(QLatin1StringView(bad)).has_value()) << bad;
}

TEST(Currency, SumsAreExactWhereFloatsDrift)
{
    Currency sum;
    float fsum = 0;
    for (int i = 0; i < 100000; ++i) {
        sum += Currency::fromCents(10);
        fsum += 0.10f;
    }
    EXPECT_EQ(sum.toPlainString(2), QStringLiteral("10000.00"));
    // 0.10f is not exact in binary, so a hundred thousand float additions no longer print as
    // 10000.00 at two decimals, while the raw sum of 1000 per step does.
    EXPECT_NE(QString::number(double(fsum), 'f', 2), QStringLiteral("10000.00"));
}
