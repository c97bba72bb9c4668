/*
 * Sends one support message over SMTP with libcurl. Send prepares an easy handle with TLS required
 * and verified, the envelope sender and recipient, five headers, and a MIME body of
 * quoted-printable text plus base64 attachments. It then runs the transfer through CurlWait.
 * HeaderText, DateHeader and MessageId produce the header values, while append and check turn curl
 * failures into TPelMailError. curl's progress callback only records the upload count in a
 * context; the wait loop reports it between steps.
 */
#include "server/support_mail.h"

#include "platform/busy_state.h"
#include "platform/clock.h"
#include "platform/curl_handles.h"
#include "platform/curl_wait.h"
#include "platform/platform.h"

#include <QFileInfo>
#include <QUuid>

#include <curl/curl.h>

#include <memory>

namespace {

using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;

void append(CurlList &list, const QByteArray &line)
{
    // curl_slist_append returns the list head, or null on failure with the old list intact. The
    // head is released before reset, because resetting to the same pointer would otherwise free
    // the list that is being kept.
    curl_slist *grown = curl_slist_append(list.get(), line.constData());
    if (!grown)
        throw TPelMailError(QStringLiteral("Out of memory while building the message."));
    (void)list.release();
    list.reset(grown);
}

// An address for the SMTP envelope: angle brackets, nothing that could
// end the command line.
QByteArray envelopeAddress(const QString &address)
{
    QString clean = address;
    clean.remove(u'\r').remove(u'\n').remove(u'<').remove(u'>');
    return "<" + clean.trimmed().toUtf8() + ">";
}

QByteArray mailbox(const QString &name, const QString &address)
{
    return SupportMailer::HeaderText(name) + " " + envelopeAddress(address);
}

struct ProgressContext
{
    qint64 sent = 0;
};

int onProgress(void *data, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow)
{
    // Only the upload count is kept, and returning 0 lets the transfer go on.
    static_cast<ProgressContext *>(data)->sent = qint64(ulnow);
    return 0;
}

void check(CURLcode code)
{
    if (code != CURLE_OK)
        throw TPelMailError(QString::fromUtf8(curl_easy_strerror(code)));
}

} // namespace

QByteArray SupportMailer::HeaderText(const QString &text)
{
    QString clean = text;
    clean.replace(u'\r', u' ').replace(u'\n', u' ');
    bool ascii = true;
    // Any character outside 32..126 switches the whole value to one base64 encoded-word, e.g.
    // "Zoë" becomes "=?UTF-8?B?Wm/Dqw==?=".
    for (const QChar c : std::as_const(clean))
        ascii = ascii && c.unicode() >= 32 && c.unicode() < 127;
    if (ascii)
        return clean.toLatin1();
    return "=?UTF-8?B?" + clean.toUtf8().toBase64() + "?=";
}

QByteArray SupportMailer::DateHeader(const QDateTime &when)
{
    static const char *const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate d = when.date();
    const QTime t = when.time();
    // The offset is in minutes, with the sign split from the magnitude: -90 prints as -0130, since
    // 90/60 gives 01 and 90%60 gives 30.
    const int offset = when.offsetFromUtc() / 60;
    const int magnitude = offset < 0 ? -offset : offset;
    const auto two = [](int n) { return QByteArray::number(n).rightJustified(2, '0'); };
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, and month runs from 1 to 12, hence the -1
    // when indexing the tables.
    return QByteArray(days[d.dayOfWeek() - 1]) + ", " + QByteArray::number(d.day()) + ' ' + months[d.month() - 1]
           + ' ' + QByteArray::number(d.year()) + ' ' + two(t.hour()) + ':' + two(t.minute()) + ':'
           + two(t.second()) + ' ' + (offset < 0 ? '-' : '+') + two(magnitude / 60) + two(magnitude % 60);
}

QByteArray SupportMailer::MessageId(const QString &senderAddress)
{
    // section(-1) takes the text after the last @. With no @ it returns the whole string, which
    // the check below replaces with localhost.
    QString domain = senderAddress.section(u'@', -1).trimmed();
    domain.remove(u'<').remove(u'>').remove(u'\r').remove(u'\n').remove(u' ');
    if (!senderAddress.contains(u'@') || domain.isEmpty())
        domain = QStringLiteral("localhost");
    return "<" + QUuid::createUuid().toByteArray(QUuid::Id128) + "." + QByteArray::number(QDateTime::currentSecsSinceEpoch())
           + "@" + domain.toUtf8() + ">";
}

void SupportMailer::Send(const SupportMailMessage &message, const Progress &progress) const
{
    // The static runs curl_global_init once per process, but its result is checked on every call,
    // so a failed start fails every send.
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    check(initialised);

    std::unique_ptr<CURL, CurlEasyDeleter> easy(curl_easy_init());
    if (!easy)
        throw TPelMailError(QStringLiteral("The mail layer could not be started."));
    CURL *c = easy.get();
    // curl writes its detailed failure text here; after the transfer it is preferred over the
    // generic text for the code.
    char errorText[CURL_ERROR_SIZE] = {};

    const QByteArray url = "smtp://" + m_settings.server.toUtf8() + ":" + QByteArray::number(m_settings.port);
    const QByteArray from = envelopeAddress(m_settings.senderAddress);
    const QByteArray user = m_settings.userName.toUtf8();
    const QByteArray password = m_settings.password.toUtf8();
    const QByteArray caFile = QFile::encodeName(m_settings.caFile);

    check(curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText));
    check(curl_easy_setopt(c, CURLOPT_URL, url.constData()));
    check(curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp"));
    // The logs hold customer data: never send them in the clear.
    check(curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL)));
    // TLS 1.2 is the lowest version accepted, and both the peer certificate and the host name are
    // verified.
    check(curl_easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2)));
    check(curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L));
    check(curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L));
    if (!caFile.isEmpty())
        check(curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData()));
    // A login is sent only when both the user name and the password are set; an empty password
    // means no login even with the default user name.
    if (!user.isEmpty() && !password.isEmpty()) {
        check(curl_easy_setopt(c, CURLOPT_USERNAME, user.constData()));
        check(curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData()));
    }
    check(curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(m_connectTimeoutMs)));
    // A stalled server ends the send instead of hanging the window.
    check(curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L));
    // Less than 1 byte per second for 120 seconds aborts the transfer.
    check(curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 120L));
    check(curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L));
    check(curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData()));

    CurlList recipients;
    append(recipients, envelopeAddress(message.recipientAddress));
    check(curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get()));

    CurlList headers;
    append(headers, "Date: " + DateHeader(Platform::clock().now()));
    append(headers, "Message-ID: " + MessageId(m_settings.senderAddress));
    append(headers, "Subject: " + HeaderText(message.subject));
    append(headers, "From: " + mailbox(m_settings.senderName, m_settings.senderAddress));
    append(headers, "To: " + mailbox(message.recipientName, message.recipientAddress));
    // For SMTP with a MIME post, curl sends these as the message headers.
    check(curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get()));

    std::unique_ptr<curl_mime, CurlMimeDeleter> mime(curl_mime_init(c));
    curl_mimepart *text = curl_mime_addpart(mime.get());
    const QByteArray body = message.body.toUtf8();
    check(curl_mime_data(text, body.constData(), size_t(body.size())));
    check(curl_mime_type(text, "text/plain; charset=utf-8"));
    check(curl_mime_encoder(text, "quoted-printable"));
    for (const QString &path : message.attachments) {
        curl_mimepart *part = curl_mime_addpart(mime.get());
        const QByteArray name = QFile::encodeName(path);
        // A failure here stops the send before any connection is made, and the error names the
        // path.
        if (curl_mime_filedata(part, name.constData()) != CURLE_OK)
            throw TPelMailError(QStringLiteral("Cannot attach ") + path);
        // The attachment is named by its file name only, without its folders.
        check(curl_mime_filename(part, QFileInfo(path).fileName().toUtf8().constData()));
        check(curl_mime_type(part, "application/octet-stream"));
        check(curl_mime_encoder(part, "base64"));
    }
    check(curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get()));

    ProgressContext ctx;
    check(curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &onProgress));
    check(curl_easy_setopt(c, CURLOPT_XFERINFODATA, &ctx));
    check(curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L));

    // Reported between steps, never from inside the mail layer: the
    // progress window may let events through.
    qint64 reported = -1;
    // CurlWait calls this between steps. Only a changed count is forwarded, so a stalled upload
    // does not repeat the same number.
    const auto reportProgress = [&] {
        if (progress && ctx.sent != reported) {
            reported = ctx.sent;
            progress(ctx.sent);
        }
    };
    CURLcode result = CURLE_OK;
    try {
        // The busy state lasts only while the transfer runs, and it ends with it even when it
        // throws.
        const BusyScope busy;
        result = CurlWait().run(c, reportProgress);
    } catch (const PelCancelledError &) {
        // Cancellation passes through unchanged so callers can tell it apart from a mail failure;
        // any other PelError becomes a TPelMailError.
        throw;
    } catch (const PelError &e) {
        throw TPelMailError(e.message());
    }
    if (result != CURLE_OK) {
        const QString detail = QString::fromUtf8(errorText).trimmed();
        throw TPelMailError(detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(result)) : detail);
    }
}
