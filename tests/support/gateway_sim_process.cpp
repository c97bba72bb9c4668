/*
 * Wraps the gateway simulator child process. The constructor puts the vault option ahead of the
 * caller's arguments. pointProfileAt copies the simulator's address, certificate fingerprint and
 * demo merchant account into a profile's gateway settings. requests() rebuilds Request records
 * from the simulator's request log, one JSON object per line.
 */
#include "gateway_sim_process.h"

#include "payments/payscape.h"
#include "settings/profile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

namespace {

// Turns a JSON array of [name, value] arrays into pairs, in order. A value that is not an array
// gives an empty list, and a missing or non-string element becomes an empty string.
QList<QPair<QString, QString>> pairs(const QJsonValue &value)
{
    QList<QPair<QString, QString>> out;
    for (const QJsonValue &item : value.toArray())
        out.append({item.toArray().at(0).toString(), item.toArray().at(1).toString()});
    return out;
}

QStringList gatewayArguments(const QStringList &extraArguments, const QString &vaultPath)
{
    QStringList arguments;
    // "--vault <path>" comes first, and only when a path is given; the extra arguments follow it.
    if (!vaultPath.isEmpty())
        arguments << QStringLiteral("--vault") << vaultPath;
    return arguments << extraArguments;
}

} // namespace

QString GatewaySimProcess::Request::field(const QString &name) const
{
    // A linear scan, so when a name repeats, the first value wins.
    for (const auto &[key, value] : fields) {
        if (key == name)
            return value;
    }
    return {};
}

QString GatewaySimProcess::Request::header(const QString &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QStringList GatewaySimProcess::Request::fieldNames() const
{
    QStringList names;
    for (const auto &field : fields)
        names << field.first;
    return names;
}

GatewaySimProcess::GatewaySimProcess(const QStringList &extraArguments, const QString &vaultPath)
    : SimulatorProcess(binaryPath(), gatewayArguments(extraArguments, vaultPath))
{
}

QString GatewaySimProcess::host() const
{
    return QStringLiteral("127.0.0.1:") + QString::number(port());
}

void GatewaySimProcess::pointProfileAt(TPelProfile &profile) const
{
    TPelPayscape &ps = profile.Payscape();
    ps.SetGatewayHost(host());
    ps.SetGatewayTrustedCertSHA256(fingerprint());
    ps.SetUsername(QString::fromLatin1(DemoAccount::username));
    ps.SetPassword(QString::fromLatin1(DemoAccount::password));
}

QList<GatewaySimProcess::Request> GatewaySimProcess::requests() const
{
    QList<Request> result;
    for (const QByteArray &line : requestLog().split('\n')) {
        // Blank lines are skipped, including the empty piece after a final newline.
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonObject entry = QJsonDocument::fromJson(line, &error).object();
        // One malformed line aborts the whole read; it is not skipped.
        if (error.error != QJsonParseError::NoError)
            throw std::runtime_error("request log: a line that is not JSON");
        Request r;
        r.method = entry.value(QStringLiteral("method")).toString();
        r.path = entry.value(QStringLiteral("path")).toString();
        r.version = entry.value(QStringLiteral("version")).toString();
        r.headers = pairs(entry.value(QStringLiteral("headers")));
        r.form = entry.value(QStringLiteral("form")).toString().toUtf8();
        // True only when the entry holds a "fields" array; otherwise fields stays empty.
        r.decoded = entry.value(QStringLiteral("fields")).isArray();
        r.fields = pairs(entry.value(QStringLiteral("fields")));
        result.append(r);
    }
    return result;
}

QString GatewaySimProcess::binaryPath()
{
    return QStringLiteral(PELLUCAN_GATEWAY_SIM_PATH);
}

QString GatewaySimProcess::demoVaultPath()
{
    return QStringLiteral(PELLUCAN_SOURCE_DIR "/tools/gateway-sim/demo-vault.json");
}
