/*
 * Specialises the simulator launcher for the sw21 simulator: it supplies the binary and an
 * optional dataset argument, and parses the raw request log into structured requests. requests()
 * rereads the whole log on every call, so it reflects everything logged up to that moment, and
 * requestBodies() is built on it. pointProfileAt copies this instance's port and fingerprint plus
 * the fixed demo credentials into a profile, so the simulator must exist before the profile is set
 * up.
 */
#include "sw21_sim_process.h"

#include "settings/profile.h"

#include <stdexcept>

QByteArray Sw21SimProcess::Request::header(const QByteArray &name) const
{
    // Linear search; with a repeated header the first one logged wins.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

namespace {

QStringList sw21Arguments(const QStringList &extraArguments, const QString &datasetPath)
{
    QStringList arguments;
    // The dataset goes before the extra arguments so an extra "--dataset" can override it; an
    // empty path adds nothing and leaves the simulator's default.
    if (!datasetPath.isEmpty())
        arguments << QStringLiteral("--dataset") << datasetPath;
    return arguments << extraArguments;
}

} // namespace

Sw21SimProcess::Sw21SimProcess(const QStringList &extraArguments, const QString &datasetPath)
    : SimulatorProcess(binaryPath(), sw21Arguments(extraArguments, datasetPath))
{
}

QList<Sw21SimProcess::Request> Sw21SimProcess::requests() const
{
    const QByteArray log = requestLog();
    QList<Request> result;
    qsizetype at = 0;
    // Each entry is a header line of six space-separated fields, "===", an ignored field, method,
    // path, version and body length; then "Name: value" lines up to an empty line; then exactly
    // that many body bytes and one ending byte. E.g. "=== x POST / HTTP/1.0 5" gives method POST,
    // path "/", version HTTP/1.0 and a 5-byte body.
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
        // The +1 is the byte after the body; an entry that is still being written throws here
        // rather than being returned half-read.
        if (at + length + 1 > log.size())
            throw std::runtime_error("request log: body cut short");
        request.body = log.mid(at, length);
        // Skips the body and its ending byte, so the next loop starts at the next "===" line.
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
    // Port and fingerprint come from this run; since each start can generate a new certificate, a
    // profile pointed at one simulator does not fit another.
    profile.SetServerIP(QStringLiteral("127.0.0.1"));
    profile.SetServerPort(port());
    profile.SetTrustedCertSHA256(fingerprint());
    profile.SetAPIAgentPassword(QString::fromLatin1(C::agentPassword));
    profile.SetAPIMasterID(QString::fromLatin1(C::masterId));
    profile.SetAPICompanyID(QString::fromLatin1(C::companyNo));
    profile.SetAPIUserName(QString::fromLatin1(C::userName));
    profile.SetAPIPassword(QString::fromLatin1(C::userPassword));
}
