#pragma once

#include "payments/customer_vault.h"
#include "payments/gateway_transport.h"
#include "payments/transaction_report.h"
#include "platform/currency.h"

#include <QList>
#include <QString>

class TPelPayscape;
class TransactRequest;
struct GatewayInvoice;

// The gateway client of one processing window, used for every invoice of
// its runs: the profile's gateway settings (read at each call), one
// transport and the vault table.
class TPelGatewayClient
{
public:
    explicit TPelGatewayClient(TPelPayscape &settings, GatewayTransportOptions options = {});

    // Asks the vault about the customer of `invoice`. A paid invoice, or
    // one without a billing customer id, is answered without a request.
    // Throws when the report cannot be fetched or read; the vault table is
    // empty again afterwards, whatever happened.
    VaultLookup QueryCustomerVault(const QString &vaultId, const GatewayInvoice &invoice);

    // Posts the request to https://<gateway host>/api/transact.php and
    // returns the answer text (UTF-8). Throws on a network, TLS or HTTP
    // failure, and PelCancelledError when the program gave up the wait. A
    // sale whose answer was lost (a hang-up, a time-out, an HTTP error, a
    // cancelled wait) may still have been made: QueryTransactions tells.
    // Nothing is sent when the certificate is refused
    // (TPelUntrustedCertificateError).
    QString PostToGateway(const TransactRequest &request);

    // The transactions the gateway holds for an order id (the invoice
    // number), oldest first, as the account of the sales sees them: the
    // test account in test mode. Throws as QueryCustomerVault; an
    // error_response is thrown as PelError with its text.
    QList<GatewayTransaction> QueryTransactions(const QString &orderId);

    // A vault query for an id no customer has: shows whether the host, its
    // certificate and the credentials work. Returns the gateway's error
    // text, empty when it answered a report.
    QString TestGateway();

    const TPelCustomerVault &CustomerVault() const { return m_vault; }
    TPelGatewayTransport &Transport() { return m_transport; }

    static QString TestVaultId() { return QStringLiteral("PELLUCAN_CONNECTION_TEST"); }

private:
    QByteArray report(const QString &query);
    // The vault report for one id, classified for `invoice` when given.
    VaultLookup lookUp(const QString &vaultId, const GatewayInvoice *invoice);

    TPelPayscape &m_settings;
    TPelGatewayTransport m_transport;
    TPelCustomerVault m_vault;
};
