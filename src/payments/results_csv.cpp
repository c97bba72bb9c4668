/*
 * Turns table rows into CSV text: a header of field names, then each row's raw field bytes decoded
 * by field type and written as text, quoted where needed. CsvStyle takes the regional settings
 * once (the date pattern, the time pattern compiled by TimeText, the amount format of AmountText),
 * so writeRows reads only the table and the style and can run on several threads. Write builds the
 * whole text in one Sink. Export writes the header, then rows in blocks made by async jobs,
 * passing the blocks to an AtomicFileWriter in row order and committing at the end.
 */
#include "payments/results_csv.h"

#include "invoices/memory_table.h"
#include "invoices/row_codec.h"
#include "platform/atomic_file.h"
#include "platform/platform.h"
#include "platform/regional_settings.h"

#include <QHash>
#include <QLocale>
#include <QTime>
#include <QtEndian>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <future>
#include <system_error>
#include <thread>

namespace {

// A date-time field's key divides by this into a Julian day and the milliseconds since midnight.
constexpr qint64 kMsPerDay = 86400000;
// Rows per block of a file export.
constexpr size_t kBlockRows = 4096;

// A byte buffer with cheap appends (the export makes ten or more per row,
// where the per-append cost of QByteArray shows).
class Sink
{
public:
    // reserve() first, because m_data only points into m_bytes up to m_capacity and nothing checks
    // bounds after it.
    void append(char c)
    {
        reserve(1);
        m_data[m_size++] = c;
    }
    void append(const char *data, qsizetype n)
    {
        reserve(n);
        std::memcpy(m_data + m_size, data, size_t(n));
        m_size += n;
    }
    void append(QByteArrayView bytes) { append(bytes.data(), bytes.size()); }
    void append(const char *text) { append(text, qsizetype(std::strlen(text))); }
    void append(const QByteArray &bytes) { append(bytes.constData(), bytes.size()); }

    void clear() { m_size = 0; }
    QByteArrayView view() const { return QByteArrayView(m_data, m_size); }
    // The buffer at least doubles, so many small appends cost amortized constant time; from empty,
    // appending one byte grows it to 257.
    void reserve(qsizetype n)
    {
        if (m_size + n <= m_capacity)
            return;
        grow(std::max(m_capacity * 2, m_size + n + 256));
    }
    // m_bytes was sized to the capacity, not to what was written, so it is cut to m_size before it
    // is moved out; the sink is empty afterwards and its next append grows a new buffer.
    QByteArray take()
    {
        m_bytes.resize(m_size);
        m_data = nullptr;
        m_size = m_capacity = 0;
        return std::move(m_bytes);
    }

private:
    // resize keeps the bytes already written but may move them, so m_data is read again after it.
    void grow(qsizetype capacity)
    {
        m_bytes.resize(capacity);
        m_data = m_bytes.data();
        m_capacity = m_bytes.size();
    }

    QByteArray m_bytes;
    char *m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
};

// 24 characters hold any qint64 with its sign (at most 20).
void appendNumber(Sink &out, qint64 value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end - digits);
}

// Expects 0 to 99; 7 gives "07".
void appendTwoDigits(Sink &out, int value)
{
    out.append(char('0' + value / 10));
    out.append(char('0' + value % 10));
}

bool needsQuotes(QByteArrayView value);

// The long time pattern, taken apart once so that each row costs a few
// appends instead of a locale call. Patterns with letters beyond hours,
// minutes, seconds and AM/PM go through the locale.
class TimeText
{
public:
    // When compile fails, m_fast stays false and every time goes through the C locale with the
    // whole pattern.
    explicit TimeText(const QString &pattern) : m_pattern(pattern) { m_fast = compile(pattern); }

    // Whether a written time may hold a double quote (then it needs the
    // general quoting rule).
    bool mayHoldQuote() const { return m_pattern.contains(u'"'); }

    // Worked example: 13:05:09 is 47109000 ms; seconds 47109, hour 13, minute 47109 / 60 % 60 = 5,
    // second 47109 % 60 = 9; with "h:mm:ss AP" this gives "1:05:09 PM".
    void append(Sink &out, int msecsOfDay) const
    {
        if (!m_fast) {
            out.append(QLocale::c().toString(QTime::fromMSecsSinceStartOfDay(msecsOfDay), m_pattern).toUtf8());
            return;
        }
        // Milliseconds are dropped; no token writes them.
        const int seconds = msecsOfDay / 1000;
        const int hour = seconds / 3600;
        for (const Token &t : m_tokens) {
            switch (t.kind) {
            case Kind::Literal: out.append(t.text); break;
            case Kind::Hour: {
                int h = hour;
                // In 12-hour form, hour 0 becomes 12 and hour 13 becomes 1.
                if (t.twelve) {
                    h %= 12;
                    if (h == 0)
                        h = 12;
                }
                t.twoDigits ? appendTwoDigits(out, h) : appendNumber(out, h);
                break;
            }
            case Kind::Minute: t.twoDigits ? appendTwoDigits(out, seconds / 60 % 60) : appendNumber(out, seconds / 60 % 60); break;
            case Kind::Second: t.twoDigits ? appendTwoDigits(out, seconds % 60) : appendNumber(out, seconds % 60); break;
            case Kind::AmPm:
                // AM or PM comes from the 24-hour value, whether or not the hour token is a
                // 12-hour one.
                out.append(hour < 12 ? (t.upper ? "AM" : "am") : (t.upper ? "PM" : "pm"));
                break;
            }
        }
    }

private:
    enum class Kind { Literal, Hour, Minute, Second, AmPm };
    struct Token
    {
        Kind kind;
        QByteArray text;
        bool twoDigits = false;
        bool twelve = false;
        bool upper = false;
    };

    // Two passes. The first finds whether AM/PM appears anywhere outside quotes, so an h token
    // before it already knows it is 12-hour. The second turns the pattern into tokens. Runs of one
    // letter count at most two, so "hhh" becomes hh then h. An unclosed quote, mixed-case AM/PM or
    // any other letter returns false and leaves the locale path.
    bool compile(const QString &pattern)
    {
        const QString p = pattern;
        bool twelve = false;
        // Any A or a outside quotes makes the hours 12-hour ones.
        for (qsizetype i = 0; i < p.size(); ++i) {
            // Quoted text is skipped, so an "a" inside quotes does not make the hours 12-hour; an
            // unclosed quote ends the scan.
            if (p[i] == u'\'') {
                const qsizetype close = p.indexOf(u'\'', i + 1);
                i = close < 0 ? p.size() : close;
            } else if (p[i] == u'a' || p[i] == u'A') {
                twelve = true;
            }
        }
        // Adjacent literals merge into one token, so ":" followed by quoted text costs one append
        // per row.
        const auto literal = [this](const QString &text) {
            if (!m_tokens.empty() && m_tokens.back().kind == Kind::Literal)
                m_tokens.back().text += text.toUtf8();
            else
                m_tokens.push_back({Kind::Literal, text.toUtf8()});
        };
        for (qsizetype i = 0; i < p.size();) {
            const QChar c = p[i];
            qsizetype run = 1;
            while (i + run < p.size() && p[i + run] == c && run < 2)
                ++run;
            if (c == u'\'') {
                // Two quotes outside quoted text stand for one literal quote.
                if (i + 1 < p.size() && p[i + 1] == u'\'') {
                    literal(QStringLiteral("'"));
                    i += 2;
                    continue;
                }
                // Quoted text; a doubled quote inside stands for one.
                QString text;
                qsizetype j = i + 1;
                // The loop ends with j on the closing quote, so i resumes just past it.
                for (;; ++j) {
                    if (j >= p.size())
                        return false;
                    if (p[j] != u'\'') {
                        text += p[j];
                    } else if (j + 1 < p.size() && p[j + 1] == u'\'') {
                        text += u'\'';
                        ++j;
                    } else {
                        break;
                    }
                }
                literal(text);
                i = j + 1;
                continue;
            }
            if (c == u'h' || c == u'H') {
                // H stays 24-hour even with AM/PM present; only h becomes 12-hour, and only when
                // the first pass found an A or a.
                m_tokens.push_back({Kind::Hour, {}, run == 2, c == u'h' && twelve});
            } else if (c == u'm') {
                m_tokens.push_back({Kind::Minute, {}, run == 2});
            } else if (c == u's') {
                m_tokens.push_back({Kind::Second, {}, run == 2});
            } else if ((c == u'A' || c == u'a')) {
                // "AP", "ap", "A" or "a" is one token, and it always writes two letters.
                run = 1;
                if (i + 1 < p.size() && (p[i + 1] == u'P' || p[i + 1] == u'p')) {
                    if ((p[i + 1] == u'P') != (c == u'A'))
                        return false; // mixed case: the locale's own spelling
                    run = 2;
                }
                m_tokens.push_back({Kind::AmPm, {}, false, false, c == u'A'});
            } else if (c.isLetter()) {
                return false;
            } else {
                // Non-letters such as ":" or "." become literal text one character at a time.
                literal(QString(c));
                run = 1;
            }
            i += run;
        }
        return true;
    }

    QString m_pattern;
    bool m_fast = false;
    std::vector<Token> m_tokens;
};

// Dates repeat from row to row, so each day is formatted once.
class DateText
{
public:
    DateText(const QString &pattern, QChar separator) : m_pattern(pattern), m_separator(separator) {}

    // The hash keeps every day seen. m_last skips even the hash lookup when a row has the same day
    // as the one before. The null check makes the first call look up day 0, which m_lastDay
    // already holds. Each writeRows call makes its own DateText because this cache changes, so
    // blocks on other threads share none of it.
    void append(Sink &out, qint64 julianDay)
    {
        if (julianDay != m_lastDay || m_last.isNull()) {
            auto it = m_days.find(julianDay);
            if (it == m_days.end())
                it = m_days.insert(julianDay, RegionalSettings::formatDate(QDate::fromJulianDay(julianDay), m_pattern,
                                                                           m_separator)
                                                  .toUtf8());
            m_last = it.value();
            m_lastDay = julianDay;
        }
        out.append(m_last);
    }

private:
    QString m_pattern;
    QChar m_separator;
    QHash<qint64, QByteArray> m_days;
    QByteArray m_last;
    qint64 m_lastDay = 0;
};

class AmountText
{
public:
    // Raw amounts carry four decimals: m_unit is 10^(4 − decimals) and m_fraction is 10^decimals.
    // With 2 decimals both are 100. More than 4 decimals keeps 4 and pads with zeros, so 6
    // decimals writes four real digits and "00".
    explicit AmountText(const RegionalSettings &regional)
        : m_decimals(std::clamp(regional.currencyDecimals(), 0, 4)),
          m_padding(std::max(regional.currencyDecimals() - 4, 0)),
          m_separator(QString(regional.decimalSeparator()).toUtf8())
    {
        for (int i = 0; i < 4 - m_decimals; ++i)
            m_unit *= 10;
        for (int i = 0; i < m_decimals; ++i)
            m_fraction *= 10;
    }

    // A decimal separator such as the comma makes every amount quoted.
    bool quoted() const { return m_decimals + m_padding > 0 && needsQuotes(m_separator); }

    // Rounded half away from zero to the currency's decimals.
    void append(Sink &out, qint64 raw) const
    {
        // With 2 decimals, raw 123456 gives units (123456 + 50) / 100 = 1235, written "12.35". Raw
        // −49 rounds to 0 units and gets no minus sign; raw −50 gives "-0.01".
        const bool negative = raw < 0;
        // Negating in unsigned arithmetic keeps the smallest qint64 from overflowing.
        const quint64 magnitude = negative ? quint64(0) - quint64(raw) : quint64(raw);
        const quint64 units = (magnitude + m_unit / 2) / m_unit;
        if (negative && units != 0)
            out.append('-');
        appendNumber(out, qint64(units / m_fraction));
        if (m_decimals + m_padding == 0)
            return;
        out.append(m_separator);
        char digits[4];
        quint64 rest = units % m_fraction;
        // Digits fill from the right with leading zeros kept, so 5 hundredths are written "05".
        for (int i = m_decimals - 1; i >= 0; --i, rest /= 10)
            digits[i] = char('0' + rest % 10);
        out.append(digits, m_decimals);
        for (int i = 0; i < m_padding; ++i)
            out.append('0');
    }

private:
    int m_decimals;
    int m_padding;
    QByteArray m_separator;
    quint64 m_unit = 1;
    quint64 m_fraction = 1;
};

// Bytes that make a value quoted: blanks and control characters, the
// quote itself and the comma. Bytes of UTF-8 sequences are all above 0x7f.
struct QuoteTable
{
    bool needs[256] = {};
    constexpr QuoteTable()
    {
        for (int c = 0; c <= 0x20; ++c)
            needs[c] = true;
        needs[0x7f] = needs[int('"')] = needs[int(',')] = true;
    }
};
constexpr QuoteTable kQuote;

// An empty value has no flagged byte, so it is written unquoted, as nothing.
bool needsQuotes(QByteArrayView value)
{
    for (const char ch : value)
        if (kQuote.needs[quint8(ch)])
            return true;
    return false;
}

// Each run up to and including a quote is copied, then a second quote is added, so a"b becomes
// "a""b".
void appendValue(Sink &out, QByteArrayView value)
{
    if (!needsQuotes(value)) {
        out.append(value);
        return;
    }
    out.append('"');
    const char *p = value.data();
    const char *end = p + value.size();
    while (const char *quote = static_cast<const char *>(std::memchr(p, '"', size_t(end - p)))) {
        out.append(p, quote + 1 - p);
        out.append('"');
        p = quote + 1;
    }
    out.append(p, end - p);
    out.append('"');
}

// What the rows' text depends on besides the rows, taken from the
// regional settings once, so that rows can be written on other threads.
struct CsvStyle
{
    // plainStamps holds when neither date pattern, separator nor time pattern can put a double
    // quote in a date-time. Such a value can then go straight into out inside quotes, since the
    // blank between date and time always needs them.
    explicit CsvStyle(const RegionalSettings &regional, const FieldDefs &fields)
        : datePattern(regional.shortDateFormat()),
          dateSeparator(regional.dateSeparator()),
          times(regional.longTimeFormat()),
          amounts(regional),
          quoteAmounts(amounts.quoted()),
          plainStamps(!times.mayHoldQuote() && !datePattern.contains(u'"') && dateSeparator != u'"')
    {
        for (const FieldDef &field : fields)
            types.push_back(field.type);
    }

    QString datePattern;
    QChar dateSeparator;
    TimeText times;
    AmountText amounts;
    bool quoteAmounts;
    bool plainStamps;
    std::vector<FieldType> types;
};

void writeHeader(Sink &out, const FieldDefs &fields)
{
    for (int col = 0; col < fields.size(); ++col) {
        if (col > 0)
            out.append(',');
        appendValue(out, fields[col].name.toUtf8());
    }
    out.append("\r\n");
}

// Reads the table and the style only.
void writeRows(Sink &out, const CsvStyle &style, const MemoryTable &table, const int *rows, size_t count)
{
    // splitFields fills one view per column; a null view is an empty field and leaves nothing
    // between its commas.
    const FieldDefs &fields = table.fields();
    const int columns = int(fields.size());
    DateText dates(style.datePattern, style.dateSeparator);
    const TimeText &times = style.times;
    const AmountText &amounts = style.amounts;
    const bool quoteAmounts = style.quoteAmounts;
    const bool plainStamps = style.plainStamps;
    const std::vector<FieldType> &types = style.types;
    std::vector<QByteArrayView> values(static_cast<size_t>(columns));
    Sink text;
    for (size_t i = 0; i < count; ++i) {
        // Rows are read in the view's order, scattered over the heap.
        if (i + 4 < count)
            __builtin_prefetch(table.rawRow(rows[i + 4]).data());
        if (i + 8 < count)
            table.prefetchRow(rows[i + 8]);
        const int row = rows[i];
        RowCodec::splitFields(fields, table.rawRow(row), values.data());
        for (int col = 0; col < columns; ++col) {
            if (col > 0)
                out.append(',');
            const QByteArrayView bytes = values[size_t(col)];
            if (bytes.isNull())
                continue;
            switch (types[size_t(col)]) {
            case FieldType::Text:
                appendValue(out, bytes);
                break;
            case FieldType::Integer:
                // Integers are stored as four little-endian bytes.
                appendNumber(out, qFromLittleEndian<qint32>(bytes.data()));
                break;
            case FieldType::Currency:
                // Amounts hold no quote, so wrapping them in quotes needs no doubling.
                if (quoteAmounts)
                    out.append('"');
                amounts.append(out, qFromLittleEndian<qint64>(bytes.data()));
                if (quoteAmounts)
                    out.append('"');
                break;
            case FieldType::Date:
                // A date goes through the scratch sink, so appendValue can quote it when the
                // pattern puts a blank or comma in it.
                text.clear();
                dates.append(text, qFromLittleEndian<qint32>(bytes.data()));
                appendValue(out, text.view());
                break;
            case FieldType::DateTime: {
                const qint64 key = qFromLittleEndian<qint64>(bytes.data());
                // Division truncates toward zero, so for keys before day 0 the day is moved down:
                // key −1 gives day −1 and 86399999 ms, not day 0 and −1 ms.
                qint64 day = key / kMsPerDay;
                qint64 ms = key % kMsPerDay;
                if (ms < 0) {
                    ms += kMsPerDay;
                    --day;
                }
                if (plainStamps) {
                    // Date, blank, time: always quoted, nothing to double.
                    out.append('"');
                    dates.append(out, day);
                    out.append(' ');
                    times.append(out, int(ms));
                    out.append('"');
                } else {
                    text.clear();
                    dates.append(text, day);
                    text.append(' ');
                    times.append(text, int(ms));
                    appendValue(out, text.view());
                }
                break;
            }
            }
        }
        out.append("\r\n");
    }
}

} // namespace

namespace ResultsCsv {

// Goes through a temporary Sink so the quoting code is shared with the export.
void AppendValue(QByteArray &out, QByteArrayView value)
{
    Sink sink;
    appendValue(sink, value);
    out.append(sink.view());
}

// The size guess is the first row's raw size plus 64 bytes per row; appends grow the buffer if it
// is short. The header is written even when there are no rows.
QByteArray Write(const MemoryTable &table, const std::vector<int> &rows)
{
    const CsvStyle style(Platform::regional(), table.fields());
    Sink out;
    if (!rows.empty())
        out.reserve(qsizetype(rows.size()) * (table.rawRow(rows.front()).size() + 64));
    writeHeader(out, table.fields());
    writeRows(out, style, table, rows.data(), rows.size());
    return out.take();
}

void Export(const QString &path, const MemoryTable &table, const std::vector<int> &rows)
{
    const CsvStyle style(Platform::regional(), table.fields());
    AtomicFileWriter file(path);
    {
        Sink head;
        writeHeader(head, table.fields());
        file.write(head.view());
    }
    // Rows are written a block at a time on other cores, and the blocks
    // handed to the file in order as they are done.
    const size_t count = rows.size();
    // hardware_concurrency may report 0; at least two blocks are kept in flight. The window also
    // caps how many finished blocks are held in memory at once.
    const size_t window = std::max(2u, std::thread::hardware_concurrency());
    std::deque<std::future<QByteArray>> pending;
    size_t next = 0;
    const auto start = [&] {
        const size_t first = next;
        // Only the last block is shorter than kBlockRows; n is never 0, since start runs only
        // while next < count.
        const size_t n = std::min(kBlockRows, count - first);
        next += n;
        // The job holds style, table and rows by reference. Every future is drained before Export
        // returns, and a std::async future with launch::async waits in its destructor, so the
        // referenced objects outlive the job even when a write throws.
        const auto job = [&style, &table, &rows, first, n] {
            Sink block;
            block.reserve(qsizetype(n) * (table.rawRow(rows[first]).size() + 64));
            writeRows(block, style, table, rows.data() + first, n);
            return block.take();
        };
        try {
            pending.push_back(std::async(std::launch::async, job));
        } catch (const std::system_error &) {
            pending.push_back(std::async(std::launch::deferred, job)); // no thread to be had
        }
    };
    const auto fill = [&] {
        while (next < count && pending.size() < window)
            start();
    };
    fill();
    while (!pending.empty()) {
        // get() rethrows any exception from the job, which leaves Export before commit.
        const QByteArray block = pending.front().get();
        pending.pop_front();
        // Refilling before the write keeps the other threads busy while this block goes to the
        // file.
        fill(); // the next blocks are made while this one is written
        file.write(block);
    }
    // Until commit, the target file stays as it was.
    file.commit();
}

} // namespace ResultsCsv
