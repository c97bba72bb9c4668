#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

// A one-message SMTP server on 127.0.0.1 for tests: offers STARTTLS with a
// certificate made for it (or no TLS at all), accepts AUTH PLAIN and one
// message, and records what the client said.
class SmtpTestServer
{
public:
    struct Session
    {
        QStringList commands;      // every command line, AUTH payload masked
        QByteArray authPlain;      // the decoded AUTH PLAIN payload
        bool tlsBeforeMail = false;
        QByteArray data;           // the message as sent after DATA
        bool complete = false;     // the client said QUIT after the message
    };

    explicit SmtpTestServer(bool offerStartTls = true);
    ~SmtpTestServer();
    SmtpTestServer(const SmtpTestServer &) = delete;
    SmtpTestServer &operator=(const SmtpTestServer &) = delete;

    int port() const { return m_port; }
    // PEM file of the server's self-signed certificate, to trust.
    QString caFile() const { return m_caFile; }
    // Waits for the end of the first session (or its failure).
    Session session(int timeoutMs = 10000);

private:
    void run();

    bool m_offerStartTls;
    int m_listen = -1;
    int m_port = 0;
    QString m_caFile;
    QByteArray m_certPem;
    QByteArray m_keyPem;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    bool m_stop = false;
    Session m_session;
    std::thread m_thread;
};

// Builds a self-signed certificate for 127.0.0.1 and localhost; PEM texts.
void MakeTestCertificate(QByteArray &certPem, QByteArray &keyPem);
