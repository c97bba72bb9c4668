#pragma once

#include "platform/errors.h"
#include "server/support_files.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

// Sending by SMTP failed; the message is the mail layer's text.
class TPelMailError : public PelError
{
public:
    using PelError::PelError;
};

struct SupportMailMessage
{
    QString subject;
    QString body;
    QString recipientName;
    QString recipientAddress;
    QStringList attachments;
};

// Sends one message with its attachments through the support mail server
// by SMTP, over TLS only (STARTTLS required, the certificate verified).
// While it waits the thread's event loop keeps running and the program is
// busy.
class SupportMailer
{
public:
    // Bytes sent so far; called from the same thread.
    using Progress = std::function<void(qint64 sent)>;

    explicit SupportMailer(SupportMailSettings settings) : m_settings(std::move(settings)) {}

    void setConnectTimeout(int ms) { m_connectTimeoutMs = ms; }
    // Throws TPelMailError, or PelCancelledError when the program stopped
    // the wait (nothing is known to have been sent).
    void Send(const SupportMailMessage &message, const Progress &progress = {}) const;

    // A header value safe to send: line breaks dropped, non-ASCII text
    // encoded as an RFC 2047 word.
    static QByteArray HeaderText(const QString &text);
    // The "Date:" value of RFC 5322 for a moment in its own time zone,
    // e.g. "Sun, 13 Dec 2026 14:05:09 -0600"; names are English whatever
    // the locale.
    static QByteArray DateHeader(const QDateTime &when);
    // A "Message-ID:" value unique to this message, on the domain of the
    // sender's address: "<random@domain>".
    static QByteArray MessageId(const QString &senderAddress);

private:
    SupportMailSettings m_settings;
    int m_connectTimeoutMs = 20000;
};
