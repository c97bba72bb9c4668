#pragma once

#include "dataset.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace sw21sim {

// Result codes of refused requests.
enum ResultCode : int {
    Ok = 0,
    BadAgent = 1001,
    BadConnection = 1002,
    BadUser = 1003,
    BadSession = 1004,
    BadRequest = 1005,
    QueryRefused = 1006,
    BadArgument = 1007,
};

// The answer documents of the agent API. Every root carries Successful,
// ResultCode, ResultText and RequestID (Version in place of RequestID for Connect).
QByteArray connectAnswer(ResultCode code, const QString &text, const QString &version,
                         const QString &connectionId);
QByteArray beginSessionAnswer(ResultCode code, const QString &text, const QString &requestId,
                              const QString &sessionId);
QByteArray headerOnlyAnswer(const QString &root, ResultCode code, const QString &text,
                            const QString &requestId);
QByteArray detailAnswer(const QString &query, const QString &requestId,
                        const QList<Fields> &records, qint64 totalRows);
QByteArray summaryAnswer(const QString &query, const QString &requestId, const Totals &totals);
QByteArray accountAnswer(const QString &requestId, const std::optional<Fields> &record);

} // namespace sw21sim
