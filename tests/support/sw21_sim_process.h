#pragma once

#include "simulator_process.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class TPelProfile;

// Runs the SW21 simulator (tools/sw21-sim) as a child process on a free
// loopback port for the lifetime of the object. Throws std::runtime_error
// when it does not come up.
class Sw21SimProcess : public SimulatorProcess
{
public:
    // The credentials of the demo dataset (tools/sw21-sim/README.md).
    struct DemoCredentials
    {
        static constexpr const char *agentName = "Pellucan";
        static constexpr const char *agentPassword = "sim-agent";
        static constexpr const char *masterId = "21001";
        static constexpr const char *companyNo = "1";
        static constexpr const char *userName = "demo";
        static constexpr const char *userPassword = "demo-pass";
    };

    // One request as the simulator logged it.
    struct Request
    {
        QByteArray method;
        QByteArray path;
        QByteArray version; // "HTTP/1.0", "HTTP/1.1"
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;

        QByteArray header(const QByteArray &name) const; // case-insensitive; empty when absent
    };

    // extraArguments go after the defaults ("--port 0", the state file and the
    // request log), so they may override them; datasetPath empty: the demo dataset.
    explicit Sw21SimProcess(const QStringList &extraArguments = {}, const QString &datasetPath = {});

    // Points the profile at this simulator: address, port, trusted
    // certificate and the demo credentials.
    void pointProfileAt(TPelProfile &profile) const;

    QList<Request> requests() const; // in the order received
    QList<QByteArray> requestBodies() const;

    static QString binaryPath();
    static QString demoDatasetPath();
};
