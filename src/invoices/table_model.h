#pragma once

#include <QAbstractTableModel>

#include <functional>
#include <vector>

class MemoryTable;
class TableFilter;

// An item model over a shared table: several grids can show and edit the
// same rows, each through its own model with its own filter. Rows stay in
// table order. Display texts follow the regional settings unless a column
// is given its own display function.
class TableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using RowFilter = std::function<bool(const MemoryTable &table, int row)>;
    using DisplayFunction = std::function<QString(const QVariant &value)>;

    explicit TableModel(MemoryTable *table, QObject *parent = nullptr);

    MemoryTable *table() const { return m_table; }

    // Shows only the rows the predicate accepts; an empty one shows all.
    void setFilter(RowFilter filter);
    // The same with a filter expression ("Date='01/16/2013'"); an empty
    // text shows all. Throws PelError on an unreadable expression.
    void setFilterText(const QString &expression);
    // Tests every row anew, e.g. after what the filter reads has changed.
    void refilter();

    // Table row of a model row and back (-1 when not shown).
    int tableRow(int modelRow) const { return m_rows[size_t(modelRow)]; }
    int modelRow(int tableRow) const;

    void setDisplayFunction(int column, DisplayFunction display);
    // The column's alignment in place of the one its type gives.
    void setColumnAlignment(int column, Qt::Alignment alignment);
    // The column's title in place of its field name; empty restores it.
    void setHeaderText(int column, const QString &text);
    void setEditable(bool editable) { m_editable = editable; }
    // The message of the last edit the table refused.
    const QString &lastError() const { return m_lastError; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    bool shows(int tableRow) const;
    void rebuild();
    QString displayText(int column, const QVariant &value) const;

    MemoryTable *m_table;
    RowFilter m_filter;
    std::vector<int> m_rows; // table rows shown, ascending
    std::vector<DisplayFunction> m_display;
    std::vector<QString> m_headers; // titles given in place of field names
    std::vector<std::pair<int, Qt::Alignment>> m_alignments; // given per column
    bool m_editable = true;
    int m_pendingRemoval = -1;
    QString m_lastError;
};
