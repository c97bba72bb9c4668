/*
 * Appends each request to a file as a numbered entry: a header line with number, method, path,
 * version and body size, then the headers, a blank line, the body and a newline. A mutex keeps
 * entries from concurrent handlers whole, and each entry is flushed at once.
 */
#include "request_log.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace sw21sim {

RequestLog::RequestLog(const std::string &path)
    : m_file(std::fopen(path.c_str(), "ab"))
{
    if (!m_file)
        throw std::runtime_error("cannot open the request log " + path + ": " + std::strerror(errno));
}

RequestLog::~RequestLog()
{
    std::fclose(m_file);
}

void RequestLog::append(const std::string &method, const std::string &path, const std::string &version,
                        const std::vector<std::pair<std::string, std::string>> &headers, const std::string &body)
{
    std::lock_guard lock(m_mutex);
    std::string entry = "=== " + std::to_string(++m_count) + ' ' + method + ' ' + path + ' ' + version + ' '
        + std::to_string(body.size()) + '\n';
    for (const auto &[name, value] : headers)
        entry += name + ": " + value + '\n';
    entry += '\n';
    entry += body;
    entry += '\n';
    std::fwrite(entry.data(), 1, entry.size(), m_file);
    std::fflush(m_file);
}

} // namespace sw21sim
