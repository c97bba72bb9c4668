/*
 * Holds a certificate and its private key for the TLS servers, either generated on the spot or
 * loaded from PEM files. generateSelfSigned makes a P-256 key and a one-year, self-signed X.509 v3
 * server certificate for localhost and 127.0.0.1. loadPem reads both files and checks that the key
 * belongs to the certificate. fingerprint gives the certificate's SHA-256 digest as hex. Every
 * failure throws through fail, which appends OpenSSL's reason when one is queued.
 */
#include "tls_identity.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <stdexcept>

namespace sim {

namespace {

[[noreturn]] void fail(const std::string &what)
{
    std::string text = what;
    // ERR_get_error removes and returns the earliest error queued on this thread, or 0 when there
    // is none.
    if (unsigned long code = ERR_get_error()) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof buffer);
        text += ": ";
        text += buffer;
    }
    throw std::runtime_error(text);
}

void addExtension(X509 *cert, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is both issuer and subject, so the "hash" subject key identifier is computed
    // from its own public key.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext || !X509_add_ext(cert, ext, -1)) {
        X509_EXTENSION_free(ext);
        fail("cannot add certificate extension");
    }
    // X509_add_ext stores a copy, so this extension is freed on success as well as on failure.
    X509_EXTENSION_free(ext);
}

} // namespace

TlsIdentity TlsIdentity::generateSelfSigned()
{
    TlsIdentity id;
    // P-256 keeps the handshakes cheap for the benchmarks.
    id.m_key.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    if (!id.m_key)
        fail("cannot generate the key");

    id.m_cert.reset(X509_new());
    X509 *cert = id.m_cert.get();
    if (!cert)
        fail("cannot create the certificate");
    // Version value 2 means X.509 v3, which extensions require.
    X509_set_version(cert, 2);

    unsigned char serial[16];
    if (RAND_bytes(serial, sizeof serial) != 1)
        fail("no random serial number");
    // Clearing the top bit keeps the 128-bit serial positive, as DER integers are signed.
    serial[0] &= 0x7f;
    BIGNUM *bn = BN_bin2bn(serial, sizeof serial, nullptr);
    if (!bn || !BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert))) {
        BN_free(bn);
        fail("cannot set the serial number");
    }
    BN_free(bn);

    // Valid from one hour before now until 365 days after.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 60L * 60 * 24 * 365);
    X509_NAME *name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("SW21 simulator"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
    // Self-signed: the issuer is the same name as the subject.
    X509_set_issuer_name(cert, name);
    X509_set_pubkey(cert, id.m_key.get());

    addExtension(cert, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(cert, NID_key_usage, "critical,digitalSignature,keyEncipherment");
    addExtension(cert, NID_ext_key_usage, "serverAuth");
    addExtension(cert, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
    addExtension(cert, NID_subject_key_identifier, "hash");

    if (X509_sign(cert, id.m_key.get(), EVP_sha256()) <= 0)
        fail("cannot sign the certificate");
    return id;
}

TlsIdentity TlsIdentity::loadPem(const std::string &certFile, const std::string &keyFile)
{
    TlsIdentity id;
    // A file that cannot be opened leaves m_cert empty and is reported by the same check as one
    // that cannot be parsed.
    if (FILE *f = std::fopen(certFile.c_str(), "rb")) {
        id.m_cert.reset(PEM_read_X509(f, nullptr, nullptr, nullptr));
        std::fclose(f);
    }
    if (!id.m_cert)
        fail("cannot read the certificate " + certFile);
    if (FILE *f = std::fopen(keyFile.c_str(), "rb")) {
        id.m_key.reset(PEM_read_PrivateKey(f, nullptr, nullptr, nullptr));
        std::fclose(f);
    }
    if (!id.m_key)
        fail("cannot read the private key " + keyFile);
    // Refuses a key and certificate whose public keys differ.
    if (X509_check_private_key(id.m_cert.get(), id.m_key.get()) != 1)
        fail("the private key does not belong to the certificate");
    return id;
}

std::string TlsIdentity::fingerprint() const
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (X509_digest(m_cert.get(), EVP_sha256(), digest, &length) != 1)
        fail("cannot hash the certificate");
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // Each byte gives two uppercase hex digits, with no separators: 0xA7 gives "A" from 0xA7 >> 4
    // = 10 and "7" from 0xA7 & 0x0f. A SHA-256 digest gives 64 characters.
    for (unsigned int i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 0x0f];
    }
    return out;
}

} // namespace sim
