/*
 * Starts a simulator binary as a child process with its state file and request log in a private
 * temporary folder, and blocks until the simulator writes the state file that reports its port,
 * scheme and certificate fingerprint. Only the constructor waits; afterwards the accessors return
 * the stored values, the accumulated standard output and the request log file as it stands. stop()
 * ends the child with terminate, then kill, and the destructor calls it too, so it must also
 * handle a process that has already ended.
 */
#include "simulator_process.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

namespace {

// The limit applies twice: first to the process starting, then to the state file appearing, so a
// failing start can take up to 40 s before it throws.
constexpr int kStartTimeoutMs = 20000;

} // namespace

SimulatorProcess::SimulatorProcess(const QString &binary, const QStringList &arguments)
{
    // Without the folder there is nowhere to put the state file or the request log.
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary folder for the simulator");
    // The simulator creating this file is the readiness signal polled below; the real port comes
    // back only through it, since "--port 0" is passed.
    const QString stateFile = m_dir.filePath(QStringLiteral("state.json"));
    QStringList all{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--state-file"), stateFile,
                    QStringLiteral("--request-log"), requestLogPath()};
    all << arguments;

    // Separate channels keep stderr apart, so the failure message below holds only the simulator's
    // error text and standardOutput() sees only stdout.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(binary, all);
    if (!m_process.waitForStarted(kStartTimeoutMs))
        throw std::runtime_error("cannot start " + binary.toStdString() + ": " + m_process.errorString().toStdString());

    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (!QFile::exists(stateFile)) {
        if (m_process.state() == QProcess::NotRunning || deadline.hasExpired()) {
            // Read stderr before stop() so the exception carries whatever the simulator printed
            // before it died.
            const QByteArray error = m_process.readAllStandardError();
            stop();
            throw std::runtime_error("the simulator did not start: " + error.toStdString());
        }
        // Waits for at most 20 ms, returning early if the child exits, so a crash is seen on the
        // next NotRunning check.
        m_process.waitForFinished(20);
    }
    QFile file(stateFile);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the simulator's state file");
    // Text that is not JSON gives an empty object, so port reads as 0 and the check below throws.
    const QJsonObject state = QJsonDocument::fromJson(file.readAll()).object();
    m_port = state.value(QStringLiteral("port")).toInt();
    m_scheme = state.value(QStringLiteral("scheme")).toString();
    m_fingerprint = state.value(QStringLiteral("fingerprint")).toString();
    // The fingerprint is not checked because it is empty over plain HTTP.
    if (m_port <= 0 || m_scheme.isEmpty())
        throw std::runtime_error("the simulator's state file is incomplete");
}

SimulatorProcess::~SimulatorProcess()
{
    stop();
}

int SimulatorProcess::stop()
{
    // A process that already ended reports how it ended, so the destructor's call after an
    // explicit stop() is harmless and repeated calls return the same value.
    if (m_process.state() == QProcess::NotRunning)
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    m_process.terminate();
    // Five seconds of grace after terminate, then five more after kill; a kill always reports -1.
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
        return -1;
    }
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

QString SimulatorProcess::url() const
{
    return m_scheme + QStringLiteral("://127.0.0.1:") + QString::number(m_port);
}

QString SimulatorProcess::requestLogPath() const
{
    return m_dir.filePath(QStringLiteral("requests.log"));
}

QByteArray SimulatorProcess::standardOutput()
{
    // readAllStandardOutput drains the channel, so output is accumulated here and each call
    // returns everything read so far.
    m_output += m_process.readAllStandardOutput();
    return m_output;
}

QByteArray SimulatorProcess::requestLog() const
{
    QFile file(requestLogPath());
    // Empty before the simulator has created the log, e.g. when no request has arrived yet.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
