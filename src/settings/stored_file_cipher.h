#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <memory>

// The cipher of every file the program stores (settings, profiles, tables).
//
// Key: SHA-1 of the passphrase's characters taken as single bytes (20 bytes),
// used whole as a Blowfish key. The chaining value starts as the Blowfish
// encryption of eight zero bytes. Full 8-byte blocks are chained CBC across
// the whole stream; a final partial block of n bytes is the XOR of the plain
// bytes with the first n bytes of the encrypted current chaining value, the
// same operation in both directions. No header, no padding: the cipher text
// is exactly as long as the plain text.
class StoredFileCipher
{
public:
    explicit StoredFileCipher(const QString &passphrase);
    ~StoredFileCipher();
    StoredFileCipher(const StoredFileCipher &) = delete;
    StoredFileCipher &operator=(const StoredFileCipher &) = delete;

    QByteArray encrypt(const QByteArray &plain) const;
    QByteArray decrypt(const QByteArray &cipher) const;

    const std::array<unsigned char, 20> &key() const { return m_key; }
    const std::array<unsigned char, 8> &initialChainingValue() const { return m_iv; }

    // Bytes of a passphrase as the key derivation takes them.
    static QByteArray passphraseBytes(const QString &passphrase);

private:
    QByteArray run(const QByteArray &input, bool encrypting) const;

    struct Contexts;
    std::array<unsigned char, 20> m_key{};
    std::array<unsigned char, 8> m_iv{};
    std::unique_ptr<Contexts> m_ctx;
};
