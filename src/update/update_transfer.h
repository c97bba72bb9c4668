#pragma once

#include "platform/errors.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>

// The transfer was stopped by cancel().
class PelTransferCancelled : public PelCancelledError
{
public:
    PelTransferCancelled() : PelCancelledError(QStringLiteral("Cancelled.")) {}
};

struct UpdateTransferSettings
{
    // Extra certificates to trust (PEM); empty: the system's trust store only.
    QString caFile;
    int connectTimeoutSecs = 15;
    // A transfer that receives nothing for this long is given up.
    int stallTimeoutSecs = 30;
};

// HTTPS GET with libcurl, certificate and host name verified, TLS 1.2 or
// newer, redirects followed to https only. Waits inside a local event loop
// so that windows keep painting and answering input.
class UpdateTransfer
{
public:
    // Receives each block of the body; false stops the transfer.
    using Sink = std::function<bool(const char *data, size_t size)>;
    // Total (0 while unknown) and received bytes.
    using Progress = std::function<void(qint64 total, qint64 received)>;

    explicit UpdateTransfer(UpdateTransferSettings settings = {});

    // The whole body; more than maxBytes is an error. Throws PelIoError or
    // a PelCancelledError.
    QByteArray fetch(const QUrl &url, qint64 maxBytes, int totalTimeoutSecs);
    // Streams the body into sink. Throws PelIoError, PelTransferCancelled
    // (cancel()) or PelCancelledError (the program stopped the wait).
    void download(const QUrl &url, const Sink &sink, const Progress &progress);

    // Stops the transfer in progress (from an event handler while waiting).
    void cancel() { m_cancelled = true; }

private:
    void run(const QUrl &url, const Sink &sink, const Progress &progress, int totalTimeoutSecs);

    UpdateTransferSettings m_settings;
    bool m_cancelled = false;
};
