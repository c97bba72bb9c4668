/*
 * Provides the command-line helpers every simulator shares: strict whole-number parsing, an option
 * walker whose value-taking calls consume the following argument, and the common server options.
 */
#include "command_line.h"

#include <charconv>
#include <stdexcept>

namespace sim {

// from_chars has to consume the whole text, so "", "+5", " 5" and "12x" are refused; a value that
// overflows int gives an error code. "--port 70000" throws "--port needs a whole number from 0 to
// 65535".
int wholeNumber(std::string_view option, std::string_view text, int min, int max)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < min || value > max) {
        throw std::invalid_argument(std::string(option) + " needs a whole number from " + std::to_string(min)
                                    + " to " + std::to_string(max));
    }
    return value;
}

std::string_view CommandLine::value()
{
    if (m_index + 1 >= m_argc)
        throw std::invalid_argument(std::string(option()) + " needs a value");
    // Advancing the index here means the next call to next() skips the value instead of treating
    // it as an option.
    return m_argv[++m_index];
}

int CommandLine::number(int min, int max)
{
    const std::string_view name = option();
    return wholeNumber(name, value(), min, max);
}

QString CommandLine::text()
{
    const std::string_view v = value();
    return QString::fromUtf8(v.data(), qsizetype(v.size()));
}

bool CommandLine::takeServerOption(ServerOptions &options)
{
    const std::string_view arg = option();
    if (arg == "--port")
        options.port = number(0, 65535);
    else if (arg == "--cert")
        options.certFile = value();
    else if (arg == "--key")
        options.keyFile = value();
    else if (arg == "--state-file")
        options.stateFile = value();
    else if (arg == "--request-log")
        options.requestLog = value();
    else if (arg == "--slow-ms")
        options.slowMs = number(0, 3600000);
    else
        return false;
    // Every option recognised above has already consumed its value.
    return true;
}

void checkServerOptions(const ServerOptions &options)
{
    // Certificate and key must be given both or neither.
    if (options.certFile.empty() != options.keyFile.empty())
        throw std::invalid_argument("--cert and --key go together");
}

} // namespace sim
