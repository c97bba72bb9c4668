#pragma once

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

// A loopback HTTP or HTTPS server for the SW21 client tests: records every
// request it receives and answers it through a script. The HTTPS form has
// a self-signed certificate for 127.0.0.1.
class SW21TestServer
{
public:
    struct Request
    {
        std::string method;
        std::string version; // "HTTP/1.0"
        std::string path;
        std::multimap<std::string, std::string> headers;
        QByteArray body;
        std::string header(const std::string &name) const;
    };
    struct Reply
    {
        int status = 200;
        QByteArray body;
        std::multimap<std::string, std::string> headers;
        int delayMs = 0;
    };
    using Script = std::function<Reply(const Request &)>;

    // port 0: any free port. Throws when the port cannot be had.
    explicit SW21TestServer(bool https, int port = 0);
    ~SW21TestServer();
    SW21TestServer(const SW21TestServer &) = delete;
    SW21TestServer &operator=(const SW21TestServer &) = delete;

    int port() const { return m_port; }
    // SHA-256 of the certificate, upper-case hex; empty for HTTP.
    const QString &fingerprint() const { return m_fingerprint; }
    // The certificate as a PEM file, to trust it as a CA.
    const QString &caFile() const { return m_caFile; }

    void setScript(Script script);
    std::vector<Request> requests() const;
    std::vector<QByteArray> bodies() const;
    void clearRequests();

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    QString m_fingerprint;
    QString m_caFile;
    QString m_folder;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    Script m_script;
    std::vector<Request> m_requests;
};

// A bare TCP listener for answers no HTTP server gives: it reads the
// request and then sends `reply` (possibly nothing) and closes.
class RawTcpServer
{
public:
    explicit RawTcpServer(QByteArray reply);
    ~RawTcpServer();
    RawTcpServer(const RawTcpServer &) = delete;
    RawTcpServer &operator=(const RawTcpServer &) = delete;
    int port() const { return m_port; }

private:
    int m_listen = -1;
    int m_port = 0;
    QByteArray m_reply;
    std::thread m_thread;
};
