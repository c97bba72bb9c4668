/*
 * Stores each row as one encoded byte array made by RowCodec and checks every new or changed row
 * through encodeChecked before storing it. Unique keys are held in linear-probing hash indexes
 * over row positions, read back through the stored rows. Column and index definitions pass
 * checkDefinitions before createTable or adopt apply them, and the filter text is parsed again
 * after each such change. Every change is wrapped in a row signal pair or in
 * aboutToBeReset/wasReset, so that views following the table see a consistent state.
 */
#include "invoices/memory_table.h"

#include "invoices/row_codec.h"
#include "platform/errors.h"

#include <QHash>

// Open addressing over row positions, keyed by the encoded column bytes,
// so the index costs a few bytes per row. Removing rows shifts positions,
// so removals rebuild it.
class MemoryTable::UniqueIndex
{
public:
    UniqueIndex(const MemoryTable &table, int col, QString name)
        : m_table(table), m_col(col), m_name(std::move(name)) {}

    int column() const { return m_col; }
    const QString &name() const { return m_name; }

    // False when two rows share a key.
    bool rebuild()
    {
        // Slots are sized from the row count: the smallest power of two from 16 up that reaches
        // 2×rows+2, e.g. 10 rows need 22 and get 32. The power of two lets find and insert wrap
        // with a mask, and the half-empty table always leaves a free slot that ends each probe.
        m_used = 0;
        size_t capacity = 16;
        while (capacity < m_table.m_rows.size() * 2 + 2)
            capacity *= 2;
        m_slots.assign(capacity, -1);
        for (int row = 0; row < m_table.rowCount(); ++row) {
            const QByteArrayView key = keyOf(row);
            // An empty column is not indexed, so any number of rows may leave a unique column
            // empty.
            if (key.isNull())
                continue;
            // Stops at the first duplicate; the rows after it are then not in the index.
            if (find(key) >= 0)
                return false;
            insert(row, key);
        }
        return true;
    }

    int find(QByteArrayView key) const
    {
        // An empty key never matches, which lets encodeChecked accept empty unique columns.
        if (key.isNull())
            return -1;
        const size_t mask = m_slots.size() - 1;
        for (size_t i = qHash(key) & mask;; i = (i + 1) & mask) {
            const int row = m_slots[i];
            if (row < 0)
                return -1;
            if (keyOf(row) == key)
                return row;
        }
    }

    // Takes in a row just appended to the table.
    void added(int row)
    {
        const QByteArrayView key = keyOf(row);
        if (key.isNull())
            return;
        // When one more key would fill more than half the slots, the index is rebuilt instead,
        // e.g. 16 slots holding 8 keys: 9×2 = 18 > 16, so the rebuild sizes for 9 rows and gets 32
        // slots.
        if ((m_used + 1) * 2 > m_slots.size()) {
            rebuild(); // grows, and takes in the new row with the others
            return;
        }
        insert(row, key);
    }

    QByteArrayView keyOf(int row) const
    {
        // The key is a view into the stored row bytes; a null view means the column is empty.
        return RowCodec::fieldBytes(m_table.m_fields, m_table.m_rows[size_t(row)], m_col);
    }

private:
    void insert(int row, QByteArrayView key)
    {
        const size_t mask = m_slots.size() - 1;
        size_t i = qHash(key) & mask;
        // Terminates only because the load rules above keep at least one slot at -1.
        while (m_slots[i] >= 0)
            i = (i + 1) & mask;
        m_slots[i] = row;
        ++m_used;
    }

    // A reference to the owning table, which holds this index in m_unique and so outlives it.
    const MemoryTable &m_table;
    int m_col;
    QString m_name;
    std::vector<int> m_slots;
    size_t m_used = 0;
};

MemoryTable::MemoryTable(QObject *parent) : QObject(parent) {}
MemoryTable::~MemoryTable() = default;

void MemoryTable::addField(const QString &name, FieldType type, int size, bool required)
{
    m_fieldDefs.append(FieldDef{name, type, size, required});
}

void MemoryTable::addIndex(const IndexDef &index)
{
    m_indexDefs.append(index);
}

void MemoryTable::checkDefinitions(const FieldDefs &fields, const IndexDefs &indexes) const
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const FieldDef &f = fields[i];
        if (f.name.isEmpty())
            throw PelError(QStringLiteral("A table column has no name"));
        // Sizes run from 0 to 65535.
        if (f.size < 0 || f.size > 65535)
            throw PelError(QStringLiteral("The column %1 has an invalid size").arg(f.name));
        // Tables have tens of columns: comparing pairs (names that differ
        // in length never match) costs less than hashing lower-cased copies.
        for (qsizetype j = 0; j < i; ++j)
            if (fields[j].name.size() == f.name.size() && fields[j].name.compare(f.name, Qt::CaseInsensitive) == 0)
                throw PelError(QStringLiteral("The column %1 is defined twice").arg(f.name));
    }
    // Every index, unique or not, must name an existing column.
    for (const IndexDef &index : indexes)
        if (findField(fields, index.field) < 0)
            throw PelError(QStringLiteral("The index %1 names the unknown column %2").arg(index.name, index.field));
}

void MemoryTable::buildIndexes(const IndexDefs &indexes)
{
    m_unique.clear();
    // Only unique definitions get a hash index; the others are kept in m_indexes alone. findField
    // cannot return -1 here because the definitions were checked first.
    for (const IndexDef &index : indexes)
        if (index.unique)
            m_unique.push_back(std::make_unique<UniqueIndex>(*this, findField(m_fields, index.field), index.name));
}

void MemoryTable::createTable()
{
    // Checks before any signal, so a throw leaves the columns, rows and views as they were.
    checkDefinitions(m_fieldDefs, m_indexDefs);
    emit aboutToBeReset();
    m_fields = m_fieldDefs;
    m_indexes = m_indexDefs;
    m_rows.clear();
    buildIndexes(m_indexes);
    for (auto &index : m_unique)
        index->rebuild();
    reapplyFilter();
    emit wasReset();
}

void MemoryTable::reapplyFilter()
{
    // A filter on a column that is gone no longer applies.
    try {
        // A parse failure drops the filter but keeps m_filterText; m_filtered is not changed.
        m_filter = TableFilter::parse(m_fields, m_filterText);
    } catch (const PelError &) {
        m_filter = TableFilter();
    }
}

QString MemoryTable::adopt(const FieldDefs &fields, const IndexDefs &indexes, std::vector<QByteArray> rows)
{
    // Definitions and every row are checked before aboutToBeReset, so a failing check returns its
    // message and leaves the current content untouched.
    try {
        checkDefinitions(fields, indexes);
    } catch (const PelError &e) {
        return e.message();
    }
    for (size_t i = 0; i < rows.size(); ++i)
        if (!RowCodec::isValid(fields, rows[i]))
            return QStringLiteral("row %1 is damaged").arg(i + 1);
    emit aboutToBeReset();
    // Both the pending and the applied definitions take the adopted ones, so a later createTable
    // keeps these columns.
    m_fieldDefs = m_fields = fields;
    m_indexDefs = m_indexes = indexes;
    m_rows = std::move(rows);
    buildIndexes(m_indexes);
    QString problem;
    for (auto &index : m_unique)
        if (!index->rebuild() && problem.isEmpty())
            problem = QStringLiteral("two rows have the same key in the unique index %1").arg(index->name());
    if (!problem.isEmpty()) {
        // With a duplicate key the new columns stay but every row is dropped, and the indexes are
        // rebuilt empty.
        m_rows.clear();
        for (auto &index : m_unique)
            index->rebuild();
    }
    reapplyFilter();
    emit wasReset();
    return problem;
}

int MemoryTable::field(const QString &name) const
{
    const int col = fieldIndex(name);
    if (col < 0)
        throw PelError(QStringLiteral("The table has no column \"%1\"").arg(name));
    return col;
}

QVariant MemoryTable::value(int row, int col) const
{
    // The range is asserted only in debug builds.
    Q_ASSERT(row >= 0 && row < rowCount() && col >= 0 && col < columnCount());
    const FieldDef &f = m_fields[col];
    return RowCodec::decode(f, RowCodec::fieldBytes(m_fields, m_rows[size_t(row)], col));
}

bool MemoryTable::isNull(int row, int col) const
{
    // Unlike value(), no range assertion is made.
    return RowCodec::fieldBytes(m_fields, m_rows[size_t(row)], col).isNull();
}

MemRecord MemoryTable::newRecord() const
{
    QVariantList values;
    // Each value is an invalid QVariant, i.e. every column empty.
    values.resize(m_fields.size());
    return MemRecord(m_fields, std::move(values));
}

MemRecord MemoryTable::record(int row) const
{
    QVariantList values;
    values.reserve(m_fields.size());
    for (int col = 0; col < columnCount(); ++col)
        values.append(value(row, col));
    // The record carries the table's field definitions, which encodeChecked later compares.
    return MemRecord(m_fields, std::move(values));
}

const MemoryTable::UniqueIndex *MemoryTable::uniqueIndexOn(int col) const
{
    for (const auto &index : m_unique)
        if (index->column() == col)
            return index.get();
    return nullptr;
}

QByteArray MemoryTable::encodeChecked(const MemRecord &record, int replacing)
{
    // A record made before createTable or adopt changed the columns is refused.
    if (record.fields() != m_fields)
        throw PelError(QStringLiteral("The record does not belong to this table"));
    for (int col = 0; col < columnCount(); ++col) {
        const QVariant v = record.value(col);
        if (m_fields[col].required && (!v.isValid() || v.isNull()))
            throw PelError(QStringLiteral("The column %1 needs a value").arg(m_fields[col].name));
    }
    QByteArray row = RowCodec::encode(m_fields, record.values());
    for (const auto &index : m_unique) {
        // The key found may belong to the row being replaced (post passes its row, append -1);
        // only another owner is a conflict. The message shows that row's stored value.
        const int owner = index->find(RowCodec::fieldBytes(m_fields, row, index->column()));
        if (owner >= 0 && owner != replacing)
            throw PelError(QStringLiteral("A row with the %1 \"%2\" already exists")
                               .arg(m_fields[index->column()].name, value(owner, index->column()).toString()));
    }
    return row;
}

int MemoryTable::append(const MemRecord &record)
{
    QByteArray row = encodeChecked(record, -1);
    // The new row's position is the count before the push, and the indexes take it in only after
    // the push, because keyOf reads the stored row.
    const int pos = rowCount();
    emit rowsAboutToBeAppended(pos, pos);
    m_rows.push_back(std::move(row));
    for (auto &index : m_unique)
        index->added(pos);
    emit rowsAppended(pos, pos);
    return pos;
}

void MemoryTable::post(int row, const MemRecord &record)
{
    Q_ASSERT(row >= 0 && row < rowCount());
    QByteArray encoded = encodeChecked(record, row);
    bool keysChanged = false;
    for (const auto &index : m_unique)
        keysChanged |= index->keyOf(row) != RowCodec::fieldBytes(m_fields, encoded, index->column());
    m_rows[size_t(row)] = std::move(encoded);
    // A changed key leaves its entry in a slot hashed from the old key, so all indexes are
    // rebuilt; unchanged keys keep their slots.
    if (keysChanged)
        for (auto &index : m_unique)
            index->rebuild();
    emit rowChanged(row);
}

void MemoryTable::removeRow(int row)
{
    Q_ASSERT(row >= 0 && row < rowCount());
    emit rowAboutToBeRemoved(row);
    m_rows.erase(m_rows.begin() + row);
    // Every later row moves down one position, so every index is rebuilt.
    for (auto &index : m_unique)
        index->rebuild();
    emit rowRemoved(row);
}

int MemoryTable::removeRows(const std::function<bool(int row)> &predicate)
{
    std::vector<char> drop(m_rows.size());
    int count = 0;
    // The predicate sees every row at its original position, since nothing is removed until all
    // rows are asked.
    for (int row = 0; row < rowCount(); ++row)
        count += (drop[size_t(row)] = predicate(row) ? 1 : 0);
    // With no match, no signal is sent.
    if (count == 0)
        return 0;
    emit aboutToBeReset();
    size_t out = 0;
    // Compacts in place and keeps the order of the rows left.
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (!drop[i])
            m_rows[out++] = std::move(m_rows[i]);
    m_rows.resize(out);
    for (auto &index : m_unique)
        index->rebuild();
    emit wasReset();
    return count;
}

void MemoryTable::clearRows()
{
    // The reset signals are sent even when the table is already empty.
    emit aboutToBeReset();
    m_rows.clear();
    for (auto &index : m_unique)
        index->rebuild();
    emit wasReset();
}

int MemoryTable::locate(int col, const QVariant &key) const
{
    Q_ASSERT(col >= 0 && col < columnCount());
    // The key is compared whole, not cut to the column size.
    const FieldDef uncut{m_fields[col].name, m_fields[col].type, 0, false};
    const QVariant wanted = RowCodec::normalized(uncut, key);
    // A key that normalizes to nothing, such as an empty one, finds no row.
    if (!wanted.isValid())
        return -1;
    if (const UniqueIndex *index = uniqueIndexOn(col)) {
        // The key is encoded alone as a one-column row to get bytes of the form the index
        // compares.
        const QByteArray encoded = RowCodec::encode(FieldDefs{uncut}, QVariantList{wanted});
        return index->find(RowCodec::fieldBytes(FieldDefs{uncut}, encoded, 0));
    }
    // Without a unique index, decoded values are compared row by row and the first match wins.
    for (int row = 0; row < rowCount(); ++row)
        if (value(row, col) == wanted)
            return row;
    return -1;
}

void MemoryTable::setFilter(const QString &expression)
{
    // The text is stored only after parsing succeeds, so a throw keeps the old filter; whether it
    // applies is not changed.
    m_filter = TableFilter::parse(m_fields, expression);
    m_filterText = expression;
    emit filterChanged();
}

void MemoryTable::setFiltered(bool on)
{
    // No signal when the state does not change.
    if (m_filtered == on)
        return;
    m_filtered = on;
    emit filterChanged();
}

bool MemoryTable::accepts(int row) const
{
    return !m_filtered || m_filter.matches(*this, row);
}

int MemoryTable::visibleCount() const
{
    if (!m_filtered)
        return rowCount();
    // Each call walks every row when the filter applies.
    int count = 0;
    for (int row = 0; row < rowCount(); ++row)
        count += accepts(row) ? 1 : 0;
    return count;
}

int MemRecord::field(const QString &name) const
{
    // Looks the name up in the record's own columns, not the table's.
    const int col = findField(m_fields, name);
    if (col < 0)
        throw PelError(QStringLiteral("The table has no column \"%1\"").arg(name));
    return col;
}

void MemRecord::setValue(int col, const QVariant &value)
{
    Q_ASSERT(col >= 0 && col < m_fields.size());
    // Converts and cuts the value to the column; the range is asserted only in debug builds.
    m_values[col] = RowCodec::normalized(m_fields[col], value);
}
