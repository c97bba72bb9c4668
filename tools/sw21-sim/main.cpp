// sw21-sim: a local stand-in for the SW21 XML agent API, for tests, benchmarks
// and demonstrations. See README.md next to this file.

#include "dataset.h"
#include "request_log.h"
#include "sim_options.h"
#include "sw21_service.h"
#include "tls_identity.h"

#include <httplib.h>

#include <QUuid>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <thread>

using namespace sw21sim;

namespace {

std::filesystem::path defaultDataset()
{
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const auto beside = exe.parent_path() / "demo-dataset.json";
        if (std::filesystem::exists(beside))
            return beside;
    }
    return std::filesystem::path(SW21_SIM_SOURCE_DIR) / "demo-dataset.json";
}

void writeStateFile(const std::string &path, int port, const char *scheme, const std::string &fingerprint)
{
    // Written whole under another name and renamed, so a reader never sees half of it.
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << "{\"port\": " << port << ", \"scheme\": \"" << scheme << "\", \"fingerprint\": \""
            << fingerprint << "\"}\n";
        out.flush();
        if (!out)
            throw std::runtime_error("cannot write the state file " + temporary);
    }
    std::filesystem::rename(temporary, path);
}

std::string httpVersion(const std::string &version)
{
    return version.empty() ? std::string("HTTP/?") : version;
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    try {
        options = parseOptions(argc, argv);
    } catch (const std::exception &e) {
        std::cerr << "sw21-sim: " << e.what() << '\n' << usage();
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
        const std::string datasetPath = options.dataset.empty() ? defaultDataset().string() : options.dataset;
        Sw21Service service(Dataset::load(QString::fromStdString(datasetPath)), options.faults);
        std::unique_ptr<RequestLog> requestLog;
        if (!options.requestLog.empty())
            requestLog = std::make_unique<RequestLog>(options.requestLog);

        std::unique_ptr<httplib::Server> server;
        std::string fingerprint;
        if (options.http) {
            server = std::make_unique<httplib::Server>();
        } else {
            const TlsIdentity identity = options.certFile.empty()
                ? TlsIdentity::generateSelfSigned()
                : TlsIdentity::loadPem(options.certFile, options.keyFile);
            fingerprint = identity.fingerprint();
            server = std::make_unique<httplib::SSLServer>([&identity](SSL_CTX &ctx) {
                return SSL_CTX_set_min_proto_version(&ctx, TLS1_2_VERSION) == 1
                    && SSL_CTX_use_certificate(&ctx, identity.certificate()) == 1
                    && SSL_CTX_use_PrivateKey(&ctx, identity.privateKey()) == 1;
            });
        }
        if (!server->is_valid())
            throw std::runtime_error("cannot set up the TLS server");

        // A slow answer waits here; stopping wakes it.
        std::mutex stopMutex;
        std::condition_variable stopSignal;
        bool stopping = false;
        const auto slow = std::chrono::milliseconds(options.slowMs);
        // The body is read here rather than by the library, which would cap form-typed bodies at 8 KB.
        server->Post(".*", [&](const httplib::Request &request, httplib::Response &response,
                               const httplib::ContentReader &readContent) {
            std::string body;
            readContent([&body](const char *data, size_t length) {
                body.append(data, length);
                return true;
            });
            if (requestLog)
                requestLog->append(request.method, request.path, httpVersion(request.version),
                                   {request.headers.begin(), request.headers.end()}, body);
            const ServiceAnswer answer = service.answer(QByteArray::fromStdString(body));
            if (slow.count() > 0) {
                std::unique_lock lock(stopMutex);
                stopSignal.wait_for(lock, slow, [&] { return stopping; });
            }
            if (answer.connected) {
                response.set_header("Set-Cookie",
                                    "SW21SIM=" + QUuid::createUuid().toString(QUuid::Id128).toStdString()
                                        + "; Path=/; HttpOnly");
            }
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

        int port = options.port;
        if (port == 0) {
            port = server->bind_to_any_port("127.0.0.1");
            if (port < 0)
                throw std::runtime_error("cannot listen on a free port");
        } else if (!server->bind_to_port("127.0.0.1", port)) {
            throw std::runtime_error("cannot listen on port " + std::to_string(port));
        }

        const char *scheme = options.http ? "http" : "https";
        std::cout << "sw21-sim listening on " << scheme << "://127.0.0.1:" << port << '\n';
        if (!options.http)
            std::cout << "certificate SHA-256 fingerprint: " << fingerprint << '\n';
        std::cout.flush();
        if (!options.stateFile.empty())
            writeStateFile(options.stateFile, port, scheme, fingerprint);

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
                    return;
                }
            }
        });
        const bool listened = server->listen_after_bind();
        done = true;
        signalWaiter.join();
        if (!listened)
            throw std::runtime_error("the server stopped with an error");
    } catch (const std::exception &e) {
        std::cerr << "sw21-sim: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
