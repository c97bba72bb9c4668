/*
 * Parses and serialises an INI document held in memory and gives typed, case-insensitive access to
 * it. setText rebuilds the section list from text. The read and write methods find sections and
 * entries by linear scan through findSection, sectionForWrite and findEntry, and text() writes
 * everything back in stored order. Writes add missing sections and keys at the end, so the
 * existing order is kept.
 */
#include "settings/ini_content.h"

#include "platform/legacy_text.h"

namespace {

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

void IniContent::setText(const QByteArray &bytes)
{
    setText(textFromLegacyBytes(bytes));
}

void IniContent::setText(const QString &all)
{
    m_sections.clear();
    Section *current = nullptr;
    // Splitting on LF and trimming each line also drops the CR before it, so CR LF files and LF
    // files parse alike.
    for (const QStringView raw : QStringView(all).split(u'\n')) {
        const QString line = raw.trimmed().toString();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QString name = line.mid(1, line.size() - 2).trimmed();
            // A repeated header merges into the first section of that name, compared without case:
            // "[A]" followed later by "[a]" gives one section named "A".
            current = &sectionForWrite(name);
            continue;
        }
        // Lines before the first section header are ignored.
        if (!current)
            continue;
        // Only the first "=" splits the line, so "Url=a=b" gives the key "Url" and the value
        // "a=b".
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            current->entries.append({line, QString(), false});
        else
            current->entries.append({line.left(eq).trimmed(), line.mid(eq + 1).trimmed(), true});
    }
}

QByteArray IniContent::text() const
{
    QString out;
    for (const Section &s : m_sections) {
        out += u'[' + s.name + QStringLiteral("]\r\n");
        for (const Entry &e : s.entries) {
            out += e.key;
            if (e.hasValue)
                out += u'=' + e.value;
            out += QStringLiteral("\r\n");
        }
        out += QStringLiteral("\r\n");
    }
    return out.toUtf8();
}

const IniContent::Section *IniContent::findSection(const QString &name) const
{
    for (const Section &s : m_sections)
        if (sameName(s.name, name))
            return &s;
    return nullptr;
}

IniContent::Section &IniContent::sectionForWrite(const QString &name)
{
    for (Section &s : m_sections)
        if (sameName(s.name, name))
            return s;
    // The returned reference stays valid only until another section is added, because appending
    // may move the list's elements.
    m_sections.append({name, {}});
    return m_sections.last();
}

const IniContent::Entry *IniContent::findEntry(const Section &section, const QString &key)
{
    for (const Entry &e : section.entries)
        if (sameName(e.key, key))
            return &e;
    return nullptr;
}

QString IniContent::readString(const QString &section, const QString &key, const QString &fallback) const
{
    const Section *s = findSection(section);
    const Entry *e = s ? findEntry(*s, key) : nullptr;
    // A key line without "=" is found with an empty value, so it reads as an empty string rather
    // than the fallback.
    return e ? e->value : fallback;
}

void IniContent::writeString(const QString &section, const QString &key, const QString &value)
{
    Section &s = sectionForWrite(section);
    for (Entry &e : s.entries) {
        if (sameName(e.key, key)) {
            e.value = value;
            // Writing a key that was read without "=" gives it a value, so text() then writes it
            // as key=value.
            e.hasValue = true;
            return;
        }
    }
    s.entries.append({key, value, true});
}

int IniContent::readInteger(const QString &section, const QString &key, int fallback) const
{
    const QString text = readString(section, key, QString());
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    // "$" marks a hexadecimal value, as older files may hold.
    const int value = text.startsWith(u'$') ? text.mid(1).toInt(&ok, 16) : text.toInt(&ok, 10);
    // Text that does not parse, such as "12x", gives the fallback; "$1F" reads as 31.
    return ok ? value : fallback;
}

void IniContent::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

bool IniContent::readBool(const QString &section, const QString &key, bool fallback) const
{
    // The fallback goes through as 1 or 0. Any non-zero stored integer, such as "2" or "$FF", is
    // true, and non-numeric text such as "yes" gives the fallback.
    return readInteger(section, key, fallback ? 1 : 0) != 0;
}

void IniContent::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniContent::sectionExists(const QString &section) const
{
    return findSection(section) != nullptr;
}

bool IniContent::valueExists(const QString &section, const QString &key) const
{
    const Section *s = findSection(section);
    return s && findEntry(*s, key);
}

QStringList IniContent::sections() const
{
    QStringList names;
    for (const Section &s : m_sections)
        names.append(s.name);
    return names;
}

QStringList IniContent::keys(const QString &section) const
{
    QStringList names;
    if (const Section *s = findSection(section))
        for (const Entry &e : s->entries)
            names.append(e.key);
    return names;
}

void IniContent::eraseSection(const QString &section)
{
    m_sections.removeIf([&](const Section &s) { return sameName(s.name, section); });
}

void IniContent::deleteKey(const QString &section, const QString &key)
{
    // Removes every entry with that key in every section whose name matches.
    for (Section &s : m_sections)
        if (sameName(s.name, section))
            s.entries.removeIf([&](const Entry &e) { return sameName(e.key, key); });
}
