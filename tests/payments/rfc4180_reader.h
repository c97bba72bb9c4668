#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A strict reader of RFC 4180 CSV, written apart from the program's
// writer so that tests check the format, not the writer against itself:
// records end in CR LF (the last one too), fields are separated by
// commas, a field in double quotes may hold commas, CR, LF and doubled
// quotes; a quote inside an unquoted field, text after a closing quote or
// a bare CR or LF makes the text invalid (nothing is returned).
inline std::optional<QList<QStringList>> readRfc4180(const QByteArray &bytes)
{
    const QString text = QString::fromUtf8(bytes);
    QList<QStringList> records;
    QStringList record;
    QString field;
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (n == 0)
        return records;
    while (i < n) {
        if (text[i] == u'"') {
            ++i;
            for (;;) {
                if (i >= n)
                    return std::nullopt; // quote not closed
                if (text[i] == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') {
                        field += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
        } else {
            while (i < n && text[i] != u',' && text[i] != u'\r' && text[i] != u'\n') {
                if (text[i] == u'"')
                    return std::nullopt;
                field += text[i++];
            }
        }
        if (i >= n)
            return std::nullopt; // the last record lacks its CR LF
        if (text[i] == u',') {
            record << field;
            field.clear();
            ++i;
            continue;
        }
        if (text[i] != u'\r' || i + 1 >= n || text[i + 1] != u'\n')
            return std::nullopt;
        record << field;
        field.clear();
        records << record;
        record.clear();
        i += 2;
    }
    return records;
}
