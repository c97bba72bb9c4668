#pragma once

#include "form_fields.h"
#include "vault_data.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <mutex>

namespace gatewaysim {

// Faults the simulator can be told to show. Targets: "query", "transact",
// or "order:<orderid>" (transactions of that order only). The request is
// carried out in every case; only the answer is spoiled.
struct Faults {
    QSet<QString> emptyFor;
    QSet<QString> hangUpFor;
    QSet<QString> serverErrorFor;
    // Transaction answers carry "%G" in their responsetext.
    bool malformedEscape = false;
    // Vault ids (upper case) whose vault report is an error_response.
    QSet<QString> vaultErrorFor;
};

struct ServiceAnswer {
    QByteArray body;
    QByteArray contentType;
    bool hangUp = false;      // close the connection instead of sending the body
    bool serverError = false; // answer HTTP 500 instead
};

// The gateway: the customer vault, sales and the query reports.
// Thread-safe; the HTTP server calls it from its worker threads.
class GatewayService {
public:
    GatewayService(VaultData data, Faults faults);

    // /api/query.php: the form fields of the query string (or a form body).
    ServiceAnswer query(const QByteArray &form);
    // /api/transact.php: the form body.
    ServiceAnswer transact(const QByteArray &form);

private:
    struct Transaction {
        qint64 id = 0;
        bool testAccount = false;
        QString orderId;
        QString orderDescription;
        QString vaultId;
        QString amount;
        QString kind; // "cc" or "ck"
        Customer billing;
        int response = 0;
        int responseCode = 0;
        QString responseText;
        QString authCode;
        QString time;
    };
    enum class Caller { Nobody, Merchant, TestAccount };

    Caller caller(const Fields &fields) const;
    QByteArray vaultReport(const Fields &fields);
    QByteArray transactionReport(const Fields &fields, bool testAccount);
    QByteArray sale(const Fields &fields, QString *orderId);
    Customer *findCustomer(const QString &vaultId);
    ServiceAnswer spoil(ServiceAnswer answer, const QString &endpoint, const QString &orderId) const;

    VaultData m_data;
    const Faults m_faults;
    std::mutex m_mutex;
    QList<Transaction> m_transactions;
    qint64 m_nextId = 1000000001;
};

} // namespace gatewaysim
