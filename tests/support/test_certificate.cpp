/*
 * Builds a self-signed certificate with OpenSSL: it generates a P-256 key, sets version, serial,
 * validity, subject and issuer, adds the CA and subject-alternative-name extensions, and signs it
 * with SHA-256. The object owns the key and the certificate and frees both in the destructor.
 * Because a constructor that throws gets no destructor call, the constructor frees what it has
 * made before rethrowing. pem, keyPem and fingerprint serialise the stored objects on demand.
 */
#include "test_certificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace {

void require(bool ok, const char *what)
{
    if (!ok)
        throw std::runtime_error(what);
}

void addExtension(X509 *cert, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is passed as both issuer and subject, matching the issuer name set later, so
    // extensions resolve against itself.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    require(ext != nullptr, "certificate extension");
    // The extension is copied into the certificate, so the local one is freed right after.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// The text of a memory BIO, which it frees.
QByteArray bioText(BIO *bio)
{
    char *data = nullptr;
    // The pointer refers to the BIO's own buffer, so the bytes are copied into the QByteArray
    // before BIO_free.
    const long size = BIO_get_mem_data(bio, &data);
    QByteArray text(data, qsizetype(size));
    BIO_free(bio);
    return text;
}

} // namespace

TestCertificate::TestCertificate(const char *altNames)
{
    m_key = EVP_EC_gen("P-256");
    require(m_key != nullptr, "key");
    m_cert = X509_new();
    if (!m_cert) {
        EVP_PKEY_free(m_key);
        require(false, "certificate");
    }
    // The version field counts from zero, so 2 means X.509 v3, which extensions require.
    X509_set_version(m_cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(m_cert), 1);
    // Valid from 3600 s before now until 86400 s after, one day, so a clock slightly behind still
    // accepts it.
    X509_gmtime_adj(X509_getm_notBefore(m_cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(m_cert), 86400);
    X509_set_pubkey(m_cert, m_key);
    X509_NAME *name = X509_get_subject_name(m_cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("127.0.0.1"), -1,
                               -1, 0);
    X509_set_issuer_name(m_cert, name);
    try {
        addExtension(m_cert, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(m_cert, NID_subject_alt_name, altNames);
        // Signing comes last because the signature covers every field and extension set before it.
        require(X509_sign(m_cert, m_key, EVP_sha256()) > 0, "signature");
    } catch (...) {
        X509_free(m_cert);
        EVP_PKEY_free(m_key);
        throw;
    }
}

TestCertificate::~TestCertificate()
{
    X509_free(m_cert);
    EVP_PKEY_free(m_key);
}

QByteArray TestCertificate::pem() const
{
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, m_cert);
    return bioText(bio);
}

QByteArray TestCertificate::keyPem() const
{
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, m_key, nullptr, nullptr, 0, nullptr, nullptr);
    return bioText(bio);
}

QString TestCertificate::fingerprint() const
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    X509_digest(m_cert, EVP_sha256(), digest, &size);
    // A 32-byte SHA-256 digest becomes 64 upper-case hex characters without separators, the form
    // the simulator tests compare against.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(size)).toHex().toUpper());
}
