#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A bundled simulator (tools/sw21-sim, tools/gateway-sim) run as a child
// process on a free loopback port for the lifetime of the object, with its
// state file and request log in a temporary folder. Throws
// std::runtime_error when it does not come up.
class SimulatorProcess
{
public:
    // `arguments` go after "--port 0", the state file and the request log,
    // so they may override them.
    SimulatorProcess(const QString &binary, const QStringList &arguments);
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess &) = delete;
    SimulatorProcess &operator=(const SimulatorProcess &) = delete;

    int port() const { return m_port; }
    QString scheme() const { return m_scheme; }
    QString fingerprint() const { return m_fingerprint; } // empty over plain HTTP
    QString url() const; // "https://127.0.0.1:<port>"
    QString requestLogPath() const;
    QByteArray standardOutput();
    QByteArray requestLog() const; // the whole log as written so far

    // Stops the child (SIGTERM); returns its exit code, -1 when it had to be killed.
    int stop();

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QByteArray m_output;
    int m_port = 0;
    QString m_scheme;
    QString m_fingerprint;
};
