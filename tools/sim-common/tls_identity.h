#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

namespace sim {

// A server certificate with its private key. A simulator makes a fresh
// self-signed one at every start unless it is given PEM files.
class TlsIdentity {
public:
    static TlsIdentity generateSelfSigned();
    static TlsIdentity loadPem(const std::string &certFile, const std::string &keyFile);

    X509 *certificate() const { return m_cert.get(); }
    EVP_PKEY *privateKey() const { return m_key.get(); }

    // SHA-256 of the DER certificate, 64 upper-case hex digits without colons.
    std::string fingerprint() const;

private:
    struct X509Free { void operator()(X509 *p) const { X509_free(p); } };
    struct KeyFree { void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); } };
    std::unique_ptr<X509, X509Free> m_cert;
    std::unique_ptr<EVP_PKEY, KeyFree> m_key;
};

} // namespace sim
