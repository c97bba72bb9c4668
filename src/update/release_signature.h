#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

struct evp_pkey_st;

// The public half of the key that signs Pellucan releases (Ed25519). An
// installer runs only when its detached signature verifies with this key:
// the page's SHA-256 proves that the file arrived whole, the signature who
// made it. scripts/sign-release makes keys and signatures.
class ReleaseKey
{
public:
    // base64 of the key's DER SubjectPublicKeyInfo, the body of its PEM
    // file. Throws PelFormatError for anything but an Ed25519 public key.
    explicit ReleaseKey(const QString &base64);
    ~ReleaseKey();
    ReleaseKey(const ReleaseKey &) = delete;
    ReleaseKey &operator=(const ReleaseKey &) = delete;

    // The key compiled into the program.
    static QString builtIn();
    // [Updater] ReleasePublicKey of the system configuration, else the
    // built-in key. Never read from pellucan.ini, which users may write.
    static QString configured();

    // True when signature (64 bytes) signs exactly these bytes.
    bool verify(QByteArrayView data, const QByteArray &signature) const;
    // The same over a file's bytes. Throws PelIoError when it cannot be read.
    bool verifyFile(const QString &path, const QByteArray &signature) const;

private:
    struct Free
    {
        void operator()(evp_pkey_st *key) const;
    };
    std::unique_ptr<evp_pkey_st, Free> m_key;
};
