#pragma once

#include "settings/ini_content.h"

#include <QString>

#include <optional>

// An INI file stored encrypted as a whole with the stored-file cipher.
// Opening does not read; SetPassphrase reads and decrypts. The file is
// written whole by UpdateFile and, like the original component, when the
// object goes away (changed or not). Call close() where a write error must
// reach the caller: a destructor cannot report it.
class TDecIniFile : public IniContent
{
public:
    explicit TDecIniFile(QString fileName);
    ~TDecIniFile() override;
    TDecIniFile(const TDecIniFile &) = delete;
    TDecIniFile &operator=(const TDecIniFile &) = delete;

    const QString &FileName() const { return m_fileName; }
    const QString &Passphrase() const { return m_passphrase; }

    // Stores the passphrase and reloads the content from the file; an absent
    // file gives empty content. One that does not decrypt to settings text
    // gives content without sections, and its bytes are kept beside it (see
    // keptCopy) before anything can overwrite them.
    void SetPassphrase(const QString &passphrase);
    // Encrypts the content (UTF-8) and replaces the file atomically
    // (owner-only). Throws, writing nothing, when an unreadable file could
    // not be kept first.
    void UpdateFile();
    // UpdateFile, then no further write at destruction.
    void close();

    // True when the last load found a file whose plain text does not look
    // like an INI file (wrong passphrase, foreign or damaged file).
    bool unreadable() const { return m_unreadable; }
    // Where the bytes of an unreadable file were kept ("profile.ini.unreadable",
    // or "-2", "-3"... after it when that name is taken); empty when none.
    const QString &keptCopy() const { return m_keptCopy; }

    // Decrypted bytes as settings text (UTF-8, or Windows-1252 as earlier
    // versions wrote), or nothing when they are not settings text: control
    // characters other than tab, CR and LF, a first line that is not a
    // section or a comment, or no line break at the end (the program ends
    // every file with one, so a cut file shows). Empty text is settings text.
    // A wrong passphrase turns a file into noise that fails this at once.
    static std::optional<QString> settingsText(const QByteArray &plain);
    static bool looksLikeIniText(const QByteArray &plain) { return settingsText(plain).has_value(); }

private:
    void keepUnreadable();

    QString m_fileName;
    QString m_passphrase;
    QByteArray m_unreadableBytes;
    QString m_keptCopy;
    bool m_closed = false;
    bool m_unreadable = false;
};
