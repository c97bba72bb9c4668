#pragma once

#include "platform/tls_trust.h"

#include <QByteArray>
#include <QString>

#include <curl/curl.h>

struct x509_store_st;

// Initialises libcurl once and checks that it uses OpenSSL: TlsPolicy
// checks certificates through OpenSSL's own hooks, which other TLS
// libraries would ignore. Throws PelIoError.
void RequireCurlWithOpenSsl();

// The certificates to trust: the system's certificate folder (looked up by
// hash, so nothing is parsed up front) plus an optional PEM file. Built
// once and shared by every connection of a client.
class TlsTrustStore
{
public:
    TlsTrustStore() = default;
    ~TlsTrustStore();
    TlsTrustStore(const TlsTrustStore &) = delete;
    TlsTrustStore &operator=(const TlsTrustStore &) = delete;
    // Throws PelIoError when caFile cannot be read.
    x509_store_st *Get(const QString &caFile);

private:
    x509_store_st *m_store = nullptr;
    QString m_caFile;
};

// Certificate checking for one transfer, done here rather than by curl:
// the chain and the host name are verified against the trust store; a
// certificate that fails is still accepted when its SHA-256 equals the
// trusted fingerprint. TLS 1.2 or newer. Must outlive the transfer.
class TlsPolicy
{
public:
    TlsPolicy(QString trustedFingerprint, x509_store_st *store);

    // Sets the options on an easy handle; returns the first failing code.
    CURLcode Apply(CURL *easy);

    // After a failed transfer: the certificate that was refused, if any.
    bool Refused() const { return !m_refusedFingerprint.isEmpty(); }
    TPelUntrustedCertificateError RefusedError() const;

    // OpenSSL callbacks; public for the C trampolines only.
    void SetUpContext(void *sslContext);
    int VerifyChain(void *storeContext);

private:
    QString m_trusted;
    x509_store_st *m_store;
    CURL *m_easy = nullptr;
    QString m_refusedHost;
    QString m_refusedReason;
    QString m_refusedFingerprint;
};
