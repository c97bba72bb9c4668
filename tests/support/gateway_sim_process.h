#pragma once

#include "simulator_process.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class TPelProfile;

// Runs the payment gateway simulator (tools/gateway-sim) as a child process
// on a free loopback port for the lifetime of the object. Throws
// std::runtime_error when it does not come up.
class GatewaySimProcess : public SimulatorProcess
{
public:
    // The merchant account of the demo vault (tools/gateway-sim/README.md).
    struct DemoAccount
    {
        static constexpr const char *username = "pellucan-demo";
        static constexpr const char *password = "gw-demo-pass";
    };

    // One request as the simulator logged it, its form fields decoded.
    struct Request
    {
        QString method;
        QString path;
        QString version;
        QList<QPair<QString, QString>> headers;
        QByteArray form; // the query string of a GET, the body of a POST
        bool decoded = false; // false: the form held a malformed escape
        QList<QPair<QString, QString>> fields;

        QString field(const QString &name) const;  // the first of that name; empty when absent
        QString header(const QString &name) const; // case-insensitive; empty when absent
        QStringList fieldNames() const;
    };

    // extraArguments go after the defaults ("--port 0", the state file and
    // the request log); vaultPath empty: the demo vault.
    explicit GatewaySimProcess(const QStringList &extraArguments = {}, const QString &vaultPath = {});

    // "127.0.0.1:<port>", the profile's gateway host.
    QString host() const;
    // Points the profile's gateway settings at this simulator: host,
    // trusted certificate and the demo merchant account.
    void pointProfileAt(TPelProfile &profile) const;

    QList<Request> requests() const; // in the order received

    static QString binaryPath();
    static QString demoVaultPath();
};
