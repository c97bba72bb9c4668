/*
 * Parses and applies a single-column comparison filter of the form "column op value" over a
 * MemoryTable. The constructor finds the column and converts the value once to the column's stored
 * form. matches() then only reads the cell and compares it with the rules of that column's type.
 */
#include "invoices/table_filter.h"

#include "invoices/memory_table.h"
#include "invoices/row_codec.h"
#include "platform/errors.h"
#include "platform/regional_settings.h"

#include <QRegularExpression>

namespace {

struct OpName
{
    const char *text;
    TableFilter::Op op;
};

// Longest first, so that "<=" is not read as "<".
constexpr OpName kOps[] = {{"<>", TableFilter::Op::NotEqual},   {"<=", TableFilter::Op::LessOrEqual},
                           {">=", TableFilter::Op::GreaterOrEqual}, {"=", TableFilter::Op::Equal},
                           {"<", TableFilter::Op::Less},        {">", TableFilter::Op::Greater}};

// Applies one of the six operators to two values of one type.
template <typename T>
bool test(TableFilter::Op op, const T &a, const T &b)
{
    switch (op) {
    case TableFilter::Op::Equal: return a == b;
    case TableFilter::Op::NotEqual: return a != b;
    case TableFilter::Op::Less: return a < b;
    case TableFilter::Op::LessOrEqual: return a <= b;
    case TableFilter::Op::Greater: return a > b;
    case TableFilter::Op::GreaterOrEqual: return a >= b;
    }
    return false;
}

} // namespace

QDate TableFilter::parseFilterDate(const QString &text)
{
    return parseMonthDayYear(text);
}

TableFilter::TableFilter(const FieldDefs &fields, const QString &column, Op op, const QVariant &value)
    : m_column(findField(fields, column)), m_op(op)
{
    if (m_column < 0)
        throw PelError(QStringLiteral("The table has no column \"%1\"").arg(column));
    const FieldDef &field = fields[m_column];
    m_type = field.type;
    QVariant v = value;
    // Only text values are parsed here; any other QVariant type goes straight to normalized().
    if (value.metaType().id() == QMetaType::QString) {
        const QString text = value.toString();
        if (m_type == FieldType::Date) {
            v = parseFilterDate(text);
        } else if (m_type == FieldType::DateTime) {
            // The text before the first space is the date and the rest is an H:mm:ss time; a text
            // with no space gives midnight of its day.
            const qsizetype space = text.trimmed().indexOf(u' ');
            const QDate day = parseFilterDate(space < 0 ? text : text.trimmed().left(space));
            QTime time(0, 0);
            if (space >= 0) {
                time = QTime::fromString(text.trimmed().mid(space + 1), QStringLiteral("H:mm:ss"));
                if (!time.isValid())
                    throw PelConvertError(QStringLiteral("'%1' is not a valid date and time").arg(text));
            }
            v = QDateTime(day, time);
        }
    }
    // Texts are compared whole, not cut to the column size.
    m_value = m_type == FieldType::Text ? QVariant(v.toString()) : RowCodec::normalized(field, v);
    // An empty value or a null date normalizes to no value and is refused; an empty text on a text
    // column stays a valid empty string.
    if (!m_value.isValid())
        throw PelConvertError(QStringLiteral("A filter on %1 needs a value").arg(field.name));
}

TableFilter TableFilter::parse(const FieldDefs &fields, const QString &expression)
{
    const QString text = expression.trimmed();
    if (text.isEmpty())
        return {};
    // The operator is the first run of comparison signs; the column name
    // before it, the value after it.
    static const QRegularExpression re(QStringLiteral("^([^<>=']+?)\\s*(<>|<=|>=|=|<|>)\\s*(.*)$"));
    const auto match = re.match(text);
    if (match.hasMatch()) {
        const QString opText = match.captured(2);
        Op op = Op::Equal;
        // The regex has already chosen the operator text; this maps it to the enum by exact match.
        for (const OpName &candidate : kOps)
            if (opText == QLatin1StringView(candidate.text))
                op = candidate.op;
        QString value = match.captured(3);
        // "Name = 'O''Brien'" gives the value O'Brien; an unquoted value that contains a quote is
        // refused.
        const bool quoted = value.size() >= 2 && value.startsWith(u'\'') && value.endsWith(u'\'');
        if (quoted)
            value = value.mid(1, value.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
        if (quoted || !value.contains(u'\''))
            return TableFilter(fields, match.captured(1).trimmed(), op, value);
    }
    throw PelError(QStringLiteral("The filter \"%1\" cannot be read").arg(expression));
}

bool TableFilter::matches(const MemoryTable &table, int row) const
{
    // A filter with no column passes every row.
    if (m_column < 0)
        return true;
    const QVariant cell = table.value(row, m_column);
    // A cell with no value fails every operator, <> included.
    if (!cell.isValid())
        return false;
    switch (m_type) {
    case FieldType::Text: return test(m_op, cell.toString(), m_value.toString());
    case FieldType::Integer: return test(m_op, cell.toInt(), m_value.toInt());
    case FieldType::Currency: return test(m_op, cell.value<Currency>(), m_value.value<Currency>());
    case FieldType::Date: return test(m_op, cell.toDate(), m_value.toDate());
    case FieldType::DateTime:
        // Date-times are compared by their keys, day first and then milliseconds.
        return test(m_op, RowCodec::dateTimeKey(cell.toDateTime()), RowCodec::dateTimeKey(m_value.toDateTime()));
    }
    return false;
}
