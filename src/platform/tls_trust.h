#pragma once

#include "platform/errors.h"

#include <QString>

// The server presented a certificate that neither the system's trust store
// nor the profile's trusted fingerprint vouches for.
class TPelUntrustedCertificateError : public PelError
{
public:
    TPelUntrustedCertificateError(QString host, QString reason, QString fingerprint);

    const QString &host() const { return m_host; }
    // Why the certificate failed, in OpenSSL's words.
    const QString &reason() const { return m_reason; }
    // SHA-256 of the certificate, 64 upper-case hex digits without colons.
    const QString &fingerprint() const { return m_fingerprint; }

private:
    QString m_host;
    QString m_reason;
    QString m_fingerprint;
};

// 64 upper-case hex digits; colons, blanks and case in `text` do not matter.
QString NormalizeFingerprint(const QString &text);
