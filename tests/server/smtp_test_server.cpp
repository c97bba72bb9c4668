/*
 * Runs a single-connection SMTP server on the loopback interface in a background thread and
 * records what one client sends. The constructor makes a self-signed certificate, writes it to a
 * temporary PEM file for clients to trust, binds a kernel-chosen port and starts run(). run()
 * accepts one connection, answers commands through a Channel that can switch to TLS mid-stream,
 * and publishes the finished Session under m_mutex. session() blocks on m_done until run() sets
 * m_finished or the timeout passes. The destructor sets m_stop so a run() still waiting to accept
 * can return before the join.
 */
#include "smtp_test_server.h"
#include "test_certificate.h"

#include <QDir>
#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <stdexcept>

namespace {

// One connection, in the clear or after STARTTLS over TLS.
class Channel
{
public:
    // The descriptor stays owned by the caller; run() closes it only after the Channel is
    // destroyed, so the TLS shutdown in the destructor still has an open socket.
    explicit Channel(int fd) : m_fd(fd) {}
    // The SSL object is released before the context it was made from.
    ~Channel()
    {
        if (m_ssl) {
            SSL_shutdown(m_ssl);
            SSL_free(m_ssl);
        }
        if (m_ctx)
            SSL_CTX_free(m_ctx);
    }
    bool secure() const { return m_ssl != nullptr; }

    // Builds a server context from the in-memory PEM texts, then performs the server side of the
    // handshake on the same socket. Returns false if the certificate or key cannot be installed or
    // the handshake fails, which ends the session in run(). The context holds its own references,
    // so the parsed certificate and key are freed right away.
    bool startTls(const QByteArray &certPem, const QByteArray &keyPem)
    {
        m_ctx = SSL_CTX_new(TLS_server_method());
        BIO *cb = BIO_new_mem_buf(certPem.constData(), int(certPem.size()));
        X509 *cert = PEM_read_bio_X509(cb, nullptr, nullptr, nullptr);
        BIO_free(cb);
        BIO *kb = BIO_new_mem_buf(keyPem.constData(), int(keyPem.size()));
        EVP_PKEY *key = PEM_read_bio_PrivateKey(kb, nullptr, nullptr, nullptr);
        BIO_free(kb);
        const bool ok = SSL_CTX_use_certificate(m_ctx, cert) == 1 && SSL_CTX_use_PrivateKey(m_ctx, key) == 1;
        X509_free(cert);
        EVP_PKEY_free(key);
        if (!ok)
            return false;
        m_ssl = SSL_new(m_ctx);
        SSL_set_fd(m_ssl, m_fd);
        return SSL_accept(m_ssl) == 1;
    }

    // Appends a single CR LF, so multi-line replies must carry their inner separators themselves:
    // "250-a\r\n250 b" goes out as two lines. Succeeds only when the whole line is written in one
    // call.
    bool send(const QByteArray &text)
    {
        const QByteArray line = text + "\r\n";
        if (m_ssl)
            return SSL_write(m_ssl, line.constData(), int(line.size())) == int(line.size());
        return ::write(m_fd, line.constData(), size_t(line.size())) == line.size();
    }

    // One line without its CR LF; false at the end of the stream or after
    // ten seconds of silence.
    bool readLine(QByteArray &line)
    {
        for (;;) {
            // Lines already buffered are handed out first, so a client that sends several commands
            // in one packet gets each answered in order without another read.
            const qsizetype end = m_buffer.indexOf("\r\n");
            if (end >= 0) {
                line = m_buffer.left(end);
                m_buffer.remove(0, end + 2);
                return true;
            }
            // Bytes that TLS has already decrypted are invisible to poll on the socket, so polling
            // is skipped while SSL_pending reports any; otherwise the call could wait the full ten
            // seconds with a command ready.
            if (!m_ssl || SSL_pending(m_ssl) == 0) {
                pollfd p{m_fd, POLLIN, 0};
                if (::poll(&p, 1, 10000) <= 0)
                    return false;
            }
            char chunk[4096];
            const int n = m_ssl ? SSL_read(m_ssl, chunk, sizeof chunk) : int(::read(m_fd, chunk, sizeof chunk));
            // Zero or negative covers both a closed connection and a read or TLS error.
            if (n <= 0)
                return false;
            m_buffer.append(chunk, n);
        }
    }

private:
    int m_fd;
    SSL_CTX *m_ctx = nullptr;
    SSL *m_ssl = nullptr;
    QByteArray m_buffer;
};

} // namespace

// The subject alternative names cover both the loopback address and the host name, so a client
// verifying against either form of the server address accepts the certificate.
void MakeTestCertificate(QByteArray &certPem, QByteArray &keyPem)
{
    const TestCertificate certificate("IP:127.0.0.1,DNS:localhost");
    certPem = certificate.pem();
    keyPem = certificate.keyPem();
}

SmtpTestServer::SmtpTestServer(bool offerStartTls) : m_offerStartTls(offerStartTls)
{
    MakeTestCertificate(m_certPem, m_keyPem);
    // The process id in the name keeps concurrently running test processes from sharing one file.
    m_caFile = QDir::tempPath() + QStringLiteral("/pellucan-smtp-test-%1.pem").arg(::getpid());
    QFile f(m_caFile);
    if (f.open(QIODevice::WriteOnly))
        f.write(m_certPem);

    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    // Port zero, left by the zeroed address, lets the kernel pick a free port, which getsockname
    // then reads back into m_port.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_listen, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(m_listen, 4) != 0)
        throw std::runtime_error("listen");
    socklen_t len = sizeof addr;
    ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    // Started last, so run() sees the listening socket and port already set.
    m_thread = std::thread([this] { run(); });
}

SmtpTestServer::~SmtpTestServer()
{
    {
        std::lock_guard lock(m_mutex);
        // run() checks this flag on each 100 ms poll timeout while no client has connected; once a
        // session is under way, the join waits for that session to end, at most ten seconds after
        // the client goes quiet.
        m_stop = true;
    }
    // Closing the listening socket only after the join keeps run() from polling a descriptor that
    // is already closed.
    m_thread.join();
    ::close(m_listen);
    QFile::remove(m_caFile);
}

SmtpTestServer::Session SmtpTestServer::session(int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    // Returns a copy of whatever m_session holds when the wait ends; on timeout that is a default
    // Session with complete false and no commands.
    m_done.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_finished; });
    return m_session;
}

void SmtpTestServer::run()
{
    int fd = -1;
    // Only one connection is ever accepted; after its session ends, run() returns and later
    // clients sit unanswered in the backlog.
    while (fd < 0) {
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, 100) > 0) {
            fd = ::accept(m_listen, nullptr, nullptr);
        } else {
            std::lock_guard lock(m_mutex);
            if (m_stop)
                return;
        }
    }
    Session s;
    {
        Channel ch(fd);
        ch.send("220 127.0.0.1 ESMTP test");
        QByteArray line;
        while (ch.readLine(line)) {
            // The verb is the text before the first space, upper-cased, or the whole line when
            // there is no space: "ehlo host" gives "EHLO", and "QUIT" stays "QUIT".
            const QByteArray verb = line.left(line.indexOf(' ') < 0 ? line.size() : line.indexOf(' ')).toUpper();
            // AUTH lines are logged masked so the credentials appear only in authPlain.
            s.commands << QString::fromUtf8(verb == "AUTH" ? QByteArray("AUTH ***") : line);
            if (verb == "EHLO" || verb == "HELO") {
                // With STARTTLS offered and the channel still plain, only STARTTLS is advertised,
                // and AUTH PLAIN appears after the upgrade. With offerStartTls false, AUTH PLAIN
                // is advertised in the clear, which lets tests see whether a client refuses to use
                // it.
                if (m_offerStartTls && !ch.secure())
                    ch.send("250-127.0.0.1\r\n250-STARTTLS\r\n250 8BITMIME");
                else
                    ch.send("250-127.0.0.1\r\n250-AUTH PLAIN\r\n250 8BITMIME");
            } else if (verb == "STARTTLS" && m_offerStartTls) {
                // The go-ahead goes out in the clear before the handshake starts; a STARTTLS that
                // is not offered falls through to 502.
                ch.send("220 Go ahead");
                if (!ch.startTls(m_certPem, m_keyPem))
                    break;
            } else if (verb == "AUTH") {
                const QList<QByteArray> parts = line.split(' ');
                // "AUTH PLAIN <base64>" carries the payload as the third word. A bare "AUTH PLAIN"
                // leaves it empty, so the server sends an empty 334 challenge and reads the
                // payload as the next line. Any mechanism name gets 235.
                QByteArray payload = parts.value(2);
                if (payload.isEmpty()) {
                    ch.send("334 ");
                    if (!ch.readLine(payload))
                        break;
                }
                s.authPlain = QByteArray::fromBase64(payload);
                ch.send("235 Authenticated");
            } else if (verb == "MAIL") {
                // Each MAIL overwrites the flag, so the last transaction decides it.
                s.tlsBeforeMail = ch.secure();
                ch.send("250 OK");
            } else if (verb == "RCPT") {
                ch.send("250 OK");
            } else if (verb == "DATA") {
                ch.send("354 End with .");
                // Body lines are collected until a line holding only a dot, each given back its CR
                // LF; an ended stream also stops the loop.
                while (ch.readLine(line) && line != ".")
                    s.data += line + "\r\n";
                ch.send("250 Queued");
            } else if (verb == "QUIT") {
                ch.send("221 Bye");
                // A QUIT counts as a complete session only when some message data arrived before
                // it.
                s.complete = !s.data.isEmpty();
                break;
            } else {
                ch.send("502 Not implemented");
            }
        }
    }
    ::close(fd);
    // Every way out of the loop reaches here (QUIT, silence, a closed stream, a failed handshake),
    // so session() always wakes with whatever was recorded so far.
    std::lock_guard lock(m_mutex);
    m_session = s;
    m_finished = true;
    m_done.notify_all();
}
