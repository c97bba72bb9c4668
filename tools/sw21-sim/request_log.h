#pragma once

#include <cstdio>
#include <utility>
#include <vector>
#include <mutex>
#include <string>

namespace sw21sim {

// Appends every request received, one entry each:
//   "=== <n> <method> <path> <version> <body bytes>" LF, the headers as
//   "Name: value" LF, an empty line, the body bytes exactly, LF.
class RequestLog {
public:
    explicit RequestLog(const std::string &path); // throws std::runtime_error
    ~RequestLog();
    RequestLog(const RequestLog&) = delete;
    RequestLog &operator=(const RequestLog&) = delete;

    void append(const std::string &method, const std::string &path, const std::string &version,
                const std::vector<std::pair<std::string, std::string>> &headers, const std::string &body);

private:
    std::mutex m_mutex;
    std::FILE *m_file = nullptr;
    long m_count = 0;
};

} // namespace sw21sim
