/*
 * Stores each invoice field as a name/value pair, found by a case-insensitive linear search.
 */
#include "invoices/invoice_record.h"

InvoiceRecord::InvoiceRecord(const QList<Pair> &pairs)
{
    // An empty first value is never stored, so a later pair of the same name takes its place.
    for (const Pair &pair : pairs)
        if (!Has(pair.first))
            SetValue(pair.first, pair.second);
}

qsizetype InvoiceRecord::indexOf(const QString &name) const
{
    for (qsizetype i = 0; i < m_pairs.size(); ++i)
        if (m_pairs[i].first.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString InvoiceRecord::Value(const QString &name) const
{
    const qsizetype i = indexOf(name);
    return i < 0 ? QString() : m_pairs[i].second;
}

void InvoiceRecord::SetValue(const QString &name, const QString &value)
{
    const qsizetype i = indexOf(name);
    if (value.isEmpty()) {
        if (i >= 0)
            m_pairs.removeAt(i);
    } else if (i >= 0) {
        // Updating keeps the pair's original name spelling and position.
        m_pairs[i].second = value;
    } else {
        m_pairs.append({name, value});
    }
}
