/*
 * Presents a MemoryTable as a Qt item model that shows only the rows its filter accepts, in table
 * order. m_rows maps each model row to its table row and stays ascending, which lets modelRow()
 * binary-search it. rebuild() recomputes the mapping from scratch, and every filter change wraps
 * it in a model reset. The table's signals keep the mapping in step: appended rows are added at
 * the end, changed rows either repaint or force a rebuild when they cross the filter, and removals
 * are split into an about-to-be-removed step and a renumbering step. Edits go back to the table as
 * whole records, and a refused edit is kept in lastError.
 */
#include "invoices/table_model.h"

#include "invoices/memory_table.h"
#include "platform/errors.h"
#include "platform/platform.h"
#include "platform/regional_settings.h"

#include <algorithm>

TableModel::TableModel(MemoryTable *table, QObject *parent) : QAbstractTableModel(parent), m_table(table)
{
    // No filter is set yet, so this lists every table row and sizes m_display before any signal
    // can arrive.
    rebuild();
    // The table's reset is bracketed: views are told first, and the mapping is rebuilt from the
    // new contents before endResetModel lets them query again.
    connect(table, &MemoryTable::aboutToBeReset, this, [this] { beginResetModel(); });
    connect(table, &MemoryTable::wasReset, this, [this] {
        rebuild();
        endResetModel();
    });
    // Appended rows have indices above every existing row, so pushing them at the end keeps m_rows
    // ascending; for example, appending table rows 10..12 where only 11 passes inserts one model
    // row at the current end.
    connect(table, &MemoryTable::rowsAppended, this, [this](int first, int last) {
        for (int row = first; row <= last; ++row) {
            if (!shows(row))
                continue;
            const int at = int(m_rows.size());
            beginInsertRows({}, at, at);
            m_rows.push_back(row);
            endInsertRows();
        }
    });
    connect(table, &MemoryTable::rowChanged, this, [this](int row) {
        // at >= 0 means the row is shown now, and shows(row) says whether it should be; when both
        // agree, a shown row only repaints its cells and a hidden row needs nothing.
        const int at = modelRow(row);
        if ((at >= 0) == shows(row)) {
            if (at >= 0)
                emit dataChanged(index(at, 0), index(at, columnCount() - 1));
            return;
        }
        // The row came into or went out of the filter.
        beginResetModel();
        rebuild();
        endResetModel();
    });
    connect(table, &MemoryTable::rowAboutToBeRemoved, this, [this](int row) {
        // The model row is remembered between the two signals because modelRow() may no longer
        // find it once the table has dropped the row; -1 means the row was filtered out and views
        // get no notice.
        m_pendingRemoval = modelRow(row);
        if (m_pendingRemoval >= 0)
            beginRemoveRows({}, m_pendingRemoval, m_pendingRemoval);
    });
    connect(table, &MemoryTable::rowRemoved, this, [this](int row) {
        if (m_pendingRemoval >= 0)
            m_rows.erase(m_rows.begin() + m_pendingRemoval);
        // Table rows above the removed one shift down by one; for example, m_rows {2,5,9} with
        // table row 5 removed becomes {2,9} after the erase and then {2,8}.
        for (int &r : m_rows)
            if (r > row)
                --r;
        if (m_pendingRemoval >= 0)
            endRemoveRows();
        m_pendingRemoval = -1;
    });
}

bool TableModel::shows(int tableRow) const
{
    // An empty std::function means no filter, so every row shows.
    return !m_filter || m_filter(*m_table, tableRow);
}

void TableModel::rebuild()
{
    m_rows.clear();
    for (int row = 0; row < m_table->rowCount(); ++row)
        if (shows(row))
            m_rows.push_back(row);
    // Sized to the table's column count on every rebuild; entries for columns within that count
    // are kept.
    m_display.resize(size_t(m_table->columnCount()));
}

void TableModel::setFilter(RowFilter filter)
{
    beginResetModel();
    m_filter = std::move(filter);
    rebuild();
    endResetModel();
}

void TableModel::setFilterText(const QString &expression)
{
    // A blank or whitespace-only expression clears the filter instead of being parsed.
    if (expression.trimmed().isEmpty()) {
        setFilter({});
        return;
    }
    // Parsing comes before setFilter, so a PelError from a bad expression leaves the current
    // filter and rows untouched.
    const TableFilter filter = TableFilter::parse(m_table->fields(), expression);
    // The parsed filter is captured by value, so the predicate stays valid after this call
    // returns.
    setFilter([filter](const MemoryTable &table, int row) { return filter.matches(table, row); });
}

void TableModel::refilter()
{
    beginResetModel();
    rebuild();
    endResetModel();
}

int TableModel::modelRow(int tableRow) const
{
    // The binary search relies on m_rows being ascending; with {2,5,9}, row 5 gives 1 and row 6
    // gives -1.
    const auto it = std::lower_bound(m_rows.begin(), m_rows.end(), tableRow);
    return it != m_rows.end() && *it == tableRow ? int(it - m_rows.begin()) : -1;
}

void TableModel::setDisplayFunction(int column, DisplayFunction display)
{
    // Grows m_display on demand so a function can be set before or beyond the current column
    // count.
    if (column >= int(m_display.size()))
        m_display.resize(size_t(column) + 1);
    m_display[size_t(column)] = std::move(display);
    // Skipped on an empty model because index(rowCount() - 1, column) would not be valid.
    if (!m_rows.empty())
        emit dataChanged(index(0, column), index(rowCount() - 1, column));
}

void TableModel::setHeaderText(int column, const QString &text)
{
    if (column < 0)
        return;
    if (column >= int(m_headers.size()))
        m_headers.resize(size_t(column) + 1);
    m_headers[size_t(column)] = text;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

int TableModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_table->columnCount();
}

QString TableModel::displayText(int column, const QVariant &value) const
{
    // A column's display function takes over entirely, invalid values included; without one, an
    // invalid QVariant shows as empty text.
    if (column < int(m_display.size()) && m_display[size_t(column)])
        return m_display[size_t(column)](value);
    if (!value.isValid())
        return {};
    // Currency, dates and date-times follow the regional settings; every other type uses
    // QVariant's own text conversion.
    const RegionalSettings &regional = Platform::regional();
    switch (m_table->fields()[column].type) {
    case FieldType::Currency: return regional.formatCurrency(value.value<Currency>());
    case FieldType::Date: return regional.formatDate(value.toDate());
    case FieldType::DateTime: return regional.formatDateTime(value.toDateTime());
    default: return value.toString();
    }
}

QVariant TableModel::data(const QModelIndex &index, int role) const
{
    // IndexIsValid rejects out-of-range indices, so tableRow() below never reads past m_rows.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const QVariant value = m_table->value(tableRow(index.row()), index.column());
    switch (role) {
    case Qt::DisplayRole:
        return displayText(index.column(), value);
    case Qt::EditRole:
        return value;
    case Qt::TextAlignmentRole: {
        // An alignment given through setColumnAlignment wins; otherwise integers and currency
        // align right and other types get the view's default.
        for (const auto &[column, alignment] : m_alignments) {
            if (column == index.column())
                return QVariant::fromValue(alignment);
        }
        const FieldType type = m_table->fields()[index.column()].type;
        if (type == FieldType::Integer || type == FieldType::Currency)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    default:
        return {};
    }
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= m_table->columnCount())
            return QString();
        // An empty title falls back to the field name, which is how an empty setHeaderText
        // restores it.
        if (section < int(m_headers.size()) && !m_headers[size_t(section)].isEmpty())
            return m_headers[size_t(section)];
        return m_table->fields()[section].name;
    }
    // Vertical headers number rows from 1 in model order, not by table row.
    return section + 1;
}

Qt::ItemFlags TableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Editability is one switch for the whole model; an invalid index never gets it.
    if (index.isValid() && m_editable)
        f |= Qt::ItemIsEditable;
    return f;
}

bool TableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !m_editable || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    try {
        const int row = tableRow(index.row());
        // The whole record is copied, changed in one field and posted back through the table; a
        // PelError from setValue or post is kept as lastError and the edit reports false.
        MemRecord record = m_table->record(row);
        record.setValue(index.column(), value);
        m_table->post(row, record);
        m_lastError.clear();
        return true;
    } catch (const PelError &e) {
        m_lastError = e.message();
        return false;
    }
}

void TableModel::setColumnAlignment(int column, Qt::Alignment alignment)
{
    // Any earlier entry for the column is dropped first, so m_alignments holds at most one per
    // column for the search in data().
    std::erase_if(m_alignments, [column](const auto &entry) { return entry.first == column; });
    m_alignments.emplace_back(column, alignment);
    if (rowCount() > 0)
        emit dataChanged(index(0, column), index(rowCount() - 1, column), {Qt::TextAlignmentRole});
}
