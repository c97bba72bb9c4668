/*
 * Provides the shared plumbing for the simulators: locating data files, building an HTTPS server
 * from a TlsIdentity, binding to loopback, announcing the port, and running until a stop signal.
 * StopSignals has to be constructed before any thread starts, since its blocked signal mask is
 * inherited by threads created later. serve then runs the server on the calling thread while a
 * helper thread waits for SIGINT or SIGTERM, stops the server, and wakes any pause() in progress.
 */
#include "sim_server.h"

#include <pthread.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <thread>

namespace sim {

namespace {

void writeStateFile(const std::string &path, int port, const char *scheme, const std::string &fingerprint)
{
    // Written whole under another name and renamed, so a reader never sees half of it.
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        // The JSON is written by hand; the fingerprint is hex or empty, so nothing in it needs
        // escaping.
        out << "{\"port\": " << port << ", \"scheme\": \"" << scheme << "\", \"fingerprint\": \""
            << fingerprint << "\"}\n";
        out.flush();
        if (!out)
            throw std::runtime_error("cannot write the state file " + temporary);
    }
    // std::filesystem::rename replaces an existing state file and throws std::filesystem::error if
    // it cannot.
    std::filesystem::rename(temporary, path);
}

} // namespace

std::filesystem::path besideProgram(const char *fileName, const char *sourceDir)
{
    std::error_code error;
    // /proc/self/exe is Linux's link to the running binary; if it cannot be read, or the file is
    // not beside it, sourceDir is used.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const auto beside = exe.parent_path() / fileName;
        if (std::filesystem::exists(beside))
            return beside;
    }
    return std::filesystem::path(sourceDir) / fileName;
}

std::unique_ptr<httplib::SSLServer> tlsServer(const TlsIdentity &identity)
{
    return std::make_unique<httplib::SSLServer>([&identity](SSL_CTX &ctx) {
        // Returns true only when all three steps succeed; the first failure skips the rest.
        return SSL_CTX_set_min_proto_version(&ctx, TLS1_2_VERSION) == 1
            && SSL_CTX_use_certificate(&ctx, identity.certificate()) == 1
            && SSL_CTX_use_PrivateKey(&ctx, identity.privateKey()) == 1;
    });
}

std::string readBody(const httplib::ContentReader &readContent)
{
    std::string body;
    readContent([&body](const char *data, size_t length) {
        body.append(data, length);
        // Returning true asks for the rest of the body.
        return true;
    });
    return body;
}

int bindLoopback(httplib::Server &server, int port)
{
    if (port == 0) {
        // bind_to_any_port returns the port the system chose, or a negative value on failure.
        port = server.bind_to_any_port("127.0.0.1");
        if (port < 0)
            throw std::runtime_error("cannot listen on a free port");
    } else if (!server.bind_to_port("127.0.0.1", port)) {
        throw std::runtime_error("cannot listen on port " + std::to_string(port));
    }
    return port;
}

void announce(const char *program, int port, const char *scheme, const std::string &fingerprint,
              const std::string &stateFile)
{
    std::cout << program << " listening on " << scheme << "://127.0.0.1:" << port << '\n';
    if (!fingerprint.empty())
        std::cout << "certificate SHA-256 fingerprint: " << fingerprint << '\n';
    // Flushed so a parent process reading a pipe sees the address at once.
    std::cout.flush();
    // The state file is written after the printout, so its appearance means the announcement has
    // been made.
    if (!stateFile.empty())
        writeStateFile(stateFile, port, scheme, fingerprint);
}

StopSignals::StopSignals()
{
    sigemptyset(&m_signals);
    sigaddset(&m_signals, SIGINT);
    sigaddset(&m_signals, SIGTERM);
    // Blocking here in the constructing thread is what lets every later thread inherit the mask,
    // so that only sigtimedwait in serve receives these signals.
    pthread_sigmask(SIG_BLOCK, &m_signals, nullptr);
    // With SIGPIPE ignored, writing to a connection the client has closed returns an error instead
    // of killing the process.
    std::signal(SIGPIPE, SIG_IGN);
}

void StopSignals::pause(std::chrono::milliseconds pause)
{
    if (pause.count() <= 0)
        return;
    std::unique_lock lock(m_mutex);
    // The predicate ends the wait early once a stop has begun, so slow answers do not delay
    // shutdown.
    m_changed.wait_for(lock, pause, [this] { return m_stopping; });
}

void StopSignals::serve(httplib::Server &server, std::optional<std::chrono::milliseconds> hardExitAfter)
{
    std::thread signalWaiter([&] {
        // Waits in 200 ms slices so the thread also notices m_done when the server stops on its
        // own.
        const timespec tick{0, 200'000'000};
        while (true) {
            {
                std::lock_guard lock(m_mutex);
                if (m_done)
                    return;
            }
            // sigtimedwait returns the signal number, or -1 when the slice ends without one.
            if (sigtimedwait(&m_signals, nullptr, &tick) > 0) {
                {
                    std::lock_guard lock(m_mutex);
                    m_stopping = true;
                }
                // Wakes pause() callers so they return before server.stop() waits on their
                // connections.
                m_changed.notify_all();
                server.stop();
                if (hardExitAfter) {
                    // Nothing is lost by not waiting for kept-alive connections
                    // to time out: request logs are flushed entry by entry.
                    std::unique_lock lock(m_mutex);
                    // If listen has not returned in time, _Exit ends the process at once without
                    // running destructors or atexit handlers.
                    if (!m_changed.wait_for(lock, *hardExitAfter, [this] { return m_done; }))
                        std::_Exit(0);
                }
                return;
            }
        }
    });
    // Blocks until the server stops, whether because of a signal or on its own.
    const bool listened = server.listen_after_bind();
    {
        std::lock_guard lock(m_mutex);
        m_done = true;
    }
    m_changed.notify_all();
    // The helper is joined before throwing, so the std::thread is never destroyed while still
    // joinable.
    signalWaiter.join();
    if (!listened)
        throw std::runtime_error("the server stopped with an error");
}

} // namespace sim
