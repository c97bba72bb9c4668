/*
 * Tests TPelGatewayClient end to end against a gateway simulator process, reading the simulator's
 * request log to see what arrived. start() replaces client and simulator, points the profile at
 * the new simulator and builds a client with a 2-second read timeout. lookUp queries the vault
 * under the id made from the profile prefix and the invoice's customer id, and sell composes a
 * sale from that lookup's status and posts it. The tests cover vault statuses of the demo
 * customers, lookups that are skipped, form encoding of credentials and values, updates, test
 * mode, declines, transport faults with messages that leave out credentials, certificate trust and
 * connection reuse.
 */
#include "gateway_sim_process.h"
#include "payments/compose_request.h"
#include "payments/gateway_answer.h"
#include "payments/gateway_client.h"
#include "payments/gateway_invoice.h"
#include "payments/payscape.h"
#include "platform/errors.h"
#include "platform/tls_trust.h"
#include "settings/profile.h"
#include "test_platform.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

// The gateway client against the bundled gateway simulator over real
// HTTPS; what arrived is read back from the simulator's request log.
namespace {

using Fields = QList<QPair<QString, QString>>;

// The demo account's password, checked in the vault query and checked absent from error messages.
const QString kPassword = QString::fromLatin1(GatewaySimProcess::DemoAccount::password);

// A card invoice with full account data; the customer name uses the stored "|||" form.
GatewayInvoice invoice(int customerId, const QString &number = QStringLiteral("500101"))
{
    GatewayInvoice i;
    i.invoiceNo = number;
    i.billingCustomerId = customerId;
    i.customerName = QStringLiteral("Ann|||Lee");
    i.paymentAmount = Currency::fromCents(14900);
    i.serviceType = 2;
    i.creditCardNumber = QStringLiteral("4111111111111111");
    i.creditCardName = QStringLiteral("Ann Lee");
    i.creditCardExpireMonth = 6;
    i.creditCardExpireYear = 2028;
    return i;
}

// A dotted card number, which lookups treat as no account.
GatewayInvoice masked(int customerId)
{
    GatewayInvoice i = invoice(customerId);
    i.creditCardNumber = QStringLiteral("4111..1111");
    return i;
}

// Service type 0 with no number or name leaves the invoice without account data.
GatewayInvoice withoutAccount(int customerId)
{
    GatewayInvoice i = invoice(customerId);
    i.serviceType = 0;
    i.creditCardNumber.clear();
    i.creditCardName.clear();
    return i;
}

struct GatewayClient : ::testing::Test
{
    TestPlatform platform;
    std::unique_ptr<TPelProfile> profile;
    std::unique_ptr<GatewaySimProcess> sim;
    std::unique_ptr<TPelGatewayClient> client;

    GatewayClient()
    {
        const QString folder = platform.root() + QStringLiteral("Profiles/Profile_1/");
        QDir().mkpath(folder);
        profile = std::make_unique<TPelProfile>(nullptr, folder + QStringLiteral("profile.ini"));
        // The billing description is sent as "Invoice <number> - <description>", as the
        // add-customer test shows.
        settings().SetBillingDesc(QStringLiteral("Monthly service"));
    }
    TPelPayscape &settings() { return profile->Payscape(); }

    void start(const QStringList &arguments = {}, const QString &vault = {})
    {
        client.reset(); // closes its connections to the last simulator
        sim.reset();
        // When vault is given, it is a file passed to the simulator, as emptyVault builds.
        sim = std::make_unique<GatewaySimProcess>(arguments, vault);
        // The profile's gateway settings must name the new simulator before the client is built
        // from them.
        sim->pointProfileAt(*profile);
        GatewayTransportOptions options;
        // 2000 ms is below the 4000 ms delay used in the broken-answer test, so that call times
        // out.
        options.readTimeoutMs = 2000;
        // The client works from the profile's settings, so later changes such as SetTestMode or
        // SetPassword take effect on later calls, as the tests rely on.
        client = std::make_unique<TPelGatewayClient>(settings(), options);
    }

    VaultLookup lookUp(const GatewayInvoice &i)
    {
        // VaultIdOf joins the prefix and the id, "AR_70000" for customer 70000 in the first query
        // below.
        return client->QueryCustomerVault(VaultIdOf(settings().Prefix(), i.billingCustomerId), i);
    }

    // Composes, posts and parses the sale of an invoice after its lookup.
    GatewayAnswer sell(const GatewayInvoice &i, ComposedRequest *composed = nullptr)
    {
        const ComposedRequest c = ComposeTransactRequest(i, lookUp(i).status, settings());
        // EXPECT rather than ASSERT, so the request is still posted and the test goes on.
        EXPECT_FALSE(c.skip) << c.skipText.toStdString();
        if (composed)
            *composed = c;
        return ParseGatewayAnswer(client->PostToGateway(c.request));
    }

    // A vault file with the given merchant password and no customers.
    QString emptyVault(const QString &password)
    {
        const QString path = platform.root() + QStringLiteral("vault.json");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The username "shop" matches the one the credentials test sets on the profile.
        file.write(QJsonDocument(QJsonObject{{QStringLiteral("merchant"),
                                              QJsonObject{{QStringLiteral("username"), QStringLiteral("shop")},
                                                          {QStringLiteral("password"), password}}}})
                       .toJson());
        return path;
    }
};

} // namespace

TEST_F(GatewayClient, VaultLookupsOfTheDemoVault)
{
    start();
    const struct
    {
        GatewayInvoice invoice;
        TVaultStatus status;
    } cases[] = {
        {invoice(70000), TVaultStatus::vsReady},
        {invoice(70021), TVaultStatus::vsReady}, // stored as ar_70021
        {withoutAccount(70133), TVaultStatus::vsReady},
        {invoice(70007), TVaultStatus::vsAddCustomer},
        {withoutAccount(70007), TVaultStatus::vsNotFound},
        {invoice(70042), TVaultStatus::vsUpdateAccount},
        {withoutAccount(70042), TVaultStatus::vsNoAccountInfo},
        {masked(70007), TVaultStatus::vsNotFound},
        {masked(70042), TVaultStatus::vsNoAccountInfo},
        {invoice(70056), TVaultStatus::vsUpdateName},
        {invoice(69993), TVaultStatus::vsReady}, // a company only
    };
    for (const auto &c : cases) {
        EXPECT_EQ(lookUp(c.invoice).status, c.status) << c.invoice.billingCustomerId;
        // Each lookup leaves the vault table cleared, columns included, so no customer data stays
        // in memory.
        EXPECT_EQ(client->CustomerVault().Table().rowCount(), 0);
        EXPECT_EQ(client->CustomerVault().Table().columnCount(), 0);
    }

    // Customer 70105 makes the simulator answer with an error_response.
    const VaultLookup error = lookUp(invoice(70105));
    EXPECT_EQ(error.status, TVaultStatus::vsVaultError);
    EXPECT_EQ(error.errorText, QStringLiteral("Customer vault temporarily unavailable"));

    const QList<GatewaySimProcess::Request> requests = sim->requests();
    // One query per case plus the error lookup; the first query's fields are checked with their
    // order.
    ASSERT_EQ(requests.size(), std::size(cases) + 1);
    const GatewaySimProcess::Request &first = requests.first();
    EXPECT_EQ(first.method, QStringLiteral("GET"));
    EXPECT_EQ(first.path, QStringLiteral("/api/query.php"));
    EXPECT_EQ(first.fields, (Fields{{QStringLiteral("username"), QStringLiteral("pellucan-demo")},
                                    {QStringLiteral("password"), kPassword},
                                    {QStringLiteral("report_type"), QStringLiteral("customer_vault")},
                                    {QStringLiteral("customer_vault_id"), QStringLiteral("AR_70000")}}));
}

TEST_F(GatewayClient, PaidInvoicesAndMissingCustomerIdsAskNothing)
{
    start();
    GatewayInvoice paid = invoice(70000);
    paid.finalized = 1;
    // A finalized invoice is not looked up, and ids of 0 or below give NoCustomerId; neither
    // reaches the simulator.
    EXPECT_EQ(lookUp(paid).status, TVaultStatus::vsNotQueried);
    for (int id : {-1, 0})
        EXPECT_EQ(lookUp(invoice(id)).status, TVaultStatus::vsNoCustomerId);
    EXPECT_TRUE(sim->requests().isEmpty());
}

TEST_F(GatewayClient, CredentialsAreEncodedOnceInTheVaultQuery)
{
    // "&", "=", "+", the space, "%41" and the non-ASCII letter must all arrive unchanged, so the
    // value is encoded exactly once.
    const QString password = QStringLiteral("p&ss=w+rd %41é");
    start({}, emptyVault(password));
    settings().SetUsername(QStringLiteral("shop"));
    settings().SetPassword(password);
    // The empty vault holds no customer and sends no error_response, so the credentials were
    // accepted.
    EXPECT_EQ(lookUp(invoice(1)).status, TVaultStatus::vsAddCustomer); // no error_response: accepted
    ASSERT_EQ(sim->requests().size(), 1);
    EXPECT_EQ(sim->requests().first().field(QStringLiteral("password")), password);
}

TEST_F(GatewayClient, AddingACustomerSendsEveryValueIntactAndChangesTheVault)
{
    start();
    // Every character here has a meaning in form encoding, so the value must survive intact.
    settings().SetBillingDesc(QStringLiteral("Plan & more = 100% +tax"));
    // "4" selects merchant_defined_field_4 to carry the invoice's payment method.
    settings().SetmdfPaymentMethod(QStringLiteral("4"));
    GatewayInvoice i = invoice(70007, QStringLiteral("500105"));
    // The trailing "|C" makes this a company, sent without the marker; the first name comes from
    // the first word of the card name.
    i.customerName = QStringLiteral("Zoë & Sons = Ltd|C");
    i.address1 = QStringLiteral("12 Oak & Elm, Apt 3+4");
    i.address2 = QStringLiteral("100% Señora");
    i.city = QStringLiteral("Española");
    i.state = QStringLiteral("NM");
    i.zip = QStringLiteral("87532");
    i.paymentMethod = QStringLiteral("VISA=Card&Co");
    i.creditCardName = QStringLiteral("José Nuñez");

    ComposedRequest composed;
    const GatewayAnswer answer = sell(i, &composed);
    EXPECT_EQ(answer.Number(QStringLiteral("response")), 1);
    EXPECT_EQ(answer.Number(QStringLiteral("response_code")), 100);
    EXPECT_EQ(answer.Text(QStringLiteral("responsetext")), QStringLiteral("SUCCESS"));
    EXPECT_FALSE(answer.Text(QStringLiteral("transactionid")).isEmpty());

    const GatewaySimProcess::Request sale = sim->requests().last();
    EXPECT_EQ(sale.method, QStringLiteral("POST"));
    EXPECT_EQ(sale.path, QStringLiteral("/api/transact.php"));
    EXPECT_EQ(sale.header(QStringLiteral("Content-Type")), QStringLiteral("application/x-www-form-urlencoded"));
    // The fields arrive exactly as composed, order included.
    EXPECT_EQ(sale.fields, composed.request.Entries()); // every name and value as composed, in order
    EXPECT_EQ(sale.field(QStringLiteral("company")), QStringLiteral("Zoë & Sons = Ltd"));
    EXPECT_EQ(sale.field(QStringLiteral("firstname")), QStringLiteral("José"));
    EXPECT_EQ(sale.field(QStringLiteral("address1")), QStringLiteral("12 Oak & Elm, Apt 3+4"));
    EXPECT_EQ(sale.field(QStringLiteral("address2")), QStringLiteral("100% Señora"));
    EXPECT_EQ(sale.field(QStringLiteral("orderdescription")), QStringLiteral("Invoice 500105 - Plan & more = 100% +tax"));
    EXPECT_EQ(sale.field(QStringLiteral("merchant_defined_field_4")), QStringLiteral("VISA=Card&Co"));

    // The customer is in the vault now, with the card.
    EXPECT_EQ(lookUp(i).status, TVaultStatus::vsReady);
    const QList<GatewayTransaction> charged = client->QueryTransactions(QStringLiteral("500105"));
    ASSERT_EQ(charged.size(), 1);
    EXPECT_EQ(charged[0].transactionId, answer.Text(QStringLiteral("transactionid")));
    EXPECT_EQ(charged[0].amount, Currency::fromCents(14900));
    EXPECT_EQ(charged[0].response, 1);
    EXPECT_EQ(charged[0].customerVaultId, QStringLiteral("AR_70007"));
    // A fresh sale waits for settlement in the simulator.
    EXPECT_EQ(charged[0].condition, QStringLiteral("pendingsettlement"));
    EXPECT_TRUE(client->QueryTransactions(QStringLiteral("999999")).isEmpty());
}

TEST_F(GatewayClient, UpdatesFillTheStoredRecord)
{
    start();
    GatewayInvoice bank = invoice(70042);
    // Service type 1 is a bank account. Here the routing number comes from the last nine digits of
    // the number field and the account from the name field after "S ", as the expected values
    // show.
    bank.serviceType = 1;
    bank.creditCardNumber = QStringLiteral("637011000015");
    bank.creditCardName = QStringLiteral("S 1234-5678");
    EXPECT_EQ(sell(bank).Number(QStringLiteral("response")), 1);
    EXPECT_EQ(sim->requests().last().field(QStringLiteral("checkaba")), QStringLiteral("011000015"));
    EXPECT_EQ(sim->requests().last().field(QStringLiteral("checkaccount")), QStringLiteral("1234-5678"));
    EXPECT_EQ(lookUp(bank).status, TVaultStatus::vsReady);

    // 70056 had blank names; the sale sends the name, after which the record is ready.
    EXPECT_EQ(sell(invoice(70056)).Number(QStringLiteral("response")), 1); // the name is sent
    EXPECT_EQ(lookUp(invoice(70056)).status, TVaultStatus::vsReady);
}

TEST_F(GatewayClient, TestModeSellsWithTheTestAccountAndLeavesTheVault)
{
    start();
    // Test mode switches only the sale to the test account; the vault query keeps the profile's
    // credentials.
    settings().SetTestMode(true);
    const GatewayInvoice i = invoice(70007, QStringLiteral("500105"));
    EXPECT_EQ(sell(i).Number(QStringLiteral("response")), 1);
    const QList<GatewaySimProcess::Request> requests = sim->requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].field(QStringLiteral("username")), QStringLiteral("pellucan-demo")); // the vault query
    EXPECT_EQ(requests[1].field(QStringLiteral("username")), QStringLiteral("demo"));
    EXPECT_EQ(requests[1].field(QStringLiteral("password")), QStringLiteral("vorpalix"));

    // The test-mode sale adds no customer to the vault, and its transaction is listed only while
    // test mode is on.
    EXPECT_EQ(lookUp(i).status, TVaultStatus::vsAddCustomer);               // not added
    EXPECT_EQ(client->QueryTransactions(QStringLiteral("500105")).size(), 1); // as the test account
    settings().SetTestMode(false);
    EXPECT_TRUE(client->QueryTransactions(QStringLiteral("500105")).isEmpty());
}

TEST_F(GatewayClient, DeclinesAndRefusalsAreAnswersWithTheirCodes)
{
    // This option makes the simulator decline any 77.77 sale with code 264.
    start({QStringLiteral("--amount-outcome"), QStringLiteral("77.77=264")});
    // Demo customer 70112 is declined for insufficient funds.
    const GatewayAnswer declined = sell(invoice(70112));
    EXPECT_EQ(declined.Number(QStringLiteral("response")), 2);
    EXPECT_EQ(declined.Number(QStringLiteral("response_code")), 202);
    EXPECT_EQ(declined.Text(QStringLiteral("responsetext")), QStringLiteral("Insufficient funds"));

    GatewayInvoice byAmount = invoice(70000);
    byAmount.paymentAmount = Currency::fromCents(7777);
    EXPECT_EQ(sell(byAmount).Number(QStringLiteral("response_code")), 264);

    // A sale to an id the vault does not hold.
    ComposedRequest ready = ComposeTransactRequest(invoice(123), TVaultStatus::vsReady, settings());
    const GatewayAnswer refused = ParseGatewayAnswer(client->PostToGateway(ready.request));
    EXPECT_EQ(refused.Number(QStringLiteral("response")), 3);
    EXPECT_EQ(refused.Number(QStringLiteral("response_code")), 300);
    EXPECT_EQ(refused.Text(QStringLiteral("responsetext")), QStringLiteral("Invalid Customer Vault Id"));
}

TEST_F(GatewayClient, FaultsGiveClearErrorsWithoutSecretsAndTheChargeStands)
{
    struct Case
    {
        const char *option;
        const char *target;
        // The faults are a hang-up on the sale, HTTP 500 for order 500101, and an empty body.
        const char *message; // empty: an empty answer, which is no error
    };
    const Case cases[] = {
        {"--hang-up-for", "transact", "\" could not be reached: "},
        {"--server-error-for", "order:500101", "\" answered with HTTP status 500."},
        {"--empty-for", "transact", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.option);
        start({QString::fromLatin1(c.option), QString::fromLatin1(c.target)});
        const GatewayInvoice i = invoice(70000);
        const ComposedRequest composed = ComposeTransactRequest(i, lookUp(i).status, settings());
        QString answer;
        // messageOf gives "<no error>" when nothing is thrown.
        const QString message = messageOf([&] { answer = client->PostToGateway(composed.request); });
        if (*c.message) {
            EXPECT_TRUE(message.startsWith(QStringLiteral("The payment gateway \"") + sim->host() + u'"'))
                << message.toStdString();
            EXPECT_TRUE(message.contains(QLatin1StringView(c.message))) << message.toStdString();
            EXPECT_FALSE(message.contains(kPassword));
            EXPECT_FALSE(message.contains(QStringLiteral("pellucan-demo")));
        } else {
            EXPECT_EQ(message, QStringLiteral("<no error>"));
            EXPECT_TRUE(answer.isEmpty());
        }
        // The answer was lost, the sale was made.
        ASSERT_EQ(client->QueryTransactions(QStringLiteral("500101")).size(), 1);
    }
}

TEST_F(GatewayClient, BrokenAnswersAndUnreachableGateways)
{
    // The lookup hangs up, while the sale's answer holds a malformed escape that only parsing
    // rejects.
    start({QStringLiteral("--malformed-escape"), QStringLiteral("--hang-up-for"), QStringLiteral("query")});
    const QString hangUp = messageOf([&] { lookUp(invoice(70000)); });
    EXPECT_TRUE(hangUp.startsWith(QStringLiteral("The payment gateway \""))) << hangUp.toStdString();
    // The vault table is cleared after a failed lookup as after a good one.
    EXPECT_EQ(client->CustomerVault().Table().columnCount(), 0); // emptied after the error
    const ComposedRequest c = ComposeTransactRequest(invoice(70000), TVaultStatus::vsReady, settings());
    EXPECT_THROW(ParseGatewayAnswer(client->PostToGateway(c.request)), PelFormatError);

    start({QStringLiteral("--slow-ms"), QStringLiteral("4000")});
    EXPECT_TRUE(messageOf([&] { lookUp(invoice(70000)); }).contains(QStringLiteral("Timeout was reached")));

    // With the simulator stopped the connection fails, and the message names the host and the
    // transport's text.
    sim->stop();
    EXPECT_EQ(messageOf([&] { lookUp(invoice(70000)); }),
              QStringLiteral("The payment gateway \"%1\" could not be reached: Couldn't connect to server")
                  .arg(sim->host()));
    // A host with a path and a query is rejected before any connection is tried.
    settings().SetGatewayHost(QStringLiteral("127.0.0.1/api/query.php?x="));
    EXPECT_EQ(messageOf([&] { lookUp(invoice(70000)); }),
              QStringLiteral("The gateway host \"127.0.0.1/api/query.php?x=\" is not a host name with an optional "
                             "port."));
}

TEST_F(GatewayClient, NothingIsSentToAnUntrustedGateway)
{
    // The simulator presents a certificate the profile does not trust, so both calls throw and
    // nothing is logged.
    start({QStringLiteral("--untrusted-cert")}); // the profile trusts the announced certificate only
    EXPECT_THROW(lookUp(invoice(70000)), TPelUntrustedCertificateError);
    const ComposedRequest c = ComposeTransactRequest(invoice(70000), TVaultStatus::vsReady, settings());
    EXPECT_THROW(client->PostToGateway(c.request), TPelUntrustedCertificateError);
    EXPECT_TRUE(sim->requests().isEmpty());

    start();
    // With no trusted fingerprint stored, TestGateway throws and reports the server's fingerprint
    // in normalized form, which the profile can then store.
    settings().SetGatewayTrustedCertSHA256(QString());
    try {
        client->TestGateway();
        ADD_FAILURE() << "an unknown certificate was accepted";
    } catch (const TPelUntrustedCertificateError &e) {
        EXPECT_EQ(e.fingerprint(), NormalizeFingerprint(sim->fingerprint()));
    }
    EXPECT_TRUE(sim->requests().isEmpty());
    settings().SetGatewayTrustedCertSHA256(sim->fingerprint());
    // An empty text means success; a wrong password comes back as the gateway's error text.
    EXPECT_EQ(client->TestGateway(), QString());
    settings().SetPassword(QStringLiteral("wrong"));
    EXPECT_EQ(client->TestGateway(), QStringLiteral("Authentication Failed"));
}

TEST_F(GatewayClient, OneConnectionServesTheInvoicesOfARun)
{
    start();
    for (int id : {70000, 70014, 70028})
        sell(invoice(id));
    const QList<GatewaySimProcess::Request> requests = sim->requests();
    // Three lookups and three sales; one remote port for all six shows they shared a single
    // connection.
    ASSERT_EQ(requests.size(), 6);
    for (const auto &r : requests)
        EXPECT_EQ(r.header(QStringLiteral("REMOTE_PORT")), requests.first().header(QStringLiteral("REMOTE_PORT")));
}
