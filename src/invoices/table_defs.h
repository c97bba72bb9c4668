#pragma once

#include <QList>
#include <QString>

// Column and index definitions of an in-memory table.

enum class FieldType : quint8 { Text = 1, Integer = 2, Currency = 3, Date = 4, DateTime = 5 };

struct FieldDef
{
    QString name;
    FieldType type = FieldType::Text;
    int size = 0; // characters, text columns only
    bool required = false;
    bool operator==(const FieldDef &) const = default;
};

// An index over one column. A unique index refuses a second row with the
// same key and makes lookups by that column fast; the others are carried
// with the table so that views can order by them.
struct IndexDef
{
    QString name;
    QString field;
    bool primary = false;
    bool unique = false;
    bool descending = false;
    bool operator==(const IndexDef &) const = default;
};

using FieldDefs = QList<FieldDef>;
using IndexDefs = QList<IndexDef>;

// Position of the column named `name` (any letter case), or -1.
int findField(const FieldDefs &fields, const QString &name);
