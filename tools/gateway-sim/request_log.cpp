/*
 * Records each request as one compact JSON object per line in a file opened for appending. The
 * constructor opens the file and throws if it cannot, and the destructor closes it. append builds
 * the whole entry without holding the lock. Only numbering and writing happen under the mutex, so
 * concurrent callers get distinct numbers and whole, non-interleaved lines.
 */
#include "request_log.h"

#include "form_fields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace gatewaysim {

RequestLog::RequestLog(const std::string &path) : m_file(std::fopen(path.c_str(), "ab"))
{
    if (!m_file)
        throw std::runtime_error("cannot open the request log " + path + ": " + std::strerror(errno));
}

RequestLog::~RequestLog()
{
    std::fclose(m_file);
}

void RequestLog::append(const std::string &method, const std::string &path, const std::string &version,
                        const std::vector<std::pair<std::string, std::string>> &headers, const QByteArray &form)
{
    // Headers and fields are stored as two-element [name, value] arrays rather than JSON object
    // members, so their order and any repeated names survive.
    const auto pair = [](const QString &a, const QString &b) { return QJsonArray{a, b}; };
    QJsonObject entry;
    entry.insert(QStringLiteral("method"), QString::fromStdString(method));
    entry.insert(QStringLiteral("path"), QString::fromStdString(path));
    entry.insert(QStringLiteral("version"), QString::fromStdString(version));
    QJsonArray headerList;
    for (const auto &[name, value] : headers)
        headerList.append(pair(QString::fromStdString(name), QString::fromStdString(value)));
    entry.insert(QStringLiteral("headers"), headerList);
    entry.insert(QStringLiteral("form"), QString::fromUtf8(form));
    // decodeForm throws std::invalid_argument on a form it cannot decode; the entry then gets
    // "fields": null but still carries the raw form text.
    try {
        QJsonArray fields;
        for (const auto &[name, value] : decodeForm(form))
            fields.append(pair(name, value));
        entry.insert(QStringLiteral("fields"), fields);
    } catch (const std::invalid_argument &) {
        entry.insert(QStringLiteral("fields"), QJsonValue());
    }

    std::lock_guard lock(m_mutex);
    // The count is taken under the same lock as the write, so "n" runs 1, 2, 3… in file order.
    entry.insert(QStringLiteral("n"), qint64(++m_count));
    const QByteArray line = QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), m_file);
    // Flushed per entry so a reader tailing the file sees each request as soon as it is logged.
    std::fflush(m_file);
}

} // namespace gatewaysim
