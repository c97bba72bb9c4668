#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <map>
#include <optional>

namespace sw21sim {

// One record of an answer: element names and texts, in the order they are written.
using Fields = QList<QPair<QString, QString>>;

struct Credentials {
    QString agentName = QStringLiteral("Pellucan");
    QString agentPassword;
    QString masterId;
    QString companyNo;
    QString userName;
    QString userPassword;
};

struct Totals {
    qint64 billTotal = 0; // ten-thousandths
    qint64 totalBilled = 0;
};

// The agreements of one billing run: this run's date and the one before.
struct BillingRun {
    QString nextBilling;
    QString lastBilling;
    std::map<QString, QList<Fields>> details;       // detail query element -> records
    std::map<QString, QList<Fields>> detailsByName; // the same, by last and first name
    std::map<QString, Totals> totals;          // summary query element -> totals
};

struct Dataset {
    Credentials credentials;
    QString serverVersion = QStringLiteral("21.3.0");
    QList<BillingRun> runs;
    QHash<QString, QList<Fields>> invoicesByDate; // "yyyy-mm-dd" -> records
    QHash<QString, Fields> accounts;              // accountKey() -> record

    static Dataset load(const QString &path); // throws std::runtime_error
    static QString accountKey(qint64 locationId, qint64 billingCustomerId);
};

// Money texts as the server writes them, held as ten-thousandths.
std::optional<qint64> parseAmount(const QString &text);
QString formatAmount(qint64 tenThousandths);

// The detail and summary query elements, in one place.
const QStringList &detailQueries();
const QStringList &summaryQueries();

} // namespace sw21sim
