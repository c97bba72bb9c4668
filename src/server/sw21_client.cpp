/*
 * Sends each SW21 request as one HTTP POST through libcurl and hands the answer text to the
 * parser. The client constructor initializes curl once per process and checks its TLS backend,
 * then creates the Shared state: a share handle for cookies, the wait that runs transfers, and the
 * cached trust store. SendRequest reads the current profile for the server address and trusted
 * fingerprint and can log both directions. It then calls Post, which builds a new easy handle per
 * call, configures and runs it, and turns TLS refusals, oversized answers, curl errors and non-2xx
 * statuses into exceptions.
 */
#include "server/sw21_client.h"

#include "platform/busy_state.h"
#include "platform/curl_handles.h"
#include "platform/curl_wait.h"
#include "platform/errors.h"
#include "platform/tls_policy.h"
#include "server/sw21_documents.h"
#include "server/sw21_envelopes.h"
#include "server/sw21_traffic_log.h"
#include "settings/app_settings.h"
#include "settings/profile.h"

#include <QElapsedTimer>

#include <curl/curl.h>

#include <mutex>

namespace {


// Called by every client constructor; curl_global_init runs only on the first call, even across
// threads, while the TLS backend check repeats each time.
void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    // Certificates are checked through OpenSSL's own hooks: with any other
    // TLS library they would not be checked at all.
    const curl_version_info_data *info = curl_version_info(CURLVERSION_NOW);
    // A null ssl_version means curl was built without TLS; it throws PelIoError like a non-OpenSSL
    // backend, before any handle is created.
    if (!info->ssl_version || !QByteArray(info->ssl_version).startsWith("OpenSSL"))
        throw PelIoError(QStringLiteral("The network library does not use OpenSSL."));
}


} // namespace

// What the client keeps across requests: one cookie store, and one wait
// (a multi handle), which also keeps the parsed trust store between
// connections.
struct TPelSW21Client::Shared
{
    // A null handle here is detected by the client constructor, which then throws.
    CURLSH *share = curl_share_init();
    CurlWait wait;
    TlsTrustStore trust;

    // Only cookie data is shared, so every easy handle that Post attaches to this share sees
    // cookies set by earlier answers.
    Shared() { curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE); }
    ~Shared() { curl_share_cleanup(share); }
    Shared(const Shared &) = delete;
    Shared &operator=(const Shared &) = delete;
};

TPelSW21Client::TPelSW21Client(TPelAppSettings &settings, SW21TransportOptions options)
    : m_settings(settings), m_options(std::move(options))
{
    // Curl must be initialized before curl_share_init runs inside Shared, so this comes first.
    globalInit();
    m_shared = std::make_unique<Shared>();
    if (!m_shared->share)
        throw PelIoError(QStringLiteral("The network library could not be started."));
}

TPelSW21Client::~TPelSW21Client() = default;

QString TPelSW21Client::Url(const QString &serverIP, int serverPort)
{
    const QString scheme = serverPort == 2142 ? QStringLiteral("http://") : QStringLiteral("https://");
    return scheme + serverIP + u':' + QString::number(serverPort);
}

TPelProfile &TPelSW21Client::Profile() const
{
    TPelProfile *profile = m_settings.CurrentProfile();
    if (!profile)
        throw PelError(QStringLiteral("No profile is selected."));
    return *profile;
}

QDomDocument TPelSW21Client::SendRequest(const QString &requestText)
{
    QElapsedTimer timer;
    timer.start();
    ++m_requestCount;
    // The destructor adds the elapsed time to m_requestNanos on every exit, including exceptions
    // from Profile, Post or the parser, so the count and the time stay paired.
    struct Count
    {
        qint64 &total;
        const QElapsedTimer &timer;
        ~Count() { total += timer.nsecsElapsed(); }
    } count{m_requestNanos, timer};
    TPelProfile &profile = Profile();
    const QString endpoint = profile.ServerIP() + u':' + QString::number(profile.ServerPort());
    if (m_settings.LogAPITraffic())
        WriteTrafficLog(m_settings.DataFolder(), QStringLiteral("Pellucan sent(") + endpoint + QStringLiteral("): ") +
                                                     requestText);
    const QByteArray answer = Post(Url(profile.ServerIP(), profile.ServerPort()), SW21::RequestBody(requestText),
                                   profile.TrustedCertSHA256());
    if (m_settings.LogAPITraffic())
        WriteTrafficLog(m_settings.DataFolder(), QStringLiteral("Pellucan received: ") + QString::fromUtf8(answer));
    return ParseSW21Answer(answer);
}

QByteArray TPelSW21Client::Post(const QString &url, const QByteArray &body, const QString &trustedFingerprint)
{
    // A new easy handle per call, so no options carry over from one request to the next.
    CurlEasy easy(curl_easy_init());
    if (!easy)
        throw PelIoError(QStringLiteral("The network library could not be started."));
    CURL *h = easy.get();

    CurlList headers;
    // "Expect:" with no value stops curl from sending Expect: 100-continue before the body; each
    // append hands the list to curl_slist_append and takes the returned list back.
    for (const char *line : {"Content-Type: application/x-www-form-urlencoded", "Accept: text/html, */*", "Expect:"})
        headers.reset(curl_slist_append(headers.release(), line));

    const QByteArray address = url.toUtf8();
    const bool https = url.startsWith(QStringLiteral("https://"));
    // Also for http: a redirect may lead to https.
    TlsPolicy tls(trustedFingerprint, m_shared->trust.Get(m_options.caFile));
    CurlAnswer answer;
    answer.limit = m_options.maxAnswerBytes;
    char errorText[CURL_ERROR_SIZE] = {};

    CheckCurl(curl_easy_setopt(h, CURLOPT_URL, address.constData()));
    CheckCurl(curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https"));
    // A redirect never leaves https: the body carries credentials.
    CheckCurl(curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https"));
    CheckCurl(curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L));
    CheckCurl(curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L));
    // CURL_REDIR_POST_ALL keeps the method POST, with its body, after 301, 302 and 303 redirects
    // instead of switching to GET.
    CheckCurl(curl_easy_setopt(h, CURLOPT_POSTREDIR, long(CURL_REDIR_POST_ALL)));
    // An empty proxy string makes curl ignore proxy environment variables and connect directly.
    CheckCurl(curl_easy_setopt(h, CURLOPT_PROXY, ""));
    // HTTP/1.0 with a fresh, never-reused connection means each POST opens and closes its own
    // connection.
    CheckCurl(curl_easy_setopt(h, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0)));
    CheckCurl(curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L));
    CheckCurl(curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L));
    CheckCurl(curl_easy_setopt(h, CURLOPT_POST, 1L));
    CheckCurl(curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size())));
    // CURLOPT_POSTFIELDS does not copy the data, so body must stay alive until the transfer below
    // finishes.
    CheckCurl(curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.constData()));
    CheckCurl(curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get()));
    CheckCurl(curl_easy_setopt(h, CURLOPT_USERAGENT, "Mozilla/3.0 (compatible; Indy Library)"));
    CheckCurl(curl_easy_setopt(h, CURLOPT_SHARE, m_shared->share));
    // An empty cookie file name turns on the cookie engine without reading a file; with the share
    // handle, cookies last as long as the client.
    CheckCurl(curl_easy_setopt(h, CURLOPT_COOKIEFILE, ""));
    CheckCurl(curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(m_options.connectTimeoutMs)));
    // Keeps curl from using signals for its timeouts.
    CheckCurl(curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L));
    CheckCurl(curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, CollectCurlAnswer));
    CheckCurl(curl_easy_setopt(h, CURLOPT_WRITEDATA, &answer));
    CheckCurl(curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText));
    CheckCurl(tls.Apply(h));

    const BusyScope busy;
    const CURLcode result = m_shared->wait.run(h, {}, {}, m_options.readTimeoutMs);

    // These two are checked before the curl result so that their own messages are thrown instead
    // of the generic transfer error.
    if (tls.Refused())
        throw tls.RefusedError();
    if (answer.tooLarge)
        throw PelIoError(QStringLiteral("The server's answer is larger than %1 bytes.").arg(answer.limit));
    if (result != CURLE_OK) {
        // The error buffer holds the more specific message when curl filled it; otherwise the
        // generic text for the code is used.
        const QString text = errorText[0] ? QString::fromUtf8(errorText) : QString::fromUtf8(curl_easy_strerror(result));
        throw PelIoError(text);
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // Only 2xx counts as success: 204 passes, while a 3xx left after the redirect limit, or a 500,
    // throws.
    if (status < 200 || status >= 300)
        throw PelIoError(QStringLiteral("The server answered with HTTP status %1.").arg(status));
    return answer.body;
}
