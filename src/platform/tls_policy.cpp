/*
 * Makes libcurl transfers check server certificates through OpenSSL with a callback of its own.
 * Apply turns off curl's checks and registers a context hook. SetUpContext, run by curl for a new
 * SSL context, installs the shared trust store and routes verification to VerifyChain. VerifyChain
 * checks the chain against the current host and also accepts a certificate whose SHA-256
 * fingerprint equals the trusted one. A refusal is recorded in the policy so that RefusedError can
 * describe it after the transfer fails.
 */
#include "platform/tls_policy.h"

#include "platform/errors.h"

#include <QUrl>

#include <mutex>

#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

namespace {

QString sha256Hex(X509 *cert)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!cert || X509_digest(cert, EVP_sha256(), digest, &size) != 1)
        return {};
    // The result is upper-case hex without separators, the form compared with m_trusted; it is
    // empty when there is no certificate or the digest fails.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(size)).toHex().toUpper());
}

int verifyTrampoline(X509_STORE_CTX *ctx, void *arg)
{
    // OpenSSL calls this in place of its own chain check; returning 1 accepts the certificate and
    // 0 ends the handshake.
    return static_cast<TlsPolicy *>(arg)->VerifyChain(ctx);
}

CURLcode sslContextTrampoline(CURL *, void *sslContext, void *arg)
{
    static_cast<TlsPolicy *>(arg)->SetUpContext(sslContext);
    return CURLE_OK;
}

// The host the transfer talks to now (after any redirect).
QString currentHost(CURL *easy)
{
    char *url = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK || !url)
        return {};
    return QUrl(QString::fromUtf8(url)).host();
}

} // namespace

void RequireCurlWithOpenSsl()
{
    static std::once_flag once;
    // curl_global_init runs only once per process, however many callers there are.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    const curl_version_info_data *info = curl_version_info(CURLVERSION_NOW);
    // SetUpContext treats curl's context pointer as an OpenSSL SSL_CTX, so any other TLS backend
    // is refused here.
    if (!info->ssl_version || !QByteArray(info->ssl_version).startsWith("OpenSSL"))
        throw PelIoError(QStringLiteral("The network library does not use OpenSSL."));
}

TlsTrustStore::~TlsTrustStore()
{
    X509_STORE_free(m_store);
}

X509_STORE *TlsTrustStore::Get(const QString &caFile)
{
    // The store is reused while the CA file stays the same. A new file builds a new store, and the
    // old one is freed only after the new one has loaded.
    if (m_store && caFile == m_caFile)
        return m_store;
    X509_STORE *store = X509_STORE_new();
    if (!store)
        throw PelIoError(QStringLiteral("The certificate store could not be made."));
    // The system certificate folder is added first; only a failure to read caFile throws.
    X509_STORE_load_path(store, X509_get_default_cert_dir());
    if (!caFile.isEmpty() && X509_STORE_load_file(store, caFile.toLocal8Bit().constData()) != 1) {
        X509_STORE_free(store);
        throw PelIoError(QStringLiteral("The certificates in \"%1\" could not be read.").arg(caFile));
    }
    X509_STORE_free(m_store);
    m_store = store;
    m_caFile = caFile;
    return m_store;
}

TlsPolicy::TlsPolicy(QString trustedFingerprint, X509_STORE *store)
    : m_trusted(NormalizeFingerprint(trustedFingerprint)), m_store(store)
{
}

void TlsPolicy::SetUpContext(void *sslContext)
{
    auto *ctx = static_cast<SSL_CTX *>(sslContext);
    // set1 takes its own reference to the store, so the TlsTrustStore and every context share one
    // store.
    SSL_CTX_set1_cert_store(ctx, m_store);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_cert_verify_callback(ctx, verifyTrampoline, this);
}

CURLcode TlsPolicy::Apply(CURL *easy)
{
    // VerifyChain reads this handle to find the current host, so a policy serves one transfer at a
    // time.
    m_easy = easy;
    // curl is told not to verify: SetUpContext makes OpenSSL verify with
    // VerifyChain, where a trusted fingerprint can stand in for the chain
    // and the host name, and a failure ends the handshake.
    for (CURLcode code : {curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L),
                          curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L),
                          curl_easy_setopt(easy, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2)),
                          curl_easy_setopt(easy, CURLOPT_SSL_SESSIONID_CACHE, 0L),
                          curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, sslContextTrampoline),
                          curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, this)}) {
        // The list is built before the loop runs, so every option is set; the loop returns the
        // first code that failed.
        if (code != CURLE_OK)
            return code;
    }
    return CURLE_OK;
}

int TlsPolicy::VerifyChain(void *storeContext)
{
    auto *ctx = static_cast<X509_STORE_CTX *>(storeContext);
    const QString host = currentHost(m_easy);
    X509_VERIFY_PARAM *param = X509_STORE_CTX_get0_param(ctx);
    const QByteArray hostBytes = host.toUtf8();
    // An address is checked against the certificate's IP entries, a name
    // against its DNS names.
    if (X509_VERIFY_PARAM_set1_ip_asc(param, hostBytes.constData()) != 1)
        X509_VERIFY_PARAM_set1_host(param, hostBytes.constData(), size_t(hostBytes.size()));

    // A chain that verifies for the host is accepted without looking at the fingerprint.
    if (X509_verify_cert(ctx) == 1)
        return 1;

    const QString fingerprint = sha256Hex(X509_STORE_CTX_get0_cert(ctx));
    // The fingerprint is that of the server's own certificate and stands in for both the chain and
    // the host name. With no trusted fingerprint, every verify failure is refused.
    if (!m_trusted.isEmpty() && fingerprint == m_trusted) {
        // Clearing the error keeps the failed check from being reported once the callback accepts.
        X509_STORE_CTX_set_error(ctx, X509_V_OK);
        return 1;
    }
    // The details are recorded for RefusedError, which reports them after the transfer fails.
    m_refusedHost = host;
    m_refusedReason = QString::fromUtf8(X509_verify_cert_error_string(X509_STORE_CTX_get_error(ctx)));
    m_refusedFingerprint = fingerprint.isEmpty() ? QStringLiteral("(none)") : fingerprint;
    return 0;
}

TPelUntrustedCertificateError TlsPolicy::RefusedError() const
{
    return TPelUntrustedCertificateError(m_refusedHost, m_refusedReason, m_refusedFingerprint);
}
