#pragma once

#include "tls_identity.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace sim {

// The data file `fileName` beside the running program, else in sourceDir.
std::filesystem::path besideProgram(const char *fileName, const char *sourceDir);

// An HTTPS server (TLS 1.2 at least) that presents `identity`, which must
// outlive it.
std::unique_ptr<httplib::SSLServer> tlsServer(const TlsIdentity &identity);

// The whole body of a request. Read here rather than by the library, which
// would cap form-typed bodies at 8 KB.
std::string readBody(const httplib::ContentReader &readContent);

// Binds to 127.0.0.1 on `port`, 0 for a free one; returns the port. Throws.
int bindLoopback(httplib::Server &server, int port);

// Prints where the simulator listens and, unless empty, its certificate's
// fingerprint; writes them to the state file when one is named.
void announce(const char *program, int port, const char *scheme, const std::string &fingerprint,
              const std::string &stateFile);

// A simulator's life until SIGINT or SIGTERM. Made before any thread starts:
// the stop signals are taken by one thread with sigwait and every other
// thread has them blocked; SIGPIPE is ignored.
class StopSignals {
public:
    StopSignals();
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

    // Waits `pause`, or less once the simulator is stopping (a slow answer).
    void pause(std::chrono::milliseconds pause);

    // Serves the bound server until a stop signal. With hardExitAfter, the
    // process ends that long after the stop when connections a client keeps
    // open still hold the server. Throws when the server fails.
    void serve(httplib::Server &server, std::optional<std::chrono::milliseconds> hardExitAfter = std::nullopt);

private:
    sigset_t m_signals;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopping = false;
    bool m_done = false;
};

} // namespace sim
