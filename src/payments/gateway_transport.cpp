/*
 * Runs HTTPS GET and POST requests to the gateway with libcurl, waiting through CurlWait while the
 * program is marked busy. Shared holds what persists across requests: cookies in a share handle,
 * the wait, the parsed trust store, the form headers and one reusable easy handle. perform borrows
 * that handle, or makes a fresh one when a nested request finds it busy. It checks the host's
 * form, sets URL, method, timeouts and TLS policy, runs the transfer, then sorts failures into a
 * refused certificate, an oversized answer, not sent, failed, or a non-2xx status.
 */
#include "payments/gateway_transport.h"

#include "platform/busy_state.h"
#include "platform/curl_handles.h"
#include "platform/curl_wait.h"
#include "platform/errors.h"
#include "platform/tls_policy.h"

#include <QRegularExpression>
#include <QScopeGuard>

#include <curl/curl.h>

namespace {



// The options that are the same for every request.
void setUpHandle(CURL *h, CURLSH *share)
{
    // Only https is allowed, for the first request and for every redirect target, so a redirect
    // cannot switch to plain HTTP.
    CheckCurl(curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https"));
    CheckCurl(curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https"));
    CheckCurl(curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L));
    CheckCurl(curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L));
    // Keeps a POST a POST after a 301, 302 or 303 redirect instead of libcurl's switch to GET.
    CheckCurl(curl_easy_setopt(h, CURLOPT_POSTREDIR, long(CURL_REDIR_POST_ALL)));
    // An empty proxy string turns proxies off, including those set in environment variables.
    CheckCurl(curl_easy_setopt(h, CURLOPT_PROXY, ""));
    CheckCurl(curl_easy_setopt(h, CURLOPT_USERAGENT, "Pellucan"));
    CheckCurl(curl_easy_setopt(h, CURLOPT_SHARE, share));
    // An empty file name starts the cookie engine without reading a file; cookies then live in the
    // share handle.
    CheckCurl(curl_easy_setopt(h, CURLOPT_COOKIEFILE, ""));
    CheckCurl(curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L));
    CheckCurl(curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, CollectCurlAnswer));
}

} // namespace

// What the transport keeps across requests: the cookies, the wait (whose
// multi handle keeps the open connections), the parsed trust store and
// one handle with its buffers and caches.
struct TPelGatewayTransport::Shared
{
    CURLSH *share = curl_share_init();
    CurlWait wait;
    TlsTrustStore trust;
    CurlList formHeaders;
    CurlEasy easy;
    // A request started while another waits (from an event handler) makes
    // a handle of its own.
    bool easyInUse = false;
    QString checkedHost;

    Shared()
    {
        if (!share)
            throw PelIoError(QStringLiteral("The network library could not be started."));
        // Only cookies are shared between handles; open connections stay with the wait's multi
        // handle.
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        // Each append is chained through release and reset so the list stays owned by formHeaders.
        // The empty "Expect:" keeps libcurl from sending Expect: 100-continue and waiting for its
        // reply.
        for (const char *line : {"Content-Type: application/x-www-form-urlencoded", "Accept: */*", "Expect:"})
            formHeaders.reset(curl_slist_append(formHeaders.release(), line));
        easy = newHandle();
    }
    ~Shared()
    {
        // The easy handle is freed before the share handle it is attached to.
        easy.reset();
        curl_share_cleanup(share);
    }
    Shared(const Shared &) = delete;
    Shared &operator=(const Shared &) = delete;

    CurlEasy newHandle() const
    {
        CurlEasy h(curl_easy_init());
        if (!h)
            throw PelIoError(QStringLiteral("The network library could not be started."));
        setUpHandle(h.get(), share);
        return h;
    }
};

bool IsValidGatewayHost(const QString &host)
{
    // Accepts dot-separated labels of letters, digits and inner hyphens, or a bracketed run of hex
    // digits, colons and dots, then an optional colon with one to five digits. "gw.test:443"
    // passes; "a@b", "h/x" and "-h" fail.
    static const QRegularExpression form(QStringLiteral(
        "^(?:[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)*"
        "|\\[[0-9A-Fa-f:.]+\\])(?::[0-9]{1,5})?$"));
    return form.match(host).hasMatch();
}

TPelGatewayTransport::TPelGatewayTransport(GatewayTransportOptions options) : m_options(std::move(options))
{
    RequireCurlWithOpenSsl();
    m_shared = std::make_unique<Shared>();
}

TPelGatewayTransport::~TPelGatewayTransport() = default;

QByteArray TPelGatewayTransport::Get(const QString &host, const QString &pathAndQuery,
                                     const QString &trustedFingerprint)
{
    return perform(host, pathAndQuery, nullptr, trustedFingerprint);
}

QByteArray TPelGatewayTransport::Post(const QString &host, const QString &path, const QByteArray &form,
                                      const QString &trustedFingerprint)
{
    return perform(host, path, &form, trustedFingerprint);
}

QByteArray TPelGatewayTransport::perform(const QString &host, const QString &target, const QByteArray *form,
                                         const QString &trustedFingerprint)
{
    // Anything else in the host (a path, "@", blanks) would change where
    // the request goes.
    if (host != m_shared->checkedHost) {
        if (!IsValidGatewayHost(host))
            throw TPelGatewayNotSentError(
                QStringLiteral("The gateway host \"%1\" is not a host name with an optional port.").arg(host));
        m_shared->checkedHost = host; // the same host for every invoice of a run
    }
    const auto failure = [&](const QString &reason) {
        return PelIoError(QStringLiteral("The payment gateway \"%1\" could not be reached: %2").arg(host, reason));
    };

    CurlEasy own;
    CURL *h = m_shared->easy.get();
    // A request started while another waits gets its own handle, so the running transfer's options
    // are not changed underneath it; that handle is freed when perform returns.
    if (m_shared->easyInUse) {
        own = m_shared->newHandle();
        h = own.get();
    }
    // Only the call that took the shared handle clears easyInUse, through the scope guard, on
    // every exit including throws.
    const bool shared = !own;
    if (shared)
        m_shared->easyInUse = true;
    const auto release = qScopeGuard([&] {
        if (shared)
            m_shared->easyInUse = false;
    });

    const QByteArray url = (QStringLiteral("https://") + host + target).toUtf8();
    TlsPolicy tls(trustedFingerprint, m_shared->trust.Get(m_options.caFile));
    CurlAnswer answer;
    answer.limit = m_options.maxAnswerBytes;

    CheckCurl(curl_easy_setopt(h, CURLOPT_URL, url.constData()));
    if (form) {
        CheckCurl(curl_easy_setopt(h, CURLOPT_POST, 1L));
        CheckCurl(curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(form->size())));
        CheckCurl(curl_easy_setopt(h, CURLOPT_POSTFIELDS, form->constData()));
        CheckCurl(curl_easy_setopt(h, CURLOPT_HTTPHEADER, m_shared->formHeaders.get()));
    } else {
        CheckCurl(curl_easy_setopt(h, CURLOPT_HTTPGET, 1L));
        // The shared handle may still carry a POST and the form headers from an earlier request,
        // so a GET resets both.
        CheckCurl(curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr));
    }
    CheckCurl(curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(m_options.connectTimeoutMs)));
    CheckCurl(curl_easy_setopt(h, CURLOPT_WRITEDATA, &answer));
    CheckCurl(tls.Apply(h));

    CURLcode result = CURLE_OK;
    {
        const BusyScope busy;
        result = m_shared->wait.run(h, {}, {}, m_options.readTimeoutMs);
    }
    // Checked before the transfer's code, so a refused certificate raises its own error rather
    // than a plain transfer failure.
    if (tls.Refused())
        throw tls.RefusedError();
    if (answer.tooLarge)
        throw PelIoError(QStringLiteral("The payment gateway \"%1\" sent an answer larger than %2 bytes.")
                             .arg(host)
                             .arg(answer.limit));
    // curl's general text for the code: its detailed text may quote the
    // address, whose query carries the credentials.
    if (result != CURLE_OK) {
        long sent = 0;
        // Zero request bytes means the gateway cannot have acted on the request, which
        // TPelGatewayNotSentError tells the caller; if the size cannot be read, the plain failure
        // is thrown.
        if (curl_easy_getinfo(h, CURLINFO_REQUEST_SIZE, &sent) == CURLE_OK && sent == 0)
            throw TPelGatewayNotSentError(failure(QString::fromUtf8(curl_easy_strerror(result))).message());
        throw failure(QString::fromUtf8(curl_easy_strerror(result)));
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // Redirects are already followed, so anything left outside 200–299, such as a 302 without a
    // location or a 500, is an error.
    if (status < 200 || status >= 300)
        throw PelIoError(QStringLiteral("The payment gateway \"%1\" answered with HTTP status %2.").arg(host).arg(status));
    return answer.body;
}
