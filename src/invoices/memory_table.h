#pragma once

#include "invoices/table_defs.h"
#include "invoices/table_filter.h"
#include "platform/currency.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class MemRecord;

// An in-memory table: typed columns, rows in the order they were added,
// unique indexes that refuse duplicate keys, and a filter. Several views
// (item models) can share one table; they follow its signals.
//
// Column definitions and index definitions are edited first and take
// effect with createTable(), which empties the table.
class MemoryTable : public QObject
{
    Q_OBJECT

public:
    explicit MemoryTable(QObject *parent = nullptr);
    ~MemoryTable() override;

    // Definitions that the next createTable() applies.
    FieldDefs &fieldDefs() { return m_fieldDefs; }
    IndexDefs &indexDefs() { return m_indexDefs; }
    void addField(const QString &name, FieldType type, int size = 0, bool required = false);
    void addIndex(const IndexDef &index);
    // Applies the definitions and empties the table. Throws PelError on a
    // repeated column name or an index on an unknown column.
    void createTable();

    // The columns in effect.
    const FieldDefs &fields() const { return m_fields; }
    const IndexDefs &indexes() const { return m_indexes; }
    int columnCount() const { return int(m_fields.size()); }
    // Column by name, any letter case: -1, or throws PelError for field().
    int fieldIndex(const QString &name) const { return findField(m_fields, name); }
    int field(const QString &name) const;

    int rowCount() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }

    QVariant value(int row, int col) const;
    QVariant value(int row, const QString &name) const { return value(row, field(name)); }
    bool isNull(int row, int col) const;
    QString text(int row, int col) const { return value(row, col).toString(); }
    int integer(int row, int col) const { return value(row, col).toInt(); }
    Currency currency(int row, int col) const { return value(row, col).value<Currency>(); }
    QDate date(int row, int col) const { return value(row, col).toDate(); }
    QDateTime dateTime(int row, int col) const { return value(row, col).toDateTime(); }

    // A record to fill for append(); every column empty.
    MemRecord newRecord() const;
    // A copy of a row to change and post().
    MemRecord record(int row) const;
    // Appends a row (texts cut to their column size); returns its position.
    // Throws PelError when a required column is empty or a unique key is
    // taken, PelConvertError when a value does not suit its column.
    int append(const MemRecord &record);
    // Replaces a row's values, with the checks of append().
    void post(int row, const MemRecord &record);
    void removeRow(int row);
    // Removes every row the predicate accepts; returns how many.
    int removeRows(const std::function<bool(int row)> &predicate);
    void clearRows();

    // Position of the first row whose column equals `key`, or -1.
    int locate(int col, const QVariant &key) const;
    int locate(const QString &name, const QVariant &key) const { return locate(field(name), key); }

    // The filter: an expression of TableFilter's form, and whether it
    // applies. accepts() tells whether a row is shown under it.
    void setFilter(const QString &expression);
    const QString &filter() const { return m_filterText; }
    void setFiltered(bool on);
    bool filtered() const { return m_filtered; }
    bool accepts(int row) const;
    int visibleCount() const;

    // For the record stream: the encoded rows and a way to take a whole
    // content at once. adopt() checks every row and the unique keys and
    // returns an empty string, or a description of what is wrong.
    QByteArrayView rawRow(int row) const { return m_rows[size_t(row)]; }
    void prefetchRow(int row) const { __builtin_prefetch(&m_rows[size_t(row)]); }
    QString adopt(const FieldDefs &fields, const IndexDefs &indexes, std::vector<QByteArray> rows);

signals:
    void rowsAboutToBeAppended(int first, int last);
    void rowsAppended(int first, int last);
    void rowChanged(int row);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    // Columns or many rows change at once.
    void aboutToBeReset();
    void wasReset();
    void filterChanged();

private:
    class UniqueIndex;
    void checkDefinitions(const FieldDefs &fields, const IndexDefs &indexes) const;
    void buildIndexes(const IndexDefs &indexes);
    // Parses the filter text again against the current columns.
    void reapplyFilter();
    QByteArray encodeChecked(const MemRecord &record, int replacing);
    const UniqueIndex *uniqueIndexOn(int col) const;

    FieldDefs m_fieldDefs;
    IndexDefs m_indexDefs;
    FieldDefs m_fields;
    IndexDefs m_indexes;
    std::vector<QByteArray> m_rows;
    std::vector<std::unique_ptr<UniqueIndex>> m_unique;
    QString m_filterText;
    TableFilter m_filter;
    bool m_filtered = false;
};

// One row's values outside the table, by column position or name.
class MemRecord
{
public:
    MemRecord() = default;
    MemRecord(FieldDefs fields, QVariantList values)
        : m_fields(std::move(fields)), m_values(std::move(values)) {}

    const FieldDefs &fields() const { return m_fields; }
    const QVariantList &values() const { return m_values; }
    int field(const QString &name) const;

    QVariant value(int col) const { return m_values.value(col); }
    QVariant value(const QString &name) const { return value(field(name)); }
    // Stores the value converted to the column's type (texts cut); an
    // invalid QVariant empties the column. Throws PelConvertError.
    void setValue(int col, const QVariant &value);
    void setValue(const QString &name, const QVariant &value) { setValue(field(name), value); }
    void setNull(const QString &name) { setValue(field(name), QVariant()); }

private:
    FieldDefs m_fields;
    QVariantList m_values;
};
