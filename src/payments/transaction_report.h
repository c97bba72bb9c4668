#pragma once

#include "platform/currency.h"

#include <QByteArray>
#include <QList>
#include <QString>

// One transaction as the gateway's transaction report lists it.
struct GatewayTransaction
{
    QString transactionId;
    QString orderId;
    QString customerVaultId;
    Currency amount;
    int response = 0; // 1 approved, 2 declined, 3 error
    int responseCode = 0;
    QString responseText;
    QString authCode;
    // "pendingsettlement", "complete", "failed", ...
    QString condition;
};

// Reads the gateway's transaction report (the answer of query.php for an
// order id): its transactions in document order; an empty answer holds
// none. Throws PelFormatError for text that is not well-formed XML, and
// PelError "The payment gateway answered: " and the text of an
// error_response.
QList<GatewayTransaction> ReadTransactionReport(const QByteArray &answer);
