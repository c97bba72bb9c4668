/*
 * Implements the test servers. SW21TestServer wraps a cpp-httplib server, either HTTPS with a test
 * certificate or plain HTTP. It records every POST under a mutex and answers with the current
 * script's Reply, optionally after a delay that destruction cuts short. It runs the listen loop on
 * its own thread. RawTcpServer is a bare loopback socket that accepts one connection, reads once,
 * sends fixed bytes if it has any, and closes. Setup failures throw std::runtime_error.
 */
#define CPPHTTPLIB_OPENSSL_SUPPORT
#include <httplib.h>

#include "sw21_test_server.h"
#include "test_certificate.h"

#include <QDir>
#include <QFile>
#include <QUuid>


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

} // namespace

// Matches names case-insensitively and returns the first match, or an empty string if there is
// none.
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
        const TestCertificate certificate;
        m_fingerprint = certificate.fingerprint();
        // A uniquely named temp folder holds the certificate file, and the destructor removes it.
        m_folder = QDir::tempPath() + QStringLiteral("/pellucan-sw21-test-") + QUuid::createUuid().toString(QUuid::Id128);
        QDir().mkpath(m_folder);
        m_caFile = m_folder + QStringLiteral("/ca.pem");
        QFile file(m_caFile);
        require(file.open(QIODevice::WriteOnly) && file.write(certificate.pem()) > 0, "ca file");
        file.close();
        m_server = std::make_unique<httplib::SSLServer>(certificate.cert(), certificate.key());
    } else {
        m_server = std::make_unique<httplib::Server>();
    }
    require(m_server->is_valid(), "server");
    // One request per connection, so each request the client makes arrives on a connection of its
    // own.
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
        // The script is copied under the lock and then called outside it. A slow script therefore
        // blocks neither setScript nor requests(), and replacing the script does not destroy one
        // that is running.
        Script script;
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(seen);
            script = m_script;
        }
        // Without a script the answer is a default Reply.
        const Reply reply = script ? script(seen) : Reply{};
        if (reply.delayMs > 0) {
            std::unique_lock lock(m_mutex);
            // The delay waits on the condition variable and ends early once m_stopping is set, so
            // destruction never waits out a long delay.
            m_wake.wait_for(lock, std::chrono::milliseconds(reply.delayMs), [this] { return m_stopping; });
        }
        res.status = reply.status;
        for (const auto &[key, value] : reply.headers)
            res.set_header(key, value);
        res.set_content(reply.body.toStdString(), "text/xml");
    });
    // A fixed port may still hold connections of an earlier test in
    // TIME-WAIT: reuse the address for them. Unlike SO_REUSEPORT (the
    // library's default), this never lets two live servers share the port;
    // one that another test holds is waited for.
    m_server->set_socket_options([](socket_t sock) {
        const int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    // Port 0 takes any free port. A fixed port is retried every 100 ms for up to 60 seconds, then
    // construction throws.
    if (port == 0) {
        m_port = m_server->bind_to_any_port("127.0.0.1");
    } else {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!m_server->bind_to_port("127.0.0.1", port)) {
            require(std::chrono::steady_clock::now() < deadline, "port taken");
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        m_port = port;
    }
    require(m_port > 0, "port");
    // Binding happens before the thread starts, so m_port is known as soon as the constructor
    // returns.
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // stop() does nothing before the loop runs: a server destroyed at once
    // would otherwise leave its thread listening and the join hanging.
    const auto ready = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!m_server->is_running() && std::chrono::steady_clock::now() < ready)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Sets the stop flag under the lock and wakes any delayed handler, then stops the server and joins
// the thread, so no handler can still be running when the folder is removed.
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

// Works on a snapshot copied by requests(), so it holds no lock while copying the bodies.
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
    // Port 0 lets the system choose a free port, which getsockname then reads back.
    addr.sin_port = 0;
    require(::bind(m_listen, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0, "bind");
    socklen_t len = sizeof addr;
    ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    require(::listen(m_listen, 4) == 0, "listen");
    m_thread = std::thread([this] {
        // Serves a single connection, then the thread ends.
        const int client = ::accept(m_listen, nullptr, nullptr);
        if (client < 0)
            return;
        char buffer[4096];
        // A one-second receive timeout keeps a client that sends nothing from holding the thread.
        timeval tv{1, 0};
        ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        (void)::recv(client, buffer, sizeof buffer, 0);
        // An empty reply closes the connection without sending anything. MSG_NOSIGNAL keeps a peer
        // that has already gone from raising SIGPIPE.
        if (!m_reply.isEmpty())
            (void)::send(client, m_reply.constData(), size_t(m_reply.size()), MSG_NOSIGNAL);
        ::close(client);
    });
}

// Shutting down and closing the listening socket makes an accept that is still waiting fail, so
// the join below can finish.
RawTcpServer::~RawTcpServer()
{
    ::shutdown(m_listen, SHUT_RDWR);
    ::close(m_listen);
    if (m_thread.joinable())
        m_thread.join();
}
