#pragma once

#include "invoices/table_defs.h"

#include <QByteArrayView>
#include <QString>
#include <QVariant>

class MemoryTable;

// A filter of the form  Column op 'value'  (op one of = <> < <= > >=),
// the only kind the program sets. Date values read "mm/dd/yyyy" (a date
// and time may add "hh:mm:ss"); numbers and amounts are plain. A row whose
// column holds no value never matches.
class TableFilter
{
public:
    enum class Op { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };

    TableFilter() = default;
    // Built from parts, so that a value is never read as filter syntax.
    TableFilter(const FieldDefs &fields, const QString &column, Op op, const QVariant &value);
    // Throws PelError on text it cannot read, PelConvertError on a value
    // that does not suit the column.
    static TableFilter parse(const FieldDefs &fields, const QString &expression);

    bool isEmpty() const { return m_column < 0; }
    bool matches(const MemoryTable &table, int row) const;

    // "mm/dd/yyyy" (one-digit day and month accepted) or throws
    // PelConvertError.
    static QDate parseFilterDate(const QString &text);

private:
    int m_column = -1;
    FieldType m_type = FieldType::Text;
    Op m_op = Op::Equal;
    QVariant m_value;
};
