#pragma once

#include "platform/errors.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

// A transfer that failed before any byte of the request went out (no
// connection, no name, nothing written): the gateway cannot have acted on
// it. Other failures may have reached the gateway.
class TPelGatewayNotSentError : public PelIoError
{
public:
    using PelIoError::PelIoError;
};

struct GatewayTransportOptions
{
    int connectTimeoutMs = 20000;
    // An answer that stops arriving for this long is given up.
    int readTimeoutMs = 180000;
    // Extra trusted certificates (PEM) besides the system's trust store.
    QString caFile;
    // Larger answers are refused rather than held in memory.
    qint64 maxAnswerBytes = qint64(64) * 1024 * 1024;
};

// HTTPS to the payment gateway: TLS 1.2 or newer, the certificate checked
// against the system's trust store or the trusted fingerprint (nothing is
// sent to a host that fails both), connections kept open and reused,
// cookies kept, redirects followed but only to https. Waits in a local
// event loop with the program marked busy; no threads.
class TPelGatewayTransport
{
public:
    explicit TPelGatewayTransport(GatewayTransportOptions options = {});
    ~TPelGatewayTransport();
    TPelGatewayTransport(const TPelGatewayTransport &) = delete;
    TPelGatewayTransport &operator=(const TPelGatewayTransport &) = delete;

    // GET https://<host><pathAndQuery>; the answer body.
    QByteArray Get(const QString &host, const QString &pathAndQuery, const QString &trustedFingerprint);
    // POST of a form body to https://<host><path>; the answer body.
    QByteArray Post(const QString &host, const QString &path, const QByteArray &form,
                    const QString &trustedFingerprint);
    // Both throw PelError for a host that is not a host name with an
    // optional port, TPelUntrustedCertificateError, PelCancelledError,
    // TPelGatewayNotSentError, and
    // PelIoError naming the host and the reason only (never the request).

    GatewayTransportOptions &Options() { return m_options; }

private:
    QByteArray perform(const QString &host, const QString &target, const QByteArray *form,
                       const QString &trustedFingerprint);

    GatewayTransportOptions m_options;
    struct Shared;
    std::unique_ptr<Shared> m_shared;
};

// Whether `host` is a host name, an IPv4 address or a bracketed IPv6
// address, with an optional ":port", and nothing else.
bool IsValidGatewayHost(const QString &host);
