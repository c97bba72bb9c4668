// gateway-sim: a local stand-in for the Payscape payment gateway's customer
// vault, transaction and query API, for tests, benchmarks and
// demonstrations. See README.md next to this file.

#include "gateway_service.h"
#include "request_log.h"
#include "sim_options.h"
#include "sim_server.h"
#include "vault_data.h"

#include <iostream>
#include <memory>

using namespace gatewaysim;

namespace {

// The query string of a request target, as sent.
QByteArray queryOf(const httplib::Request &request)
{
    const auto mark = request.target.find('?');
    return mark == std::string::npos ? QByteArray() : QByteArray::fromStdString(request.target.substr(mark + 1));
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    try {
        options = parseOptions(argc, argv);
    } catch (const std::exception &e) {
        std::cerr << "gateway-sim: " << e.what() << '\n' << usage();
        return 2;
    }

    sim::StopSignals stopSignals;
    try {
        const std::string vaultPath = options.vault.empty()
            ? sim::besideProgram("demo-vault.json", GATEWAY_SIM_SOURCE_DIR).string()
            : options.vault;
        VaultData data = VaultData::load(QString::fromStdString(vaultPath));
        data.customerOutcomes.insert(options.customerOutcomes);
        data.amountOutcomes.insert(options.amountOutcomes);
        GatewayService service(std::move(data), options.faults);
        std::unique_ptr<RequestLog> requestLog;
        if (!options.server.requestLog.empty())
            requestLog = std::make_unique<RequestLog>(options.server.requestLog);

        using sim::TlsIdentity;
        const TlsIdentity announced = options.server.certFile.empty()
            ? TlsIdentity::generateSelfSigned()
            : TlsIdentity::loadPem(options.server.certFile, options.server.keyFile);
        // With --untrusted-cert the state file names a certificate that is not the one served.
        const TlsIdentity other = options.untrustedCert ? TlsIdentity::generateSelfSigned() : TlsIdentity();
        const TlsIdentity &served = options.untrustedCert ? other : announced;
        const auto server = sim::tlsServer(served);
        if (!server->is_valid())
            throw std::runtime_error("cannot set up the TLS server");
        // A processing run keeps one connection for all its invoices.
        server->set_keep_alive_max_count(1000000);
        server->set_keep_alive_timeout(60);
        // Headers and body go out in separate writes: without this the body
        // waits for the client's delayed acknowledgement.
        server->set_tcp_nodelay(true);

        const auto slow = std::chrono::milliseconds(options.server.slowMs);
        const auto respond = [&](const httplib::Request &request, httplib::Response &response, const QByteArray &form,
                                 bool transact) {
            if (requestLog)
                requestLog->append(request.method, request.path, request.version,
                                   {request.headers.begin(), request.headers.end()}, form);
            const ServiceAnswer answer = transact ? service.transact(form) : service.query(form);
            stopSignals.pause(slow);
            if (answer.serverError) {
                response.status = 500;
                response.set_content("Internal Server Error", "text/plain");
                return;
            }
            if (answer.hangUp) {
                // Headers go out, then the connection closes before the body.
                response.set_content_provider(size_t(answer.body.size()) + 1, answer.contentType.constData(),
                                              [](size_t, size_t, httplib::DataSink &) { return false; });
                return;
            }
            response.set_content(answer.body.toStdString(), answer.contentType.constData());
        };
        const auto withBody = [&](bool transact) {
            return [&respond, transact](const httplib::Request &request, httplib::Response &response,
                                        const httplib::ContentReader &readContent) {
                respond(request, response, QByteArray::fromStdString(sim::readBody(readContent)), transact);
            };
        };
        server->Get("/api/query.php", [&](const httplib::Request &request, httplib::Response &response) {
            respond(request, response, queryOf(request), false);
        });
        server->Post("/api/query.php", withBody(false));
        server->Post("/api/transact.php", withBody(true));

        const int port = sim::bindLoopback(*server, options.server.port);
        sim::announce("gateway-sim", port, "https", announced.fingerprint(), options.server.stateFile);
        // Connections a client keeps open would hold the server until their
        // keep-alive time runs out.
        stopSignals.serve(*server, std::chrono::seconds(1));
    } catch (const std::exception &e) {
        std::cerr << "gateway-sim: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
