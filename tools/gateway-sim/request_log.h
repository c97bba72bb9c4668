#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace gatewaysim {

// Appends every request received as one line of JSON (README.md): method,
// path, version, headers, the form fields decoded in their order (from
// the query string of a GET, the body of a POST) and the raw form text.
class RequestLog {
public:
    explicit RequestLog(const std::string &path); // throws std::runtime_error
    ~RequestLog();
    RequestLog(const RequestLog &) = delete;
    RequestLog &operator=(const RequestLog &) = delete;

    void append(const std::string &method, const std::string &path, const std::string &version,
                const std::vector<std::pair<std::string, std::string>> &headers, const QByteArray &form);

private:
    std::mutex m_mutex;
    std::FILE *m_file = nullptr;
    long m_count = 0;
};

} // namespace gatewaysim
