#define CPPHTTPLIB_OPENSSL_SUPPORT
#include <httplib.h>

#include "update_page_server.h"
#include "test_certificate.h"

#include "platform/atomic_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QStandardPaths>
#include <QUuid>


#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <chrono>
#include <stdexcept>

namespace {

// Turns a failed OpenSSL or server setup step into an exception that carries a short label, so a
// fixture constructor stops instead of leaving a half-built object.
void require(bool ok, const char *what)
{
    if (!ok)
        throw std::runtime_error(what);
}

} // namespace

// Each instance generates its own key, so two instances never share one; the signature tests
// depend on this to get a key that differs from the release key.
TestReleaseKey::TestReleaseKey()
    : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"))
{
    require(m_key != nullptr, "release key");
}

TestReleaseKey::~TestReleaseKey()
{
    // The key is owned only by this object, and copying is deleted, so the key is freed exactly
    // once; if generation failed, the constructor throws and this never runs.
    EVP_PKEY_free(m_key);
}

QString TestReleaseKey::publicKey() const
{
    unsigned char *der = nullptr;
    // When the buffer pointer starts as null, i2d_PUBKEY allocates the DER buffer itself and
    // returns its length, so the bytes are copied out and the buffer is released with
    // OPENSSL_free.
    const int size = i2d_PUBKEY(m_key, &der);
    require(size > 0, "public key");
    const QByteArray bytes(reinterpret_cast<const char *>(der), size);
    OPENSSL_free(der);
    // Base64 is pure ASCII, so Latin-1 decoding loses nothing.
    return QString::fromLatin1(bytes.toBase64());
}

QByteArray TestReleaseKey::privatePem() const
{
    BIO *bio = BIO_new(BIO_s_mem());
    // The null cipher and the null passphrase arguments write the private key unencrypted.
    require(bio && PEM_write_bio_PrivateKey(bio, m_key, nullptr, nullptr, 0, nullptr, nullptr) == 1, "pem");
    char *data = nullptr;
    // BIO_get_mem_data returns a pointer into the BIO's own buffer, so the QByteArray copy has to
    // be made before BIO_free.
    const long size = BIO_get_mem_data(bio, &data);
    QByteArray pem(data, qsizetype(size));
    BIO_free(bio);
    return pem;
}

QByteArray TestReleaseKey::sign(const QByteArray &data) const
{
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    // An Ed25519 signature is always 64 bytes, so the buffer is sized up front; size goes in as
    // the capacity and comes back as the length written.
    QByteArray signature(64, '\0');
    size_t size = size_t(signature.size());
    // Ed25519 signs in one shot: no digest is named, and EVP_DigestSign takes the whole message
    // with no separate update calls.
    const bool ok = ctx && EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, m_key) == 1
                    && EVP_DigestSign(ctx, reinterpret_cast<unsigned char *>(signature.data()), &size,
                                      reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()))
                           == 1;
    // The context is freed before require() can throw, so a failure does not leak it.
    EVP_MD_CTX_free(ctx);
    require(ok && size == 64, "sign");
    return signature;
}

UpdatePageServer::UpdatePageServer()
{
    // The certificate object lives only for the constructor: its PEM goes to ca.pem for clients,
    // and its cert and key are handed to the server.
    const TestCertificate certificate;
    // The UUID gives each server its own folder, so parallel test runs do not collide.
    m_folder = QDir::tempPath() + QStringLiteral("/pellucan-update-test-") + QUuid::createUuid().toString(QUuid::Id128);
    QDir().mkpath(m_folder);
    m_caFile = m_folder + QStringLiteral("/ca.pem");
    writeFileAtomically(m_caFile, certificate.pem());

    m_server = std::make_unique<httplib::SSLServer>(certificate.cert(), certificate.key());
    require(m_server->is_valid(), "server");
    // One catch-all GET handler serves every path by exact lookup in m_pages; an unknown path gets
    // a 404 and is not counted.
    m_server->Get(R"(.*)", [this](const httplib::Request &req, httplib::Response &res) {
        int delayMs = 0;
        {
            std::lock_guard lock(m_mutex);
            auto it = m_pages.find(req.path);
            if (it == m_pages.end()) {
                res.status = 404;
                return;
            }
            // The hit is counted before any delay, so hits() already sees a request whose answer
            // is still being held back.
            ++it->second.hits;
            res.status = it->second.status;
            res.set_content(it->second.body, "text/html");
            if (!it->second.location.empty())
                res.set_header("Location", it->second.location);
            delayMs = it->second.delayMs;
        }
        // The sleep runs after the lock is released, so a delayed page blocks neither other
        // requests nor setPage() and hits() from the test thread.
        if (delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    });
    m_port = m_server->bind_to_any_port("127.0.0.1");
    require(m_port > 0, "port");
    // listen_after_bind blocks until stop(), so it runs on its own thread.
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // The constructor waits until the server reports that it is running, so the first request a
    // test makes is not refused.
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

UpdatePageServer::~UpdatePageServer()
{
    // stop() makes listen_after_bind return; without it, join() would wait forever.
    m_server->stop();
    m_thread.join();
    QDir(m_folder).removeRecursively();
}

QString UpdatePageServer::url(const QString &path) const
{
    return QStringLiteral("https://127.0.0.1:%1%2").arg(m_port).arg(path);
}

void UpdatePageServer::setPage(const QString &path, const QByteArray &body, int status, int delayMs)
{
    std::lock_guard lock(m_mutex);
    // operator[] creates the entry or reuses the existing one; hits and location are left as they
    // were.
    Page &page = m_pages[path.toStdString()];
    page.body = body.toStdString();
    page.status = status;
    page.delayMs = delayMs;
}

void UpdatePageServer::setRedirect(const QString &path, const QString &location)
{
    std::lock_guard lock(m_mutex);
    Page &page = m_pages[path.toStdString()];
    // The body and delay stay as they were; only the status and the Location header change.
    page.status = 302;
    page.location = location.toStdString();
}

int UpdatePageServer::hits(const QString &path) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_pages.find(path.toStdString());
    // A path that was never set or served counts as 0.
    return it == m_pages.end() ? 0 : it->second.hits;
}

QByteArray updatePage(const std::map<QString, QString> &items)
{
    QByteArray page = "<HTML>\r\n<HEAD>\r\n";
    // std::map iterates in key order, so the META lines come out sorted by tag, not in the order
    // they were added.
    for (const auto &[tag, value] : items)
        page += "<META NAME=\"" + tag.toUtf8() + "\" CONTENT=\"" + value.toUtf8() + "\">\r\n";
    page += "</HEAD>\r\n<BODY>Pellucan updates</BODY>\r\n</HTML>\r\n";
    return page;
}

UpdateSite::UpdateSite()
{
    m_root = QDir::tempPath() + QStringLiteral("/pellucan-update-site-") + QUuid::createUuid().toString(QUuid::Id128);
    QDir().mkpath(m_root);
    marker = m_root + QStringLiteral("/marker.txt");
    // The trailing slash lets tests append a file name directly.
    downloads = m_root + QStringLiteral("/downloads/");
    // Writes to a temporary name first so that a half-written marker is never read.
    installer = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + marker.toUtf8() + ".tmp'\nmv '" + marker.toUtf8()
                + ".tmp' '" + marker.toUtf8() + "'\n";
    // The page is served once here; a test that changes installer must call setPage again to serve
    // the new bytes.
    server.setPage(QStringLiteral("/setup.sh"), installer);
}

UpdateSite::~UpdateSite()
{
    QDir(m_root).removeRecursively();
}

std::map<QString, QString> UpdateSite::items(const QString &version) const
{
    // The digest and signature match the served file only while the served bytes equal installer
    // at this moment.
    const QByteArray digest = QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex();
    return {{QStringLiteral("mxProduct"), QStringLiteral("Pellucan")},
            {QStringLiteral("mxVersion"), version},
            {QStringLiteral("mxDownload"), server.url(QStringLiteral("/setup.sh"))},
            {QStringLiteral("mxClientSideName"), QStringLiteral("setup.sh")},
            {QStringLiteral("mxRunParameters"), QStringLiteral("--silent  $(touch pwned);x --dir=/opt/pellucan")},
            {QStringLiteral("mxSHA256"), QString::fromLatin1(digest)},
            {QStringLiteral("mxSignature"), QString::fromLatin1(releaseKey.sign(installer).toBase64())}};
}

void UpdateSite::publish(const std::map<QString, QString> &pageItems)
{
    server.setPage(infoPath, updatePage(pageItems));
}

QStringList UpdateSite::waitForMarker() const
{
    QElapsedTimer timer;
    timer.start();
    // The loop polls every 20 ms for up to 10 s; because the installer renames the marker into
    // place, an open that succeeds always sees the complete file.
    while (timer.elapsed() < 10000) {
        QFile file(marker);
        if (file.open(QIODevice::ReadOnly))
            return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        QThread::msleep(20);
    }
    return {};
}
