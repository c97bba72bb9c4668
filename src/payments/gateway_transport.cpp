#include "payments/gateway_transport.h"

#include "platform/busy_state.h"
#include "platform/curl_wait.h"
#include "platform/errors.h"
#include "platform/tls_policy.h"

#include <QRegularExpression>
#include <QScopeGuard>

#include <curl/curl.h>

namespace {

struct EasyDeleter { void operator()(CURL *h) const { curl_easy_cleanup(h); } };
struct ListDeleter { void operator()(curl_slist *l) const { curl_slist_free_all(l); } };

struct Answer
{
    QByteArray body;
    qint64 limit = 0;
    bool tooLarge = false;
};

size_t collect(char *data, size_t size, size_t count, void *user)
{
    auto *answer = static_cast<Answer *>(user);
    const size_t bytes = size * count;
    if (answer->body.size() + qint64(bytes) > answer->limit) {
        answer->tooLarge = true;
        return CURL_WRITEFUNC_ERROR;
    }
    answer->body.append(data, qsizetype(bytes));
    return bytes;
}

void check(CURLcode code)
{
    if (code != CURLE_OK)
        throw PelIoError(QString::fromUtf8(curl_easy_strerror(code)));
}

// The options that are the same for every request.
void setUpHandle(CURL *h, CURLSH *share)
{
    check(curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https"));
    check(curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https"));
    check(curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L));
    check(curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L));
    check(curl_easy_setopt(h, CURLOPT_POSTREDIR, long(CURL_REDIR_POST_ALL)));
    check(curl_easy_setopt(h, CURLOPT_PROXY, ""));
    check(curl_easy_setopt(h, CURLOPT_USERAGENT, "Pellucan"));
    check(curl_easy_setopt(h, CURLOPT_SHARE, share));
    check(curl_easy_setopt(h, CURLOPT_COOKIEFILE, ""));
    check(curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L));
    check(curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L));
    check(curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect));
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
    std::unique_ptr<curl_slist, ListDeleter> formHeaders;
    std::unique_ptr<CURL, EasyDeleter> easy;
    // A request started while another waits (from an event handler) makes
    // a handle of its own.
    bool easyInUse = false;
    QString checkedHost;

    Shared()
    {
        if (!share)
            throw PelIoError(QStringLiteral("The network library could not be started."));
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        for (const char *line : {"Content-Type: application/x-www-form-urlencoded", "Accept: */*", "Expect:"})
            formHeaders.reset(curl_slist_append(formHeaders.release(), line));
        easy = newHandle();
    }
    ~Shared()
    {
        easy.reset();
        curl_share_cleanup(share);
    }
    Shared(const Shared &) = delete;
    Shared &operator=(const Shared &) = delete;

    std::unique_ptr<CURL, EasyDeleter> newHandle() const
    {
        std::unique_ptr<CURL, EasyDeleter> h(curl_easy_init());
        if (!h)
            throw PelIoError(QStringLiteral("The network library could not be started."));
        setUpHandle(h.get(), share);
        return h;
    }
};

bool IsValidGatewayHost(const QString &host)
{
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

    std::unique_ptr<CURL, EasyDeleter> own;
    CURL *h = m_shared->easy.get();
    if (m_shared->easyInUse) {
        own = m_shared->newHandle();
        h = own.get();
    }
    const bool shared = !own;
    if (shared)
        m_shared->easyInUse = true;
    const auto release = qScopeGuard([&] {
        if (shared)
            m_shared->easyInUse = false;
    });

    const QByteArray url = (QStringLiteral("https://") + host + target).toUtf8();
    TlsPolicy tls(trustedFingerprint, m_shared->trust.Get(m_options.caFile));
    Answer answer;
    answer.limit = m_options.maxAnswerBytes;

    check(curl_easy_setopt(h, CURLOPT_URL, url.constData()));
    if (form) {
        check(curl_easy_setopt(h, CURLOPT_POST, 1L));
        check(curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(form->size())));
        check(curl_easy_setopt(h, CURLOPT_POSTFIELDS, form->constData()));
        check(curl_easy_setopt(h, CURLOPT_HTTPHEADER, m_shared->formHeaders.get()));
    } else {
        check(curl_easy_setopt(h, CURLOPT_HTTPGET, 1L));
        check(curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr));
    }
    check(curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(m_options.connectTimeoutMs)));
    check(curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, long(std::max(1, (m_options.readTimeoutMs + 999) / 1000))));
    check(curl_easy_setopt(h, CURLOPT_WRITEDATA, &answer));
    check(tls.Apply(h));

    CURLcode result = CURLE_OK;
    {
        const BusyScope busy;
        result = m_shared->wait.run(h);
    }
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
        if (curl_easy_getinfo(h, CURLINFO_REQUEST_SIZE, &sent) == CURLE_OK && sent == 0)
            throw TPelGatewayNotSentError(failure(QString::fromUtf8(curl_easy_strerror(result))).message());
        throw failure(QString::fromUtf8(curl_easy_strerror(result)));
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status >= 300)
        throw PelIoError(QStringLiteral("The payment gateway \"%1\" answered with HTTP status %2.").arg(host).arg(status));
    return answer.body;
}
