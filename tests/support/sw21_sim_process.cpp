#include "sw21_sim_process.h"

#include "settings/profile.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <stdexcept>

namespace {

constexpr int kStartTimeoutMs = 20000;

} // namespace

QByteArray Sw21SimProcess::Request::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

Sw21SimProcess::Sw21SimProcess(const QStringList &extraArguments, const QString &datasetPath)
{
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary folder for the simulator");
    const QString stateFile = m_dir.filePath(QStringLiteral("state.json"));
    QStringList arguments{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--state-file"), stateFile,
                          QStringLiteral("--request-log"), requestLogPath()};
    if (!datasetPath.isEmpty())
        arguments << QStringLiteral("--dataset") << datasetPath;
    arguments << extraArguments;

    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(binaryPath(), arguments);
    if (!m_process.waitForStarted(kStartTimeoutMs))
        throw std::runtime_error("cannot start " + binaryPath().toStdString() + ": "
                                 + m_process.errorString().toStdString());

    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (!QFile::exists(stateFile)) {
        if (m_process.state() == QProcess::NotRunning || deadline.hasExpired()) {
            const QByteArray error = m_process.readAllStandardError();
            stop();
            throw std::runtime_error("the simulator did not start: " + error.toStdString());
        }
        m_process.waitForFinished(20);
    }
    QFile file(stateFile);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the simulator's state file");
    const QJsonObject state = QJsonDocument::fromJson(file.readAll()).object();
    m_port = state.value(QStringLiteral("port")).toInt();
    m_scheme = state.value(QStringLiteral("scheme")).toString();
    m_fingerprint = state.value(QStringLiteral("fingerprint")).toString();
    if (m_port <= 0 || m_scheme.isEmpty())
        throw std::runtime_error("the simulator's state file is incomplete");
}

Sw21SimProcess::~Sw21SimProcess()
{
    stop();
}

int Sw21SimProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
        return -1;
    }
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

QString Sw21SimProcess::url() const
{
    return m_scheme + QStringLiteral("://127.0.0.1:") + QString::number(m_port);
}

QString Sw21SimProcess::requestLogPath() const
{
    return m_dir.filePath(QStringLiteral("requests.log"));
}

QByteArray Sw21SimProcess::standardOutput()
{
    m_output += m_process.readAllStandardOutput();
    return m_output;
}

QList<Sw21SimProcess::Request> Sw21SimProcess::requests() const
{
    QFile file(requestLogPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray log = file.readAll();
    QList<Request> result;
    qsizetype at = 0;
    while (at < log.size()) {
        const qsizetype lineEnd = log.indexOf('\n', at);
        if (lineEnd < 0)
            throw std::runtime_error("request log: entry header without a line end");
        const QList<QByteArray> head = log.mid(at, lineEnd - at).split(' ');
        if (head.size() != 6 || head.at(0) != "===")
            throw std::runtime_error("request log: bad entry header");
        Request request{head.at(2), head.at(3), head.at(4), {}, {}};
        bool ok = false;
        const qsizetype length = head.at(5).toLongLong(&ok);
        if (!ok)
            throw std::runtime_error("request log: bad body length");
        at = lineEnd + 1;
        for (;;) {
            const qsizetype end = log.indexOf('\n', at);
            if (end < 0)
                throw std::runtime_error("request log: headers without an end");
            const QByteArray line = log.mid(at, end - at);
            at = end + 1;
            if (line.isEmpty())
                break;
            const qsizetype colon = line.indexOf(": ");
            request.headers.append({line.left(colon), line.mid(colon + 2)});
        }
        if (at + length + 1 > log.size())
            throw std::runtime_error("request log: body cut short");
        request.body = log.mid(at, length);
        at += length + 1;
        result.append(request);
    }
    return result;
}

QList<QByteArray> Sw21SimProcess::requestBodies() const
{
    QList<QByteArray> bodies;
    for (const Request &request : requests())
        bodies.append(request.body);
    return bodies;
}

QString Sw21SimProcess::binaryPath()
{
    return QStringLiteral(PELLUCAN_SW21_SIM_PATH);
}

QString Sw21SimProcess::demoDatasetPath()
{
    return QStringLiteral(PELLUCAN_SOURCE_DIR "/tools/sw21-sim/demo-dataset.json");
}

void Sw21SimProcess::pointProfileAt(TPelProfile &profile) const
{
    using C = DemoCredentials;
    profile.SetServerIP(QStringLiteral("127.0.0.1"));
    profile.SetServerPort(m_port);
    profile.SetTrustedCertSHA256(m_fingerprint);
    profile.SetAPIAgentPassword(QString::fromLatin1(C::agentPassword));
    profile.SetAPIMasterID(QString::fromLatin1(C::masterId));
    profile.SetAPICompanyID(QString::fromLatin1(C::companyNo));
    profile.SetAPIUserName(QString::fromLatin1(C::userName));
    profile.SetAPIPassword(QString::fromLatin1(C::userPassword));
}
