#define CPPHTTPLIB_OPENSSL_SUPPORT
#include <httplib.h>

#include "update_page_server.h"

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
#include <openssl/x509v3.h>

#include <chrono>
#include <stdexcept>

namespace {

struct Credentials
{
    EVP_PKEY *key = nullptr;
    X509 *cert = nullptr;
    ~Credentials()
    {
        X509_free(cert);
        EVP_PKEY_free(key);
    }
};

void require(bool ok, const char *what)
{
    if (!ok)
        throw std::runtime_error(what);
}

void addExtension(X509 *cert, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    require(ext != nullptr, "certificate extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A self-signed certificate for 127.0.0.1, valid for a day.
void makeCredentials(Credentials *c)
{
    c->key = EVP_EC_gen("P-256");
    require(c->key != nullptr, "key");
    c->cert = X509_new();
    require(c->cert != nullptr, "certificate");
    X509_set_version(c->cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c->cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(c->cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(c->cert), 86400);
    X509_set_pubkey(c->cert, c->key);
    X509_NAME *name = X509_get_subject_name(c->cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(c->cert, name);
    addExtension(c->cert, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(c->cert, NID_subject_alt_name, "IP:127.0.0.1");
    require(X509_sign(c->cert, c->key, EVP_sha256()) > 0, "signature");
}

QByteArray certificatePem(X509 *cert)
{
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    QByteArray pem(data, qsizetype(size));
    BIO_free(bio);
    return pem;
}

} // namespace

UpdatePageServer::UpdatePageServer()
{
    Credentials credentials;
    makeCredentials(&credentials);
    m_folder = QDir::tempPath() + QStringLiteral("/pellucan-update-test-") + QUuid::createUuid().toString(QUuid::Id128);
    QDir().mkpath(m_folder);
    m_caFile = m_folder + QStringLiteral("/ca.pem");
    writeFileAtomically(m_caFile, certificatePem(credentials.cert));

    m_server = std::make_unique<httplib::SSLServer>(credentials.cert, credentials.key);
    require(m_server->is_valid(), "server");
    m_server->Get(R"(.*)", [this](const httplib::Request &req, httplib::Response &res) {
        int delayMs = 0;
        {
            std::lock_guard lock(m_mutex);
            auto it = m_pages.find(req.path);
            if (it == m_pages.end()) {
                res.status = 404;
                return;
            }
            ++it->second.hits;
            res.status = it->second.status;
            res.set_content(it->second.body, "text/html");
            if (!it->second.location.empty())
                res.set_header("Location", it->second.location);
            delayMs = it->second.delayMs;
        }
        if (delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    });
    m_port = m_server->bind_to_any_port("127.0.0.1");
    require(m_port > 0, "port");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

UpdatePageServer::~UpdatePageServer()
{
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
    Page &page = m_pages[path.toStdString()];
    page.body = body.toStdString();
    page.status = status;
    page.delayMs = delayMs;
}

void UpdatePageServer::setRedirect(const QString &path, const QString &location)
{
    std::lock_guard lock(m_mutex);
    Page &page = m_pages[path.toStdString()];
    page.status = 302;
    page.location = location.toStdString();
}

int UpdatePageServer::hits(const QString &path) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_pages.find(path.toStdString());
    return it == m_pages.end() ? 0 : it->second.hits;
}

QByteArray updatePage(const std::map<QString, QString> &items)
{
    QByteArray page = "<HTML>\r\n<HEAD>\r\n";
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
    downloads = m_root + QStringLiteral("/downloads/");
    // Writes to a temporary name first so that a half-written marker is never read.
    installer = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + marker.toUtf8() + ".tmp'\nmv '" + marker.toUtf8()
                + ".tmp' '" + marker.toUtf8() + "'\n";
    server.setPage(QStringLiteral("/setup.sh"), installer);
}

UpdateSite::~UpdateSite()
{
    QDir(m_root).removeRecursively();
}

std::map<QString, QString> UpdateSite::items(const QString &version) const
{
    const QByteArray digest = QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex();
    return {{QStringLiteral("mxProduct"), QStringLiteral("Pellucan")},
            {QStringLiteral("mxVersion"), version},
            {QStringLiteral("mxDownload"), server.url(QStringLiteral("/setup.sh"))},
            {QStringLiteral("mxClientSideName"), QStringLiteral("setup.sh")},
            {QStringLiteral("mxRunParameters"), QStringLiteral("--silent  $(touch pwned);x --dir=/opt/pellucan")},
            {QStringLiteral("mxSHA256"), QString::fromLatin1(digest)}};
}

void UpdateSite::publish(const std::map<QString, QString> &pageItems)
{
    server.setPage(infoPath, updatePage(pageItems));
}

QStringList UpdateSite::waitForMarker() const
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000) {
        QFile file(marker);
        if (file.open(QIODevice::ReadOnly))
            return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        QThread::msleep(20);
    }
    return {};
}
