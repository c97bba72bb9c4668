// sw21-sim: a local stand-in for the SW21 XML agent API, for tests, benchmarks
// and demonstrations. See README.md next to this file.

#include "dataset.h"
#include "request_log.h"
#include "sim_options.h"
#include "sim_server.h"
#include "sw21_service.h"

#include <QUuid>

#include <iostream>
#include <memory>

using namespace sw21sim;

namespace {

// An empty version is written as "HTTP/?" in the request log.
std::string httpVersion(const std::string &version)
{
    return version.empty() ? std::string("HTTP/?") : version;
}

} // namespace

int main(int argc, char **argv)
{
    // Option errors print the usage and exit with 2; any error after that exits with 1.
    Options options;
    try {
        options = parseOptions(argc, argv);
    } catch (const std::exception &e) {
        std::cerr << "sw21-sim: " << e.what() << '\n' << usage();
        return 2;
    }

    sim::StopSignals stopSignals;
    try {
        // With no dataset option, the demo dataset located by besideProgram is used.
        const std::string datasetPath = options.dataset.empty()
            ? sim::besideProgram("demo-dataset.json", SW21_SIM_SOURCE_DIR).string()
            : options.dataset;
        Sw21Service service(Dataset::load(QString::fromStdString(datasetPath)), options.faults);
        std::unique_ptr<RequestLog> requestLog;
        if (!options.server.requestLog.empty())
            requestLog = std::make_unique<RequestLog>(options.server.requestLog);

        std::unique_ptr<httplib::Server> server;
        std::optional<sim::TlsIdentity> identity;
        // Plain HTTP needs no certificate. Otherwise the given PEM pair is loaded, or a
        // self-signed identity is made when no certificate file is set.
        if (options.http) {
            server = std::make_unique<httplib::Server>();
        } else {
            identity = options.server.certFile.empty()
                ? sim::TlsIdentity::generateSelfSigned()
                : sim::TlsIdentity::loadPem(options.server.certFile, options.server.keyFile);
            server = sim::tlsServer(*identity);
        }
        if (!server->is_valid())
            throw std::runtime_error("cannot set up the TLS server");

        const auto slow = std::chrono::milliseconds(options.server.slowMs);
        // One handler answers POSTs on every path. It captures service, requestLog, stopSignals
        // and slow by reference, and all of these stay alive until serve returns.
        server->Post(".*", [&](const httplib::Request &request, httplib::Response &response,
                               const httplib::ContentReader &readContent) {
            const std::string body = sim::readBody(readContent);
            if (requestLog)
                requestLog->append(request.method, request.path, httpVersion(request.version),
                                   {request.headers.begin(), request.headers.end()}, body);
            const ServiceAnswer answer = service.answer(QByteArray::fromStdString(body));
            // The slowMs delay comes after the answer is worked out and before the response is
            // filled in.
            stopSignals.pause(slow);
            // When the answer reports a connect, a fresh random cookie value is set on the
            // response.
            if (answer.connected) {
                response.set_header("Set-Cookie",
                                    "SW21SIM=" + QUuid::createUuid().toString(QUuid::Id128).toStdString()
                                        + "; Path=/; HttpOnly");
            }
            // The fault answers skip the XML body: a 500 with plain text, or a hang-up.
            if (answer.serverError) {
                response.status = 500;
                response.set_content("Internal Server Error", "text/plain");
                return;
            }
            if (answer.hangUp) {
                // Headers go out, then the connection closes before the body.
                response.set_content_provider(size_t(answer.body.size()) + 1, "text/xml; charset=utf-8",
                                              [](size_t, size_t, httplib::DataSink &) { return false; });
                return;
            }
            response.set_content(answer.body.toStdString(), "text/xml; charset=utf-8");
        });

        // The port actually bound is announced, with the certificate fingerprint for HTTPS and an
        // empty one for HTTP.
        const int port = sim::bindLoopback(*server, options.server.port);
        sim::announce("sw21-sim", port, options.http ? "http" : "https",
                      identity ? identity->fingerprint() : std::string(), options.server.stateFile);
        // serve blocks until the server stops, after which main returns 0.
        stopSignals.serve(*server);
    } catch (const std::exception &e) {
        std::cerr << "sw21-sim: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
