#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// An INI document held in memory. Sections and keys keep the order in
// which they were read or first written; names match without regard to
// case; keys the program does not know survive a round trip.
class IniContent
{
public:
    virtual ~IniContent() = default;

    // Parses CR LF (or LF) text; replaces the current content. The bytes
    // are read as UTF-8 when valid, else as Windows-1252 (earlier versions).
    void setText(const QByteArray &bytes);
    void setText(const QString &text);
    // "[section]" lines, key=value lines and one empty line per section,
    // each ended by CR LF; always UTF-8.
    QByteArray text() const;

    QString readString(const QString &section, const QString &key, const QString &fallback) const;
    void writeString(const QString &section, const QString &key, const QString &value);
    int readInteger(const QString &section, const QString &key, int fallback) const;
    void writeInteger(const QString &section, const QString &key, int value);
    bool readBool(const QString &section, const QString &key, bool fallback) const;
    void writeBool(const QString &section, const QString &key, bool value);

    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    QStringList sections() const;
    QStringList keys(const QString &section) const;
    void eraseSection(const QString &section);
    void deleteKey(const QString &section, const QString &key);
    bool isEmpty() const { return m_sections.isEmpty(); }

private:
    struct Entry
    {
        QString key;
        QString value;
        bool hasValue = true; // false for a line without "="
    };
    struct Section
    {
        QString name;
        QList<Entry> entries;
    };

    const Section *findSection(const QString &name) const;
    Section &sectionForWrite(const QString &name);
    static const Entry *findEntry(const Section &section, const QString &key);

    QList<Section> m_sections;
};
