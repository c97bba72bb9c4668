#pragma once

#include "dataset.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <mutex>

class QDomElement;

namespace sw21sim {

// Faults the simulator can be told to show.
struct Faults {
    bool refuseAgent = false;
    bool refuseUser = false;
    bool emptyAnswers = false;
    bool malformed = false;
    bool overcount = false;
    int dropSessionAfter = 0; // 0: sessions never drop
    QSet<QString> refusedQueries;
    // By request element (Connect, BeginSession, a query, ...):
    QSet<QString> emptyFor;
    QSet<QString> malformedFor;
    QSet<QString> wrongRootFor;
    QSet<QString> hangUpFor;
    QSet<QString> serverErrorFor;
    // AccountInfoQuery for these AR_BillingCustomerID values gets HTTP 500.
    QSet<QString> accountErrorFor;
    // The invoice answer's TotalRows, whatever it holds; -1: the records' count.
    qint64 invoiceTotalRows = -1;
};

struct ServiceAnswer {
    QByteArray body;
    QString request;        // the request element answered, empty when the body was not XML
    bool connected = false; // a Connect succeeded; the HTTP layer hands out a cookie
    bool hangUp = false;    // close the connection instead of sending the body
    bool serverError = false; // answer HTTP 500 instead
};

// The agent API's conversation: connections, sessions and the queries, answered
// from the dataset. Thread-safe; the HTTP server calls it from its worker threads.
class Sw21Service {
public:
    Sw21Service(Dataset data, Faults faults);

    ServiceAnswer answer(const QByteArray &requestBody);

private:
    struct Session {
        QString connectionId;
        int requests = 0;
    };

    ServiceAnswer dispatch(const QByteArray &requestBody);
    ServiceAnswer connect(const QDomElement &request);
    QByteArray connectionRequest(const QDomElement &envelope);
    QByteArray sessionRequest(const QDomElement &envelope);
    QByteArray query(const QDomElement &request, const QString &requestId);
    QByteArray agreementQuery(const QDomElement &request, const QString &requestId);
    QByteArray invoiceQuery(const QDomElement &request, const QString &requestId);
    QByteArray accountQuery(const QDomElement &request, const QString &requestId);
    qint64 totalRows(qsizetype records) const;

    const Dataset m_data;
    const Faults m_faults;
    std::mutex m_mutex;
    QSet<QString> m_connections;
    QHash<QString, Session> m_sessions;
};

} // namespace sw21sim
