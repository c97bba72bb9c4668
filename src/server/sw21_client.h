#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QString>

#include <memory>

class TPelAppSettings;
class TPelProfile;

struct SW21TransportOptions
{
    int connectTimeoutMs = 20000;
    // An answer that stops arriving for this long is given up.
    int readTimeoutMs = 300000;
    // Extra trusted certificates (PEM) besides the system's trust store.
    QString caFile;
    // Larger answers are refused rather than held in memory.
    qint64 maxAnswerBytes = qint64(256) * 1024 * 1024;
};

// The HTTP client of the SW21 server: one POST per request, on a fresh
// HTTP/1.0 connection, to the current profile's server. Cookies live as
// long as the client. Waits in a local event loop, so windows keep
// painting and answering input meanwhile.
class TPelSW21Client
{
public:
    explicit TPelSW21Client(TPelAppSettings &settings, SW21TransportOptions options = {});
    ~TPelSW21Client();
    TPelSW21Client(const TPelSW21Client &) = delete;
    TPelSW21Client &operator=(const TPelSW21Client &) = delete;

    // Posts the request text and parses the answer; an empty answer gives
    // a null document. Logs both directions when traffic logging is on.
    // Throws PelIoError (transport, HTTP), TPelUntrustedCertificateError
    // or PelFormatError (not well-formed XML).
    QDomDocument SendRequest(const QString &requestText);

    // One POST of `body` to `url`; the raw answer body.
    QByteArray Post(const QString &url, const QByteArray &body, const QString &trustedFingerprint);

    // "http://" for port 2142, "https://" for every other port; no path.
    static QString Url(const QString &serverIP, int serverPort);

    SW21TransportOptions &Options() { return m_options; }

    // Requests sent by SendRequest and the time they took, answers parsed
    // (whether they succeeded or not), for measurements.
    int RequestCount() const { return m_requestCount; }
    qint64 RequestNanos() const { return m_requestNanos; }

private:
    TPelProfile &Profile() const;

    TPelAppSettings &m_settings;
    SW21TransportOptions m_options;
    int m_requestCount = 0;
    qint64 m_requestNanos = 0;
    struct Shared;
    std::unique_ptr<Shared> m_shared;
};
