#include "settings/dec_ini_file.h"

#include "platform/atomic_file.h"
#include "settings/stored_file_cipher.h"

#include <QStringDecoder>
#include <cstdio>

TDecIniFile::TDecIniFile(QString fileName)
    : m_fileName(std::move(fileName))
{
}

TDecIniFile::~TDecIniFile()
{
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
    const QByteArray plain = StoredFileCipher(m_passphrase).decrypt(stored);
    m_unreadable = !looksLikeIniText(plain);
    setText(m_unreadable ? QByteArray() : plain);
}

void TDecIniFile::UpdateFile()
{
    writeFileAtomically(m_fileName, StoredFileCipher(m_passphrase).encrypt(text()));
}

void TDecIniFile::close()
{
    m_closed = true;
    UpdateFile();
}

bool TDecIniFile::looksLikeIniText(const QByteArray &plain)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(plain);
    if (decoder.hasError())
        return false;
    for (const QChar ch : text) {
        if (ch.unicode() < 0x20 && ch != u'\t' && ch != u'\r' && ch != u'\n')
            return false;
    }
    return true;
}
