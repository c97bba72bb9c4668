/*
 * Loads, checks and rewrites an INI file that is stored encrypted as a whole. SetPassphrase reads
 * and decrypts the file and tests the plain text with settingsText. If the text is rejected, the
 * raw bytes are copied to a free ".unreadable" name before anything is written, and the content is
 * left empty. UpdateFile encrypts the parsed content back over the file, and the destructor writes
 * once more unless close() already has.
 */
#include "settings/dec_ini_file.h"

#include "platform/atomic_file.h"
#include "platform/legacy_text.h"
#include "settings/stored_file_cipher.h"

#include <QFileInfo>

#include <cstdio>

TDecIniFile::TDecIniFile(QString fileName)
    : m_fileName(std::move(fileName))
{
}

TDecIniFile::~TDecIniFile()
{
    // close() has already written the file, so a second write, whose error could only be logged,
    // is skipped.
    if (m_closed)
        return;
    try {
        UpdateFile();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
}

void TDecIniFile::SetPassphrase(const QString &passphrase)
{
    m_passphrase = passphrase;
    const QByteArray stored = readWholeFile(m_fileName);
    const std::optional<QString> text = settingsText(StoredFileCipher(m_passphrase).decrypt(stored));
    m_unreadable = !text;
    // The raw bytes are held only while the file is unreadable, so keepUnreadable can still write
    // them on a later attempt.
    m_unreadableBytes = m_unreadable ? stored : QByteArray();
    m_keptCopy.clear();
    setText(text.value_or(QString()));
    if (m_unreadable) {
        // Kept at once, so the user hears of it at start; UpdateFile tries
        // again if this fails.
        try {
            keepUnreadable();
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
    }
}

void TDecIniFile::keepUnreadable()
{
    // Once a copy exists, later UpdateFile calls make no further copies of the same bytes.
    if (!m_unreadable || !m_keptCopy.isEmpty())
        return;
    QString target = m_fileName + QStringLiteral(".unreadable");
    // Example: if profile.ini.unreadable and profile.ini.unreadable-2 both exist, the bytes go to
    // profile.ini.unreadable-3.
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = m_fileName + QStringLiteral(".unreadable-%1").arg(n);
    writeFileAtomically(target, m_unreadableBytes);
    m_keptCopy = target;
}

void TDecIniFile::UpdateFile()
{
    keepUnreadable();
    // The copy is kept first, so a failure to keep it throws before the unreadable file is
    // overwritten.
    writeFileAtomically(m_fileName, StoredFileCipher(m_passphrase).encrypt(text()));
}

void TDecIniFile::close()
{
    m_closed = true;
    UpdateFile();
}

std::optional<QString> TDecIniFile::settingsText(const QByteArray &plain)
{
    const QString text = textFromLegacyBytes(plain);
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        const bool control = u < 0x20 || (u >= 0x7F && u < 0xA0);
        if (control && ch != u'\t' && ch != u'\r' && ch != u'\n')
            return std::nullopt;
    }
    const QString content = text.trimmed();
    if (content.isEmpty())
        return text;
    if (!content.startsWith(u'[') && !content.startsWith(u';'))
        return std::nullopt;
    if (!text.endsWith(u'\n'))
        return std::nullopt;
    return text;
}
