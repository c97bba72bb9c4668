#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace sim {

// The options every simulator takes.
struct ServerOptions {
    explicit ServerOptions(int defaultPort) : port(defaultPort) {}

    int port; // 0: a free port
    std::string certFile;
    std::string keyFile;
    std::string stateFile;
    std::string requestLog;
    int slowMs = 0;
};

// The whole number `text` given to `option`; throws std::invalid_argument
// with a message for the user unless it is one from min to max.
int wholeNumber(std::string_view option, std::string_view text, int min, int max);

// Walks a command line option by option. Every error is a
// std::invalid_argument with a message for the user.
class CommandLine {
public:
    CommandLine(int argc, char **argv) : m_argc(argc), m_argv(argv) {}

    // Moves to the next option; false after the last.
    bool next() { return ++m_index < m_argc; }
    std::string_view option() const { return m_argv[m_index]; }

    // The argument after the option.
    std::string_view value();
    int number(int min, int max);
    QString text(); // the value as UTF-8

    // Takes the option into `options` when it is one of theirs; false otherwise.
    bool takeServerOption(ServerOptions &options);

private:
    int m_argc;
    char **m_argv;
    int m_index = 0;
};

// Throws when the options do not go together.
void checkServerOptions(const ServerOptions &options);

} // namespace sim
