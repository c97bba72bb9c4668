/*
 * Tests how an invoice and the merchant's Payscape settings become a form-encoded gateway request,
 * or a skip with a reason. The Compose fixture creates a profile under the test platform root and
 * fills its Payscape settings. It offers a card invoice and a bank variant built from it. Each
 * test passes one of these, with a vault status, to ComposeTransactRequest and checks the ordered
 * entries, the encoded body, or the skip flag and text. Separate tests cover FormEncode,
 * FormatGatewayAmount, TransactRequest itself, reading invoices from a memory table row, and the
 * gateway host check.
 */
#include "invoices/memory_table.h"
#include "invoices/profile_invoices.h"
#include "payments/compose_request.h"
#include "payments/gateway_transport.h"
#include "payments/gateway_invoice.h"
#include "payments/payscape.h"
#include "payments/transact_request.h"
#include "settings/profile.h"
#include "test_platform.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

using Entries = QList<TransactRequest::Entry>;

// Builds one name/value pair from a Latin-1 literal name, so expected entry lists stay short.
TransactRequest::Entry e(const char *name, const QString &value)
{
    return {QString::fromLatin1(name), value};
}

struct Compose : ::testing::Test
{
    TestPlatform platform;
    // Created in the constructor once its folder exists; settings() reaches its Payscape section,
    // so every test relies on the constructor having run.
    std::unique_ptr<TPelProfile> profile;

    Compose()
    {
        const QString folder = platform.root() + QStringLiteral("Profiles/Profile_1/");
        // The profile's ini file lives in this folder, so the folder is made before the profile is
        // constructed.
        QDir().mkpath(folder);
        profile = std::make_unique<TPelProfile>(nullptr, folder + QStringLiteral("profile.ini"));
        TPelPayscape &ps = settings();
        ps.SetUsername(QStringLiteral("merchant"));
        // The '&' in this password lets the body test see it escaped as %26 exactly once.
        ps.SetPassword(QStringLiteral("s3cret&key"));
        ps.SetBillingDesc(QStringLiteral("Monthly service"));
        // The prefix goes in front of the billing customer id: 1234 becomes AR_1234 in
        // customer_vault_id and in every skip text.
        ps.SetPrefix(QStringLiteral("AR_"));
    }
    TPelPayscape &settings() { return profile->Payscape(); }

    static GatewayInvoice card()
    {
        GatewayInvoice i;
        i.invoiceNo = QStringLiteral("500101");
        i.billingCustomerId = 1234;
        // "|||" separates first and last name; skip texts show it as "John Smith", and
        // vsUpdateName sends firstname John and lastname Smith.
        i.customerName = QStringLiteral("John|||Smith");
        // 14900 cents is sent as amount "149.00".
        i.paymentAmount = Currency::fromCents(14900);
        i.address1 = QStringLiteral("12 Oak St");
        i.city = QStringLiteral("Springfield");
        i.state = QStringLiteral("IL");
        i.zip = QStringLiteral("62701");
        i.paymentMethod = QStringLiteral("VISA");
        // Per these tests, serviceType 2 gives card entries, 1 gives check entries, and 0 is
        // skipped because no payment method can be worked out.
        i.serviceType = 2;
        i.creditCardNumber = QStringLiteral("4111111111111111");
        // Adding or updating a card customer splits this holder name, not customerName, into
        // firstname Jane and lastname Doe.
        i.creditCardName = QStringLiteral("Jane Doe");
        i.creditCardExpireMonth = 3;
        i.creditCardExpireYear = 2027;
        return i;
    }
    static GatewayInvoice bank()
    {
        GatewayInvoice i = card();
        // The trailing "|C" is dropped: the company is sent as "Acme Heating" under company,
        // checkname and account_name.
        i.customerName = QStringLiteral("Acme Heating|C");
        i.serviceType = 1;
        // In this example checkaba comes out as 011000028 (the text after the first three
        // characters) and checkaccount as 123-45 (creditCardName after its first word).
        i.creditCardNumber = QStringLiteral("627011000028");
        i.creditCardName = QStringLiteral("S 123-45");
        i.paymentMethod = QStringLiteral("EFT");
        return i;
    }
    ComposedRequest compose(const GatewayInvoice &i, TVaultStatus s) { return ComposeTransactRequest(i, s, settings()); }

    // The seven entries that start every composed request, in order. The defaults match the
    // constructor's credentials; the test-mode test passes other pairs.
    static Entries common(const char *user = "merchant", const char *password = "s3cret&key")
    {
        return {e("username", QString::fromLatin1(user)), e("password", QString::fromLatin1(password)),
                e("amount", QStringLiteral("149.00")), e("type", QStringLiteral("sale")),
                e("customer_vault_id", QStringLiteral("AR_1234")), e("orderid", QStringLiteral("500101")),
                e("orderdescription", QStringLiteral("Invoice 500101 - Monthly service"))};
    }
};

} // namespace

TEST(FormEncode, KeepsTheSafeCharactersAndEscapesEveryOtherByte)
{
    // Letters, digits and *@._-$!'() pass through and a blank becomes '+'. Every other byte, '~'
    // included, becomes %XX with upper-case hex, and non-Latin text is taken as UTF-8 first, so ñ
    // yields two escapes.
    EXPECT_EQ(FormEncode(QStringLiteral("Az09*@._-$!'()")), "Az09*@._-$!'()");
    EXPECT_EQ(FormEncode(QStringLiteral("Acme Heating")), "Acme+Heating");
    EXPECT_EQ(FormEncode(QStringLiteral("a&b=c+d%e/f?g#h~")), "a%26b%3Dc%2Bd%25e%2Ff%3Fg%23h%7E");
    EXPECT_EQ(FormEncode(QStringLiteral("Nuñez\r\n")), "Nu%C3%B1ez%0D%0A");
}

TEST(FormatGatewayAmount, DropsSignsAndGroupingAndWritesTwoDecimals)
{
    // Traced: "0.005" rounds up to 0.01, "-12" loses its sign, "$1,234.50" loses the $ and the
    // grouping, and unparsable or empty text gives 0.00. Surrounding blanks are ignored.
    const std::pair<const char *, const char *> cases[] = {
        {"1234.5", "1234.50"}, {"$1,234.50", "1234.50"}, {"1,234,567.891", "1234567.89"},
        {"0.005", "0.01"},     {"-12", "12.00"},         {"not a number", "0.00"},
        {"", "0.00"},          {"  7 ", "7.00"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(FormatGatewayAmount(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

TEST(TransactRequest, ReplacesInPlaceRemovesOnEmptyAndEncodesOnce)
{
    TransactRequest r;
    r.Set(QStringLiteral("a"), QStringLiteral("1"));
    r.Set(QStringLiteral("b"), QStringLiteral("2"));
    r.Set(QStringLiteral("c"), QStringLiteral("3"));
    // Replacing "a" keeps its first position. Setting "b" to empty removes it, and setting an
    // absent name to empty adds nothing.
    r.Set(QStringLiteral("a"), QStringLiteral("one"));
    r.Set(QStringLiteral("b"), QString());
    r.Set(QStringLiteral("absent"), QString());
    EXPECT_EQ(r.Entries(), (Entries{e("a", QStringLiteral("one")), e("c", QStringLiteral("3"))}));
    // Asking for "A" finds "a", so Value matches names without regard to case.
    EXPECT_EQ(r.Value(QStringLiteral("A")), QStringLiteral("one"));
    r.Set(QStringLiteral("c"), QStringLiteral("50% off & more = +1"));
    // Body joins name=value pairs with '&' and encodes each value once by FormEncode's rules: '%'
    // becomes %25 and '+' becomes %2B.
    EXPECT_EQ(r.Body(), "a=one&c=50%25+off+%26+more+%3D+%2B1");
}

TEST_F(Compose, PlainSaleCarriesTheCommonEntriesInOrder)
{
    const ComposedRequest c = compose(card(), TVaultStatus::vsReady);
    // With status vsReady, a known customer and a positive amount, the request is a plain sale
    // holding only the common entries.
    EXPECT_FALSE(c.skip);
    EXPECT_EQ(c.request.Entries(), common());
}

TEST_F(Compose, TestModeSellsWithTheTestAccountSetting)
{
    settings().SetTestMode(true);
    // With test mode on and no test credentials set, the request uses the default pair shown here;
    // once test credentials are set, they replace it.
    EXPECT_EQ(compose(card(), TVaultStatus::vsReady).request.Entries(), common("demo", "vorpalix"));
    settings().SetTestUsername(QStringLiteral("sandbox"));
    settings().SetTestPassword(QStringLiteral("other"));
    EXPECT_EQ(compose(card(), TVaultStatus::vsReady).request.Entries(), common("sandbox", "other"));
}

TEST_F(Compose, AddingACardCustomerTakesTheHolderNamesInPlace)
{
    // This setting names the merchant-defined field that carries paymentMethod: "3" yields
    // merchant_defined_field_3=VISA.
    settings().SetmdfPaymentMethod(QStringLiteral("3"));
    const ComposedRequest c = compose(card(), TVaultStatus::vsAddCustomer);
    Entries expected = common();
    // For adding a card customer the order is vault action, holder names, address, merchant field,
    // ccexp, ccnumber, then payment.
    expected << e("customer_vault", QStringLiteral("add_customer")) << e("firstname", QStringLiteral("Jane"))
             << e("lastname", QStringLiteral("Doe")) << e("address1", QStringLiteral("12 Oak St"))
             << e("city", QStringLiteral("Springfield")) << e("state", QStringLiteral("IL"))
             << e("zip", QStringLiteral("62701")) << e("merchant_defined_field_3", QStringLiteral("VISA"))
             << e("ccexp", QStringLiteral("0327")) << e("ccnumber", QStringLiteral("4111111111111111"))
             << e("payment", QStringLiteral("creditcard"));
    EXPECT_FALSE(c.skip);
    EXPECT_EQ(c.request.Entries(), expected); // no address2: it is empty
}

TEST_F(Compose, AddingABankCompanyEncodesItsNameOnceInTheBody)
{
    // Adding a bank customer sends company instead of first and last names. It adds check entries
    // with fixed holder type, account type and sec_code.
    const ComposedRequest c = compose(bank(), TVaultStatus::vsAddCustomer);
    Entries expected = common();
    expected << e("customer_vault", QStringLiteral("add_customer")) << e("company", QStringLiteral("Acme Heating"))
             << e("address1", QStringLiteral("12 Oak St")) << e("city", QStringLiteral("Springfield"))
             << e("state", QStringLiteral("IL")) << e("zip", QStringLiteral("62701"))
             << e("checkname", QStringLiteral("Acme Heating")) << e("checkaba", QStringLiteral("011000028"))
             << e("checkaccount", QStringLiteral("123-45"))
             << e("account_holder_type", QStringLiteral("personal"))
             << e("account_type", QStringLiteral("checking")) << e("account_name", QStringLiteral("Acme Heating"))
             << e("payment", QStringLiteral("check")) << e("sec_code", QStringLiteral("PPD"));
    EXPECT_EQ(c.request.Entries(), expected);
    // Checked on the body: the blank in the company becomes '+' and the '&' in the password
    // becomes %26, so no value is encoded twice.
    EXPECT_TRUE(c.request.Body().contains("&company=Acme+Heating&"));
    EXPECT_TRUE(c.request.Body().contains("&password=s3cret%26key&"));
}

TEST_F(Compose, UpdatesCarryNoAddressAndTheirOwnOrder)
{
    settings().SetmdfPaymentMethod(QStringLiteral("2"));
    // A one-word holder name is sent as lastname only, with no firstname entry.
    GatewayInvoice oneWordHolder = card();
    oneWordHolder.creditCardName = QStringLiteral("Cher");
    Entries account = common();
    // An account update puts the merchant field before the names and sends no address entries.
    account << e("customer_vault", QStringLiteral("update_customer"))
            << e("merchant_defined_field_2", QStringLiteral("VISA")) << e("lastname", QStringLiteral("Cher"))
            << e("ccexp", QStringLiteral("0327")) << e("ccnumber", QStringLiteral("4111111111111111"))
            << e("payment", QStringLiteral("creditcard"));
    EXPECT_EQ(compose(oneWordHolder, TVaultStatus::vsUpdateAccount).request.Entries(), account);

    Entries name = common();
    name << e("customer_vault", QStringLiteral("update_customer")) << e("firstname", QStringLiteral("John"))
         << e("lastname", QStringLiteral("Smith"));
    // A name update takes the names from customerName split at "|||", not from the card holder.
    EXPECT_EQ(compose(card(), TVaultStatus::vsUpdateName).request.Entries(), name);
}

TEST_F(Compose, MerchantFieldOnlyForAPositiveNumber)
{
    // A zero, empty, negative or non-numeric setting leaves out every merchant_defined_field
    // entry.
    for (const char *setting : {"0", "Undefined", "", "-2", "x3"}) {
        settings().SetmdfPaymentMethod(QString::fromLatin1(setting));
        const ComposedRequest c = compose(card(), TVaultStatus::vsAddCustomer);
        for (const auto &entry : c.request.Entries())
            EXPECT_FALSE(entry.first.startsWith(QStringLiteral("merchant_defined_field"))) << setting;
    }
}

TEST_F(Compose, ExpiryIsTwoDigitMonthAndLastTwoOfTheYear)
{
    // ccexp is the two-digit month followed by the year modulo 100: 1/7 gives "0107" and 10/2100
    // gives "1000".
    const std::tuple<int, int, const char *> cases[] = {{12, 2026, "1226"}, {1, 7, "0107"}, {3, 2027, "0327"},
                                                        {10, 2100, "1000"}};
    for (const auto &[month, year, text] : cases) {
        GatewayInvoice i = card();
        i.creditCardExpireMonth = month;
        i.creditCardExpireYear = year;
        EXPECT_EQ(compose(i, TVaultStatus::vsAddCustomer).request.Value(QStringLiteral("ccexp")),
                  QString::fromLatin1(text));
    }
}

TEST_F(Compose, SkipsWithTheirEntryTexts)
{
    GatewayInvoice unknownKind = card();
    unknownKind.serviceType = 0;
    GatewayInvoice noCustomer = card();
    // -1 is what fromRow yields for a missing id; the skip text shows it as AR_-1.
    noCustomer.billingCustomerId = -1;
    GatewayInvoice zero = card();
    zero.paymentAmount = Currency();
    GatewayInvoice negative = card();
    // The skip text keeps the sign, "Amount: -5.00", unlike FormatGatewayAmount.
    negative.paymentAmount = Currency::fromCents(-500);
    // What follows "Vault ID: " for card(): the prefixed id, the name with "|||" shown as a blank,
    // and the amount with two decimals, all joined by CR LF.
    const QString tail = QStringLiteral("AR_1234\r\nCustomer Name: John Smith\r\nAmount: 149.00");
    const struct
    {
        GatewayInvoice invoice;
        TVaultStatus status;
        QString text;
    } cases[] = {
        {card(), TVaultStatus::vsNotQueried, QStringLiteral("Skipped: Unknown Customer Vault status.\r\nVault ID: ") + tail},
        {card(), TVaultStatus::vsNoAccountInfo,
         QStringLiteral("Skipped: Customer found in vault but lacks account info and did not have account info in "
                        "SW21 to auto update them.\r\nVault ID: ") + tail},
        {card(), TVaultStatus::vsNotFound,
         QStringLiteral("Skipped: Could not find customer in vault and did not have account info in SW21 to auto "
                        "add them.\r\nVault ID: ") + tail},
        {unknownKind, TVaultStatus::vsAddCustomer,
         QStringLiteral("Skipped: Could not add new customer. Could not figure out payment method.\r\nVault ID: ") + tail},
        {unknownKind, TVaultStatus::vsUpdateAccount,
         QStringLiteral("Skipped: Could not update customer payment info. Could not figure out payment "
                        "method.\r\nVault ID: ") + tail},
        {card(), TVaultStatus::vsNoCustomerId,
         QStringLiteral("Skipped: The invoice has no billing customer id.\r\nVault ID: ") + tail},
        // A sale is never composed for the shared id of invoices without one...
        {noCustomer, TVaultStatus::vsReady,
         QStringLiteral("Skipped: The invoice has no billing customer id.\r\nVault ID: AR_-1\r\nCustomer Name: John "
                        "Smith\r\nAmount: 149.00")},
        {noCustomer, TVaultStatus::vsAddCustomer,
         QStringLiteral("Skipped: The invoice has no billing customer id.\r\nVault ID: AR_-1\r\nCustomer Name: John "
                        "Smith\r\nAmount: 149.00")},
        // ...nor for an amount that is not above zero.
        {zero, TVaultStatus::vsReady,
         QStringLiteral("Skipped: Amount is not positive.\r\nVault ID: AR_1234\r\nCustomer Name: John "
                        "Smith\r\nAmount: 0.00")},
        {negative, TVaultStatus::vsAddCustomer,
         QStringLiteral("Skipped: Amount is not positive.\r\nVault ID: AR_1234\r\nCustomer Name: John "
                        "Smith\r\nAmount: -5.00")},
    };
    // A skipped request still holds the common entries, checked here through orderid.
    for (const auto &c : cases) {
        const ComposedRequest r = compose(c.invoice, c.status);
        EXPECT_TRUE(r.skip) << int(c.status);
        EXPECT_EQ(r.skipText, c.text) << int(c.status);
        EXPECT_EQ(r.request.Value(QStringLiteral("orderid")), QStringLiteral("500101"));
    }
    // A vault error skips with an empty text, unlike every other skip case.
    const ComposedRequest vaultError = compose(card(), TVaultStatus::vsVaultError);
    EXPECT_TRUE(vaultError.skip);
    EXPECT_TRUE(vaultError.skipText.isEmpty());
}

TEST_F(Compose, InvoiceRowsAreReadWithMissingIdsAsMinusOne)
{
    // Invoices are read from the profile's invoice table.
    MemoryTable &t = profile->Invoices().Table();
    MemRecord r = t.newRecord();
    r.setValue(QStringLiteral("InvoiceNo"), QStringLiteral("500101"));
    r.setValue(QStringLiteral("AR_BillingCustomerID"), 70000);
    r.setValue(QStringLiteral("CustomerName"), QStringLiteral("Steven|||Allen"));
    r.setValue(QStringLiteral("PaymentAmount"), QVariant::fromValue(Currency::fromCents(14900)));
    r.setValue(QStringLiteral("Address2"), QStringLiteral("Apt 7"));
    r.setValue(QStringLiteral("PaymentMethod"), QStringLiteral("VISA"));
    r.setValue(QStringLiteral("ServiceType"), 2);
    r.setValue(QStringLiteral("CreditCardNumber"), QStringLiteral("6011869879730911"));
    r.setValue(QStringLiteral("CreditCardName"), QStringLiteral("Steven Allen"));
    r.setValue(QStringLiteral("CreditCardExpireMonth"), 6);
    r.setValue(QStringLiteral("CreditCardExpireYear"), 2028);
    r.setValue(QStringLiteral("VaultType"), 0);
    r.setValue(QStringLiteral("Finalized"), 2);
    const int row = t.append(r);
    // The same record is appended a second time with a new number and a null customer id.
    r.setValue(QStringLiteral("InvoiceNo"), QStringLiteral("500424"));
    r.setNull(QStringLiteral("AR_BillingCustomerID"));
    const int noCustomer = t.append(r);

    const GatewayInvoice i = GatewayInvoice::fromRow(t, row);
    EXPECT_EQ(i.invoiceNo, QStringLiteral("500101"));
    EXPECT_EQ(i.billingCustomerId, 70000);
    EXPECT_EQ(i.customerName, QStringLiteral("Steven|||Allen"));
    EXPECT_EQ(i.paymentAmount, Currency::fromCents(14900));
    EXPECT_EQ(i.address2, QStringLiteral("Apt 7"));
    EXPECT_EQ(i.paymentMethod, QStringLiteral("VISA"));
    EXPECT_EQ(i.serviceType, 2);
    EXPECT_EQ(i.creditCardNumber, QStringLiteral("6011869879730911"));
    EXPECT_EQ(i.creditCardName, QStringLiteral("Steven Allen"));
    EXPECT_EQ(i.creditCardExpireMonth, 6);
    EXPECT_EQ(i.creditCardExpireYear, 2028);
    EXPECT_EQ(i.finalized, 2);
    // True for this row, which has a card number, a holder name and an expiry.
    EXPECT_TRUE(i.HasUsableAccountData());
    EXPECT_EQ(GatewayInvoice::fromRow(t, noCustomer).billingCustomerId, -1);
}

TEST(GatewayHost, OnlyAHostAndAnOptionalPortAreTaken)
{
    // A host name, an IPv4 address or a bracketed IPv6 address is taken, each with an optional
    // port, and case does not matter. Schemes, paths, user parts, queries, fragments, blanks,
    // empty labels, a leading hyphen and a non-numeric or six-digit port are refused.
    for (const char *host : {"secure.payscapegateway.com", "127.0.0.1:8443", "[::1]:443", "gw-1.example", "LOCALHOST"})
        EXPECT_TRUE(IsValidGatewayHost(QString::fromLatin1(host))) << host;
    for (const char *host : {"", "https://gw.example", "gw.example/api", "user@gw.example", "gw.example:https",
                             "gw example", "gw.example?x=1", "gw.example#x", "-gw.example", "gw.example:123456",
                             "gw..example", " gw.example"})
        EXPECT_FALSE(IsValidGatewayHost(QString::fromLatin1(host))) << host;
}
