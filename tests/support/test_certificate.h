#pragma once

#include <QByteArray>
#include <QString>

#include <openssl/types.h>

// A self-signed certificate for 127.0.0.1 (EC P-256, valid for a day) with
// its key, for the tests' loopback HTTPS servers. Throws std::runtime_error
// when OpenSSL cannot make it.
class TestCertificate
{
public:
    // `altNames` as OpenSSL writes the extension, e.g. "IP:127.0.0.1,DNS:localhost".
    explicit TestCertificate(const char *altNames = "IP:127.0.0.1");
    ~TestCertificate();
    TestCertificate(const TestCertificate &) = delete;
    TestCertificate &operator=(const TestCertificate &) = delete;

    X509 *cert() const { return m_cert; }
    EVP_PKEY *key() const { return m_key; }
    QByteArray pem() const;
    QByteArray keyPem() const;
    // SHA-256 of the certificate, upper-case hex without colons.
    QString fingerprint() const;

private:
    EVP_PKEY *m_key = nullptr;
    X509 *m_cert = nullptr;
};
