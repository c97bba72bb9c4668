/*
 * Decides whether a row of the results table passes three filters: a digit string within its
 * invoice number, the day of its timestamp, and its response code. Column indices are looked up by
 * name once, at construction; an active filter whose column is missing rejects every row. The
 * static FilterFor functions turn what the user typed into filter text, and an empty result means
 * no filter, so every row passes.
 */
#include "payments/results_filter.h"

#include "invoices/memory_table.h"
#include "invoices/row_codec.h"
#include "platform/errors.h"
#include "platform/platform.h"
#include "platform/regional_settings.h"

#include <QStringList>
#include <QtEndian>

#include <charconv>
#include <string_view>

namespace {

constexpr qint64 kMsPerDay = 86400000;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Reads a whole number the way an integer field reads its text: blanks
// around it, an optional sign, at most 18 digits.
bool readWholeNumber(QByteArrayView text, qint64 &value)
{
    const char *p = text.data();
    const char *end = p + text.size();
    while (p < end && isBlank(*p))
        ++p;
    while (end > p && isBlank(end[-1]))
        --end;
    const bool negative = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+'))
        ++p;
    // At most 18 digits, so n * 10 cannot overflow a qint64, whose largest value has 19 digits.
    if (p == end || end - p > 18)
        return false;
    qint64 n = 0;
    for (; p < end; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        n = n * 10 + (*p - '0');
    }
    // " -042 " gives −42; "", "+" and "1 2" fail.
    value = negative ? -n : n;
    return true;
}

} // namespace

ResultsFilter::ResultsFilter(const MemoryTable &table)
    : m_table(table),
      m_invoiceCol(table.fieldIndex(QStringLiteral("InvoiceNo"))),
      m_timeCol(table.fieldIndex(QStringLiteral("TimeStamp"))),
      m_responseCol(table.fieldIndex(QStringLiteral("Response")))
{
}

QString ResultsFilter::InvoiceFilterFor(const QString &editText)
{
    qint64 value = 0;
    const QByteArray text = editText.toLatin1();
    // "007" gives the filter "7"; "0", "-5" and non-numbers give no filter.
    if (!readWholeNumber(text, value) || value <= 0)
        return {};
    return QString::number(value);
}

QString ResultsFilter::DateFilterFor(const QString &maskText, QDate *day)
{
    const RegionalSettings &regional = Platform::regional();
    const QStringList fields = maskText.split(regional.dateSeparator());
    if (fields.size() != 3)
        return {};
    QStringList typed;
    for (const QString &field : fields) {
        const QString digits = field.trimmed();
        if (digits.isEmpty())
            return {};
        typed << digits;
    }
    // The mask asks for both digits of its last field.
    if (typed.last().size() < 2)
        return {};
    try {
        const QDate date = regional.parseDate(typed.join(regional.dateSeparator()));
        if (day)
            *day = date;
        // The mask text is kept as typed; only the parsed day is used for matching.
        return maskText;
    } catch (const PelConvertError &) {
        return {};
    }
}

void ResultsFilter::SetInvoiceFilter(const QString &editText)
{
    m_invoiceFilter = InvoiceFilterFor(editText);
    m_invoiceDigits = m_invoiceFilter.toLatin1();
}

void ResultsFilter::SetDateFilter(const QString &maskText)
{
    QDate day;
    m_dateFilter = DateFilterFor(maskText, &day);
    m_julianDay = m_dateFilter.isEmpty() ? 0 : day.toJulianDay();
}

// The stored number is re-rendered without padding or sign characters before the substring search,
// so filter "12" matches a stored "00120" (120) and also 3120.
bool ResultsFilter::InvoiceMatches(int row) const
{
    if (m_invoiceFilter.isEmpty())
        return true;
    if (m_invoiceCol < 0)
        return false;
    qint64 number = 0;
    const QByteArrayView stored = RowCodec::fieldBytes(m_table.fields(), m_table.rawRow(row), m_invoiceCol);
    if (stored.isNull() || !readWholeNumber(stored, number))
        return false;
    char decimal[24];
    const auto written = std::to_chars(decimal, decimal + sizeof decimal, number);
    return std::string_view(decimal, size_t(written.ptr - decimal))
               .find(std::string_view(m_invoiceDigits.constData(), size_t(m_invoiceDigits.size())))
        != std::string_view::npos;
}

bool ResultsFilter::DateMatches(int row) const
{
    if (m_dateFilter.isEmpty())
        return true;
    if (m_timeCol < 0)
        return false;
    const QByteArrayView stored = RowCodec::fieldBytes(m_table.fields(), m_table.rawRow(row), m_timeCol);
    if (stored.size() != 8)
        return false;
    // Julian day * ms per day + ms since local midnight.
    const qint64 key = qFromLittleEndian<qint64>(stored.data());
    qint64 day = key / kMsPerDay;
    // Floors a negative key to the earlier day, as in the CSV export.
    if (key % kMsPerDay < 0)
        --day;
    return day == m_julianDay;
}

bool ResultsFilter::ResponseMatches(int row) const
{
    if (m_response == Response::All)
        return true;
    if (m_responseCol < 0)
        return false;
    const QByteArrayView stored = RowCodec::fieldBytes(m_table.fields(), m_table.rawRow(row), m_responseCol);
    // The response is stored as four little-endian bytes and compared with the enum's numeric
    // value.
    return stored.size() == 4 && qFromLittleEndian<qint32>(stored.data()) == int(m_response);
}
