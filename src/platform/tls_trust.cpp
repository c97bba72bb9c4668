#include "platform/tls_trust.h"

TPelUntrustedCertificateError::TPelUntrustedCertificateError(QString host, QString reason, QString fingerprint)
    : PelError(QStringLiteral("The certificate of the server \"%1\" is not trusted (%2).\r\nSHA-256 fingerprint: %3")
                   .arg(host, reason, fingerprint)),
      m_host(std::move(host)), m_reason(std::move(reason)), m_fingerprint(std::move(fingerprint))
{
}

QString NormalizeFingerprint(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c.isLetterOrNumber())
            out += c.toUpper();
    }
    return out;
}
