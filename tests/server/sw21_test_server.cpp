#define CPPHTTPLIB_OPENSSL_SUPPORT
#include <httplib.h>

#include "sw21_test_server.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace {

void require(bool ok, const char *what)
{
    if (!ok)
        throw std::runtime_error(what);
}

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

// Self-signed, for 127.0.0.1, valid for a day.
void makeCredentials(Credentials *c)
{
    c->key = EVP_EC_gen("P-256");
    require(c->key != nullptr, "key");
    c->cert = X509_new();
    X509_set_version(c->cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c->cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(c->cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(c->cert), 86400);
    X509_set_pubkey(c->cert, c->key);
    X509_NAME *name = X509_get_subject_name(c->cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("127.0.0.1"), -1,
                               -1, 0);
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

QString fingerprintOf(X509 *cert)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    X509_digest(cert, EVP_sha256(), digest, &size);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(size)).toHex().toUpper());
}

} // namespace

std::string SW21TestServer::Request::header(const std::string &name) const
{
    for (const auto &[key, value] : headers) {
        if (strcasecmp(key.c_str(), name.c_str()) == 0)
            return value;
    }
    return {};
}

SW21TestServer::SW21TestServer(bool https, int port)
{
    if (https) {
        Credentials credentials;
        makeCredentials(&credentials);
        m_fingerprint = fingerprintOf(credentials.cert);
        m_folder = QDir::tempPath() + QStringLiteral("/pellucan-sw21-test-") + QUuid::createUuid().toString(QUuid::Id128);
        QDir().mkpath(m_folder);
        m_caFile = m_folder + QStringLiteral("/ca.pem");
        QFile file(m_caFile);
        require(file.open(QIODevice::WriteOnly) && file.write(certificatePem(credentials.cert)) > 0, "ca file");
        file.close();
        m_server = std::make_unique<httplib::SSLServer>(credentials.cert, credentials.key);
    } else {
        m_server = std::make_unique<httplib::Server>();
    }
    require(m_server->is_valid(), "server");
    m_server->set_keep_alive_max_count(1);
    m_server->set_tcp_nodelay(true);
    m_server->Post(R"(.*)", [this](const httplib::Request &req, httplib::Response &res) {
        Request seen;
        seen.method = req.method;
        seen.version = req.version;
        seen.path = req.path;
        for (const auto &[key, value] : req.headers)
            seen.headers.emplace(key, value);
        seen.body = QByteArray::fromStdString(req.body);
        Script script;
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(seen);
            script = m_script;
        }
        const Reply reply = script ? script(seen) : Reply{};
        if (reply.delayMs > 0) {
            std::unique_lock lock(m_mutex);
            m_wake.wait_for(lock, std::chrono::milliseconds(reply.delayMs), [this] { return m_stopping; });
        }
        res.status = reply.status;
        for (const auto &[key, value] : reply.headers)
            res.set_header(key, value);
        res.set_content(reply.body.toStdString(), "text/xml");
    });
    if (port == 0) {
        m_port = m_server->bind_to_any_port("127.0.0.1");
    } else {
        require(m_server->bind_to_port("127.0.0.1", port), "port taken");
        m_port = port;
    }
    require(m_port > 0, "port");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
}

SW21TestServer::~SW21TestServer()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
    if (!m_folder.isEmpty())
        QDir(m_folder).removeRecursively();
}

void SW21TestServer::setScript(Script script)
{
    std::lock_guard lock(m_mutex);
    m_script = std::move(script);
}

std::vector<SW21TestServer::Request> SW21TestServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::vector<QByteArray> SW21TestServer::bodies() const
{
    std::vector<QByteArray> out;
    for (const Request &r : requests())
        out.push_back(r.body);
    return out;
}

void SW21TestServer::clearRequests()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

RawTcpServer::RawTcpServer(QByteArray reply) : m_reply(std::move(reply))
{
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    require(m_listen >= 0, "socket");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    require(::bind(m_listen, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0, "bind");
    socklen_t len = sizeof addr;
    ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    require(::listen(m_listen, 4) == 0, "listen");
    m_thread = std::thread([this] {
        const int client = ::accept(m_listen, nullptr, nullptr);
        if (client < 0)
            return;
        char buffer[4096];
        timeval tv{1, 0};
        ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        (void)::recv(client, buffer, sizeof buffer, 0);
        if (!m_reply.isEmpty())
            (void)::send(client, m_reply.constData(), size_t(m_reply.size()), MSG_NOSIGNAL);
        ::close(client);
    });
}

RawTcpServer::~RawTcpServer()
{
    ::shutdown(m_listen, SHUT_RDWR);
    ::close(m_listen);
    if (m_thread.joinable())
        m_thread.join();
}
