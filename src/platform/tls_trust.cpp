/*
 * Builds the error for a refused server certificate and reduces fingerprint text to one canonical
 * form, so that fingerprints written with colons, blanks or lower case compare equal.
 */
#include "platform/tls_trust.h"

TPelUntrustedCertificateError::TPelUntrustedCertificateError(QString host, QString reason, QString fingerprint)
    : PelError(QStringLiteral("The certificate of the server \"%1\" is not trusted (%2).\r\nSHA-256 fingerprint: %3")
                   .arg(host, reason, fingerprint)),
      m_host(std::move(host)), m_reason(std::move(reason)), m_fingerprint(std::move(fingerprint))
{
}

QString NormalizeFingerprint(const QString &text)
{
    // Called for every request: ASCII, the usual case, without the
    // Unicode tables.
    QString out(text.size(), Qt::Uninitialized);
    // Each kept character becomes exactly one character, so the output is never longer than the
    // input; for example "ab:cd 01" becomes "ABCD01".
    QChar *to = out.data();
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z'))
                *to++ = c;
            else if (u >= 'a' && u <= 'z')
                *to++ = QChar(char16_t(u - 'a' + 'A'));
        } else if (c.isLetterOrNumber()) {
            *to++ = c.toUpper();
        }
    }
    out.truncate(to - out.constData());
    return out;
}
