#pragma once

#include <QString>
#include <compare>
#include <cstdint>
#include <optional>

// Money as a fixed-point count of ten-thousandths, so sums are exact.
class Currency
{
public:
    static constexpr std::int64_t Scale = 10000;

    constexpr Currency() = default;
    static constexpr Currency fromRaw(std::int64_t raw) { Currency c; c.m_raw = raw; return c; }
    static constexpr Currency fromCents(std::int64_t cents) { return fromRaw(cents * 100); }
    // Reads "1234.5", "-0.07", "+12": a dot as decimal point, no grouping;
    // more than four decimals are rounded half away from zero.
    static std::optional<Currency> parse(const QString &text);
    // Nearest amount to a floating value (only for data that arrives as one).
    static Currency fromDouble(double value);

    constexpr std::int64_t raw() const { return m_raw; }
    double toDouble() const { return double(m_raw) / double(Scale); }
    // Rounded to the given number of decimals (half away from zero).
    Currency rounded(int decimals) const;
    // Plain text with a dot and exactly `decimals` places, e.g. "12.50".
    QString toPlainString(int decimals = 2) const;

    constexpr Currency operator+(Currency o) const { return fromRaw(m_raw + o.m_raw); }
    constexpr Currency operator-(Currency o) const { return fromRaw(m_raw - o.m_raw); }
    constexpr Currency operator-() const { return fromRaw(-m_raw); }
    Currency &operator+=(Currency o) { m_raw += o.m_raw; return *this; }
    Currency &operator-=(Currency o) { m_raw -= o.m_raw; return *this; }
    constexpr auto operator<=>(const Currency &) const = default;

private:
    std::int64_t m_raw = 0;
};
