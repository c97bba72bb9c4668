/*
 * Sends the profile's gateway requests through one transport: vault lookups and order queries as
 * GETs to the query path with form-encoded credentials, sales as a POST of the request body to the
 * transact path. Host and trusted fingerprint are read from the settings at every call, so edits
 * apply to the next request. Each vault lookup fills the shared vault table, classifies the report
 * and leaves the table empty again through VaultScope.
 */
#include "payments/gateway_client.h"

#include "payments/gateway_invoice.h"
#include "payments/payscape.h"
#include "payments/transact_request.h"
#include "platform/errors.h"

namespace {

const QString kQueryPath = QStringLiteral("/api/query.php");
const QString kTransactPath = QStringLiteral("/api/transact.php");

// Empties the vault table when the lookup ends, however it ends.
class VaultScope
{
public:
    explicit VaultScope(TPelCustomerVault &vault) : m_vault(vault) { m_vault.PrepareCustomerVault(); }
    ~VaultScope() { m_vault.ClearCustomerVault(); }
    VaultScope(const VaultScope &) = delete;
    VaultScope &operator=(const VaultScope &) = delete;

private:
    TPelCustomerVault &m_vault;
};

// Reads each byte as one character, the form in which the encoded parts are joined into the query
// text below.
QString latin1(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

} // namespace

TPelGatewayClient::TPelGatewayClient(TPelPayscape &settings, GatewayTransportOptions options)
    : m_settings(settings), m_transport(std::move(options))
{
}

QByteArray TPelGatewayClient::report(const QString &query)
{
    return m_transport.Get(m_settings.GatewayHost(), kQueryPath + u'?' + query, m_settings.GatewayTrustedCertSHA256());
}

VaultLookup TPelGatewayClient::QueryCustomerVault(const QString &vaultId, const GatewayInvoice &invoice)
{
    // Checked before the customer id, so a paid invoice is never looked up, even when it has an
    // id.
    if (invoice.finalized == 1)
        return {TVaultStatus::vsNotQueried, {}};
    // Every invoice without a customer id would share this vault id.
    if (invoice.billingCustomerId <= 0)
        return {TVaultStatus::vsNoCustomerId, {}};

    return lookUp(vaultId, &invoice);
}

VaultLookup TPelGatewayClient::lookUp(const QString &vaultId, const GatewayInvoice *invoice)
{
    // Declared first so the table is cleared after ReadReport and Classify, and also when report
    // or ReadReport throws.
    VaultScope scope(m_vault);
    const QByteArray answer = report(QStringLiteral("username=") + latin1(FormEncode(m_settings.Username()))
                                     + QStringLiteral("&password=") + latin1(FormEncode(m_settings.Password()))
                                     + QStringLiteral("&report_type=customer_vault&customer_vault_id=")
                                     + latin1(FormEncode(vaultId)));
    VaultLookup lookup;
    // A true return means the gateway answered with an error, whose text goes into errorText.
    // Without an invoice, as in the connection test, a readable report counts as not found.
    if (m_vault.ReadReport(answer, &lookup.errorText))
        lookup.status = TVaultStatus::vsVaultError;
    else
        lookup.status = invoice ? m_vault.Classify(vaultId, *invoice) : TVaultStatus::vsNotFound;
    return lookup;
}

QString TPelGatewayClient::PostToGateway(const TransactRequest &request)
{
    return QString::fromUtf8(m_transport.Post(m_settings.GatewayHost(), kTransactPath, request.Body(),
                                              m_settings.GatewayTrustedCertSHA256()));
}

QList<GatewayTransaction> TPelGatewayClient::QueryTransactions(const QString &orderId)
{
    // Test mode switches both username and password to the test account; lookUp always uses the
    // live credentials.
    const bool test = m_settings.TestMode();
    const QByteArray answer =
        report(QStringLiteral("username=") + latin1(FormEncode(test ? m_settings.TestUsername() : m_settings.Username()))
               + QStringLiteral("&password=")
               + latin1(FormEncode(test ? m_settings.TestPassword() : m_settings.Password()))
               + QStringLiteral("&order_id=") + latin1(FormEncode(orderId)));
    return ReadTransactionReport(answer);
}

QString TPelGatewayClient::TestGateway()
{
    // No invoice is passed, so only ReadReport's error text is kept.
    return lookUp(TestVaultId(), nullptr).errorText;
}
