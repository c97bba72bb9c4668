#pragma once

#include <QList>
#include <QPair>
#include <QString>

// One invoice as an ordered list of name/value texts. Names compare without
// regard to letter case; an absent name reads as the empty text, and storing
// the empty text removes the pair.
class InvoiceRecord
{
public:
    using Pair = QPair<QString, QString>;

    InvoiceRecord() = default;
    // The first pair of a repeated name counts, as a document reader takes
    // the first element of a name.
    explicit InvoiceRecord(const QList<Pair> &pairs);

    QString Value(const QString &name) const;
    void SetValue(const QString &name, const QString &value);
    bool Has(const QString &name) const { return indexOf(name) >= 0; }

    int Count() const { return int(m_pairs.size()); }
    bool IsEmpty() const { return m_pairs.isEmpty(); }
    const QList<Pair> &Pairs() const { return m_pairs; }

private:
    qsizetype indexOf(const QString &name) const;

    QList<Pair> m_pairs;
};
