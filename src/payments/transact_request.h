#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// A gateway transaction request: an ordered list of name=value entries.
// Setting a name that is present replaces its value in place; setting a
// name to an empty value removes it. Values are kept as they are and
// form-encoded once, when the body is made.
class TransactRequest
{
public:
    using Entry = QPair<QString, QString>;

    void Set(const QString &name, const QString &value);
    // Empty when the name is absent; names compare without regard to case.
    QString Value(const QString &name) const;
    bool Contains(const QString &name) const { return indexOf(name) >= 0; }
    const QList<Entry> &Entries() const { return m_entries; }

    // "name=value&name=value...", every name and value form-encoded.
    QByteArray Body() const;

private:
    qsizetype indexOf(const QString &name) const;

    QList<Entry> m_entries;
};

// Form encoding of the UTF-8 bytes: letters, digits and * @ . _ - $ ! ' ( )
// stay, a blank becomes "+", every other byte "%" and two upper-case hex
// digits.
QByteArray FormEncode(const QString &text);
// The same, appended to `out`.
void AppendFormEncoded(QByteArray &out, const QString &text);

// The amount text of a request: "$", "-" and "," removed, the rest read
// as an amount (0 when it is not one) and written with two decimals
// ("$1,234.5" gives "1234.50").
QString FormatGatewayAmount(const QString &text);
