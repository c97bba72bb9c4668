#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The decoded name=value entries of a transaction answer.
class GatewayAnswer
{
public:
    using Entry = QPair<QString, QString>;

    explicit GatewayAnswer(QList<Entry> entries = {}) : m_entries(std::move(entries)) {}

    // The first entry of that name; empty when there is none.
    QString Text(const QString &name) const;
    // The first entry of that name as a whole number; 0 when it is absent
    // or not a number.
    int Number(const QString &name) const;
    bool Contains(const QString &name) const;
    const QList<Entry> &Entries() const { return m_entries; }

private:
    QList<Entry> m_entries;
};

// Splits the answer (blanks and line ends around it dropped) at every "&"
// and decodes each name=value entry ("+" a blank, "%" and two hex digits a
// byte, the bytes UTF-8). Throws PelFormatError for a "%" not followed by
// two hex digits.
GatewayAnswer ParseGatewayAnswer(const QString &answer);

// The gateway's English text for a response code; empty for 0 and codes
// it does not know.
QString ResponseCodeText(int code);
