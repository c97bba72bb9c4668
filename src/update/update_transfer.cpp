/*
 * Runs one HTTPS GET through a libcurl easy handle and hands each block of the body to a sink,
 * which either collects the body in memory up to a size cap or streams it to the caller. run()
 * sets every transfer option, waits on the handle through CurlWait while a BusyScope is held, and
 * reports progress from the numbers the libcurl callbacks store. A TransferState on run()'s stack
 * links those callbacks to the sink and to the object's cancel flag. After the wait, the outcome
 * becomes an exception in a fixed order: cancel, refused sink, HTTP status, then any other libcurl
 * failure.
 */
#include "update/update_transfer.h"

#include "platform/busy_state.h"
#include "platform/curl_handles.h"
#include "platform/curl_wait.h"
#include "platform/platform.h"
#include "platform/version_info.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace {

// call_once runs the process-wide libcurl setup a single time, before any easy handle is made,
// even when several transfers are constructed.
void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Reached by writeBody and transferInfo through their user pointer; it lives on run()'s stack,
// which outlasts the wait.
struct TransferState
{
    const UpdateTransfer::Sink *sink = nullptr;
    bool sinkRefused = false;
    bool *cancelled = nullptr;
    curl_off_t total = 0;
    curl_off_t received = 0;
};

size_t writeBody(char *data, size_t size, size_t count, void *user)
{
    auto *state = static_cast<TransferState *>(user);
    const size_t bytes = size * count;
    // The refusal is recorded so that run() can report it apart from other write errors;
    // CURL_WRITEFUNC_ERROR makes libcurl stop the transfer.
    if (!(*state->sink)(data, bytes)) {
        state->sinkRefused = true;
        return CURL_WRITEFUNC_ERROR;
    }
    return bytes;
}

int transferInfo(void *user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t)
{
    auto *state = static_cast<TransferState *>(user);
    state->total = dltotal;
    state->received = dlnow;
    // Any nonzero return aborts the transfer; the stored totals are read by reportProgress, which
    // CurlWait calls.
    return *state->cancelled ? 1 : 0;
}

} // namespace

UpdateTransfer::UpdateTransfer(UpdateTransferSettings settings)
    : m_settings(std::move(settings))
{
    globalInit();
}

QByteArray UpdateTransfer::fetch(const QUrl &url, qint64 maxBytes, int totalTimeoutSecs)
{
    QByteArray body;
    // Example: maxBytes 1048576 with 1048000 bytes held refuses a 1000-byte block, since 1049000
    // exceeds the cap, and fetch ends with an error.
    const Sink sink = [&](const char *data, size_t size) {
        if (body.size() + qint64(size) > maxBytes)
            return false;
        body.append(data, qsizetype(size));
        return true;
    };
    run(url, sink, {}, totalTimeoutSecs);
    return body;
}

void UpdateTransfer::download(const QUrl &url, const Sink &sink, const Progress &progress)
{
    // A total timeout of 0 means no overall limit; only the connect and stall limits apply to a
    // download.
    run(url, sink, progress, 0);
}

void UpdateTransfer::run(const QUrl &url, const Sink &sink, const Progress &progress, int totalTimeoutSecs)
{
    // Refused before libcurl is touched; the protocol options below also keep every redirect on
    // https.
    if (url.scheme() != QStringLiteral("https"))
        throw PelIoError(QStringLiteral("Not an https address: %1").arg(url.toDisplayString()));

    CurlEasy easy(curl_easy_init());
    if (!easy)
        throw PelIoError(QStringLiteral("The network library could not be started."));

    TransferState state;
    state.sink = &sink;
    state.cancelled = &m_cancelled;
    // Kept as local byte arrays so their buffers stay valid while the options are set and the
    // handle runs.
    const QByteArray address = url.toEncoded();
    const QByteArray caFile = m_settings.caFile.toLocal8Bit();
    const QByteArray agent = "Pellucan/" + Platform::version().fileVersion().toUtf8();
    CURL *h = easy.get();
    CheckCurl(curl_easy_setopt(h, CURLOPT_URL, address.constData()));
    CheckCurl(curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https"));
    CheckCurl(curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https"));
    CheckCurl(curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L));
    CheckCurl(curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L));
    CheckCurl(curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L));
    CheckCurl(curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L));
    CheckCurl(curl_easy_setopt(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2)));
    // An empty caFile leaves libcurl's default certificate store in place.
    if (!caFile.isEmpty())
        CheckCurl(curl_easy_setopt(h, CURLOPT_CAINFO, caFile.constData()));
    CheckCurl(curl_easy_setopt(h, CURLOPT_USERAGENT, agent.constData()));
    CheckCurl(curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L));
    // An HTTP status of 400 or more ends the transfer with CURLE_HTTP_RETURNED_ERROR, turned into
    // a status message below.
    CheckCurl(curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L));
    CheckCurl(curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, long(m_settings.connectTimeoutSecs)));
    // Together with the next line: less than 1 byte per second for stallTimeoutSecs seconds aborts
    // the transfer.
    CheckCurl(curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L));
    CheckCurl(curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, long(m_settings.stallTimeoutSecs)));
    CheckCurl(curl_easy_setopt(h, CURLOPT_TIMEOUT, long(totalTimeoutSecs)));
    CheckCurl(curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, writeBody));
    CheckCurl(curl_easy_setopt(h, CURLOPT_WRITEDATA, &state));
    CheckCurl(curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, transferInfo));
    CheckCurl(curl_easy_setopt(h, CURLOPT_XFERINFODATA, &state));
    // libcurl calls the progress function only once NOPROGRESS is cleared.
    CheckCurl(curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L));
    // The window keeps painting while the transfer runs; the progress is
    // reported whenever it moved, the own cancel checked at every step.
    curl_off_t reportedTotal = -1;
    // Both start at -1 so the first call always reports, even 0 of an unknown total.
    curl_off_t reportedReceived = -1;
    const auto reportProgress = [&] {
        if (progress && (state.total != reportedTotal || state.received != reportedReceived)) {
            reportedTotal = state.total;
            reportedReceived = state.received;
            progress(qint64(state.total), qint64(state.received));
        }
    };
    CURLcode result = CURLE_OK;
    {
        const BusyScope busy;
        try {
            // A PelCancelledError from the wait becomes PelTransferCancelled only when cancel()
            // set the flag; otherwise the program's own stop is passed on unchanged.
            result = CurlWait().run(h, reportProgress, [this] { return m_cancelled; });
        } catch (const PelCancelledError &) {
            if (m_cancelled)
                throw PelTransferCancelled();
            throw;
        }
    }

    // Checked first because a cancel also makes libcurl return an aborted-by-callback error, and
    // the caller must see the cancel instead.
    if (m_cancelled)
        throw PelTransferCancelled();
    // Checked before the result code, which for a refused sink is only a generic write error.
    if (state.sinkRefused)
        throw PelIoError(QStringLiteral("The answer from %1 could not be taken.").arg(url.host()));
    if (result == CURLE_HTTP_RETURNED_ERROR) {
        long status = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        throw PelIoError(QStringLiteral("%1 answered with HTTP status %2.").arg(url.host()).arg(status));
    }
    if (result != CURLE_OK)
        throw PelIoError(QStringLiteral("%1: %2").arg(url.host(), QString::fromUtf8(curl_easy_strerror(result))));
}
