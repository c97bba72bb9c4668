#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class SSLServer;
}
struct evp_pkey_st;

// A throwaway Ed25519 release key made for one test.
class TestReleaseKey
{
public:
    TestReleaseKey();
    ~TestReleaseKey();
    TestReleaseKey(const TestReleaseKey &) = delete;
    TestReleaseKey &operator=(const TestReleaseKey &) = delete;

    // base64 of the public key, as pellucan.conf carries it.
    QString publicKey() const;
    // The private key as a PEM file's text, as the signing script takes it.
    QByteArray privatePem() const;
    QByteArray sign(const QByteArray &data) const;

private:
    evp_pkey_st *m_key = nullptr;
};

// A local HTTPS server for the update tests, with a certificate for
// 127.0.0.1 made at start; clients trust it through caFile().
class UpdatePageServer
{
public:
    UpdatePageServer();
    ~UpdatePageServer();
    UpdatePageServer(const UpdatePageServer &) = delete;
    UpdatePageServer &operator=(const UpdatePageServer &) = delete;

    QString url(const QString &path) const;
    const QString &caFile() const { return m_caFile; }

    // Serves body at path; delayMs holds the answer back.
    void setPage(const QString &path, const QByteArray &body, int status = 200, int delayMs = 0);
    // Answers path with an HTTP redirect to location.
    void setRedirect(const QString &path, const QString &location);
    int hits(const QString &path) const;
    int port() const { return m_port; }

private:
    struct Page
    {
        std::string body;
        int status = 200;
        int delayMs = 0;
        int hits = 0;
        std::string location;
    };

    std::unique_ptr<httplib::SSLServer> m_server;
    std::thread m_thread;
    int m_port = 0;
    QString m_caFile;
    QString m_folder;
    mutable std::mutex m_mutex;
    std::map<std::string, Page> m_pages;
};

// A page of META items, one per line, in the published form.
QByteArray updatePage(const std::map<QString, QString> &items);

// The published side of an update: the page server, an "installer" script
// that writes its arguments into a marker file, the release key that signs
// it, and a download folder.
class UpdateSite
{
public:
    UpdateSite();
    ~UpdateSite();
    UpdateSite(const UpdateSite &) = delete;
    UpdateSite &operator=(const UpdateSite &) = delete;

    UpdatePageServer server;
    TestReleaseKey releaseKey;
    QString infoPath = QStringLiteral("/pellucan4/updates/current.html");
    QByteArray installer;  // served at /setup.sh
    QString marker;        // written by the installer when it runs
    QString downloads;     // where the client saves the installer
    // The page's run parameters as the installer must receive them: split
    // into words, never seen by a shell.
    const QStringList runArguments = {QStringLiteral("--silent"), QStringLiteral("$(touch"),
                                      QStringLiteral("pwned);x"), QStringLiteral("--dir=/opt/pellucan")};

    QString infoUrl() const { return server.url(infoPath); }
    // A complete page offering the installer with the given version.
    std::map<QString, QString> items(const QString &version) const;
    void publish(const std::map<QString, QString> &pageItems);
    // The marker's lines once the installer has run, or an empty list after 10 s.
    QStringList waitForMarker() const;

private:
    QString m_root;
};
