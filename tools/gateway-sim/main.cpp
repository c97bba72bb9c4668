// gateway-sim: a local stand-in for the Payscape payment gateway's customer
// vault, transaction and query API, for tests, benchmarks and
// demonstrations. See README.md next to this file.

#include "gateway_service.h"
#include "request_log.h"
#include "sim_options.h"
#include "tls_identity.h"
#include "vault_data.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <thread>

using namespace gatewaysim;

namespace {

std::filesystem::path defaultVault()
{
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const auto beside = exe.parent_path() / "demo-vault.json";
        if (std::filesystem::exists(beside))
            return beside;
    }
    return std::filesystem::path(GATEWAY_SIM_SOURCE_DIR) / "demo-vault.json";
}

void writeStateFile(const std::string &path, int port, const std::string &fingerprint)
{
    // Written whole under another name and renamed, so a reader never sees half of it.
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << "{\"port\": " << port << ", \"scheme\": \"https\", \"fingerprint\": \"" << fingerprint << "\"}\n";
        out.flush();
        if (!out)
            throw std::runtime_error("cannot write the state file " + temporary);
    }
    std::filesystem::rename(temporary, path);
}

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

    // Signals are taken by one thread with sigwait; every other thread has them blocked.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    try {
        const std::string vaultPath = options.vault.empty() ? defaultVault().string() : options.vault;
        VaultData data = VaultData::load(QString::fromStdString(vaultPath));
        data.customerOutcomes.insert(options.customerOutcomes);
        data.amountOutcomes.insert(options.amountOutcomes);
        GatewayService service(std::move(data), options.faults);
        std::unique_ptr<RequestLog> requestLog;
        if (!options.requestLog.empty())
            requestLog = std::make_unique<RequestLog>(options.requestLog);

        using sw21sim::TlsIdentity;
        const TlsIdentity announced = options.certFile.empty() ? TlsIdentity::generateSelfSigned()
                                                               : TlsIdentity::loadPem(options.certFile, options.keyFile);
        // With --untrusted-cert the state file names a certificate that is not the one served.
        const TlsIdentity other = options.untrustedCert ? TlsIdentity::generateSelfSigned() : TlsIdentity();
        const TlsIdentity &served = options.untrustedCert ? other : announced;
        auto server = std::make_unique<httplib::SSLServer>([&served](SSL_CTX &ctx) {
            return SSL_CTX_set_min_proto_version(&ctx, TLS1_2_VERSION) == 1
                && SSL_CTX_use_certificate(&ctx, served.certificate()) == 1
                && SSL_CTX_use_PrivateKey(&ctx, served.privateKey()) == 1;
        });
        if (!server->is_valid())
            throw std::runtime_error("cannot set up the TLS server");
        // A processing run keeps one connection for all its invoices.
        server->set_keep_alive_max_count(1000000);
        server->set_keep_alive_timeout(60);
        // Headers and body go out in separate writes: without this the body
        // waits for the client's delayed acknowledgement.
        server->set_tcp_nodelay(true);

        // A slow answer waits here; stopping wakes it.
        std::mutex stopMutex;
        std::condition_variable stopSignal;
        bool stopping = false;
        const auto slow = std::chrono::milliseconds(options.slowMs);

        const auto respond = [&](const httplib::Request &request, httplib::Response &response, const QByteArray &form,
                                 bool transact) {
            if (requestLog)
                requestLog->append(request.method, request.path, request.version,
                                   {request.headers.begin(), request.headers.end()}, form);
            const ServiceAnswer answer = transact ? service.transact(form) : service.query(form);
            if (slow.count() > 0) {
                std::unique_lock lock(stopMutex);
                stopSignal.wait_for(lock, slow, [&] { return stopping; });
            }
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
        // Bodies are read here rather than by the library, which would cap form-typed bodies at 8 KB.
        const auto withBody = [&](bool transact) {
            return [&respond, transact](const httplib::Request &request, httplib::Response &response,
                                        const httplib::ContentReader &readContent) {
                std::string body;
                readContent([&body](const char *bytes, size_t length) {
                    body.append(bytes, length);
                    return true;
                });
                respond(request, response, QByteArray::fromStdString(body), transact);
            };
        };
        server->Get("/api/query.php", [&](const httplib::Request &request, httplib::Response &response) {
            respond(request, response, queryOf(request), false);
        });
        server->Post("/api/query.php", withBody(false));
        server->Post("/api/transact.php", withBody(true));

        int port = options.port;
        if (port == 0) {
            port = server->bind_to_any_port("127.0.0.1");
            if (port < 0)
                throw std::runtime_error("cannot listen on a free port");
        } else if (!server->bind_to_port("127.0.0.1", port)) {
            throw std::runtime_error("cannot listen on port " + std::to_string(port));
        }

        std::cout << "gateway-sim listening on https://127.0.0.1:" << port << '\n'
                  << "certificate SHA-256 fingerprint: " << announced.fingerprint() << '\n';
        std::cout.flush();
        if (!options.stateFile.empty())
            writeStateFile(options.stateFile, port, announced.fingerprint());

        std::atomic<bool> done{false};
        std::thread signalWaiter([&] {
            const timespec tick{0, 200'000'000};
            while (!done) {
                if (sigtimedwait(&stopSignals, nullptr, &tick) > 0) {
                    {
                        std::lock_guard lock(stopMutex);
                        stopping = true;
                    }
                    stopSignal.notify_all();
                    server->stop();
                    // Connections a client keeps open hold the server until
                    // their keep-alive time runs out; nothing is lost by not
                    // waiting for that (the request log is flushed per entry).
                    std::unique_lock lock(stopMutex);
                    if (!stopSignal.wait_for(lock, std::chrono::seconds(1), [&] { return done.load(); }))
                        std::_Exit(0);
                    return;
                }
            }
        });
        const bool listened = server->listen_after_bind();
        {
            std::lock_guard lock(stopMutex);
            done = true;
        }
        stopSignal.notify_all();
        signalWaiter.join();
        if (!listened)
            throw std::runtime_error("the server stopped with an error");
    } catch (const std::exception &e) {
        std::cerr << "gateway-sim: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
