#pragma once

#include "settings/ini_content.h"

#include <QString>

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
    // file gives empty content, one that does not decrypt to INI text gives
    // content without sections.
    void SetPassphrase(const QString &passphrase);
    // Encrypts the content and replaces the file atomically (owner-only).
    void UpdateFile();
    // UpdateFile, then no further write at destruction.
    void close();

    // True when the last load found a file whose plain text does not look
    // like an INI file (wrong passphrase, foreign or damaged file).
    bool unreadable() const { return m_unreadable; }

    // Whether decrypted bytes look like text: valid UTF-8 without control
    // characters but tab, CR and LF. A wrong passphrase turns a file into
    // noise that fails this at once. Empty text counts as text.
    static bool looksLikeIniText(const QByteArray &plain);

private:
    QString m_fileName;
    QString m_passphrase;
    bool m_closed = false;
    bool m_unreadable = false;
};
