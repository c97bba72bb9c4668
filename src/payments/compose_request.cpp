/*
 * Composes the gateway's sale request for one invoice, given its vault lookup status and the
 * profile's gateway settings, and decides whether it must be skipped. Credentials, amount, vault
 * id, order id and description are set before anything is decided, so even a skipped request
 * carries the amount that is logged. The status can then be downgraded when the invoice lacks a
 * customer id. A sale of zero or less is skipped; otherwise each status adds its vault fields or a
 * skip reason. The skip text finally gets the vault id, display name and the amount as it stands
 * in the request.
 */
#include "payments/compose_request.h"

#include "invoices/payment_text.h"
#include "payments/customer_name.h"
#include "payments/gateway_invoice.h"
#include "payments/payscape.h"
#include "platform/platform.h"
#include "platform/regional_settings.h"

namespace {

using namespace CustomerName;

// "%.2d" of the month, then the year written with at least two digits and
// cut to its last two characters.
QString expiry(int month, int year)
{
    // The "%.2d" precision pads with zeros to two digits. Month 3 of year 2027 gives "03" + "27" =
    // "0327", and year 5 gives "05".
    return QString::asprintf("%.2d", month) + QString::asprintf("%.2d", year).right(2);
}

// Digits, "+", "-" and the decimal separator.
QString accountNumber(const QString &text)
{
    // The separator follows the regional settings, so with "," as decimal separator a "." is
    // dropped. For example, "12-34 56" becomes "12-3456".
    const QChar decimal = Platform::regional().decimalSeparator();
    QString out;
    for (const QChar c : text) {
        if ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == decimal)
            out += c;
    }
    return out;
}

// An empty or non-numeric setting gives 0. No merchant field is then set, because only numbers
// above zero are used: "5" sets merchant_defined_field_5.
int merchantFieldNumber(const QString &setting)
{
    bool ok = false;
    const int n = setting.toInt(&ok, 10);
    return ok ? n : 0;
}

void setNames(TransactRequest &r, const QString &customerName)
{
    // A company gets only the "company" field; a person's name is split into first and last parts
    // instead.
    if (IsCompanyName(customerName)) {
        r.Set(QStringLiteral("company"), DisplayName(customerName));
    } else {
        r.Set(QStringLiteral("firstname"), FirstNamePart(customerName));
        r.Set(QStringLiteral("lastname"), LastNamePart(customerName));
    }
}

void setPaymentMethod(TransactRequest &r, const GatewayInvoice &invoice, const TPelPayscape &settings)
{
    const int n = merchantFieldNumber(settings.mdfPaymentMethod());
    if (n > 0)
        r.Set(QStringLiteral("merchant_defined_field_") + QString::number(n), invoice.paymentMethod);
}

// False when the service type names no known kind of payment.
bool setPayment(TransactRequest &r, const GatewayInvoice &invoice)
{
    // For checks, the check name and account name both come from the invoice customer's display
    // name.
    if (invoice.serviceType == 1) {
        const QString name = DisplayName(invoice.customerName);
        r.Set(QStringLiteral("checkname"), name);
        r.Set(QStringLiteral("checkaba"), PaymentText::StripRoutingPrefix(invoice.creditCardNumber));
        r.Set(QStringLiteral("checkaccount"), accountNumber(invoice.creditCardName));
        r.Set(QStringLiteral("account_holder_type"), QStringLiteral("personal"));
        r.Set(QStringLiteral("account_type"), QStringLiteral("checking"));
        r.Set(QStringLiteral("account_name"), name);
        r.Set(QStringLiteral("payment"), QStringLiteral("check"));
        r.Set(QStringLiteral("sec_code"), QStringLiteral("PPD"));
        return true;
    }
    // For cards, the name split from the card holder's name overwrites any firstname and lastname
    // that setNames set just before. The add and update paths rely on that order.
    if (invoice.serviceType == 2) {
        r.Set(QStringLiteral("ccexp"), expiry(invoice.creditCardExpireMonth, invoice.creditCardExpireYear));
        r.Set(QStringLiteral("ccnumber"), invoice.creditCardNumber);
        r.Set(QStringLiteral("firstname"), FirstNamePart(invoice.creditCardName));
        r.Set(QStringLiteral("lastname"), LastNamePart(invoice.creditCardName));
        r.Set(QStringLiteral("payment"), QStringLiteral("creditcard"));
        return true;
    }
    return false;
}

// These are the statuses that lead to a sale actually being sent, so only they are checked for a
// missing customer id and a non-positive amount.
bool isSale(TVaultStatus status)
{
    switch (status) {
    case TVaultStatus::vsReady:
    case TVaultStatus::vsAddCustomer:
    case TVaultStatus::vsUpdateAccount:
    case TVaultStatus::vsUpdateName:
        return true;
    default:
        return false;
    }
}

} // namespace

ComposedRequest ComposeTransactRequest(const GatewayInvoice &invoice, TVaultStatus status,
                                       const TPelPayscape &settings)
{
    ComposedRequest out;
    TransactRequest &r = out.request;
    const QString vaultId = VaultIdOf(settings.Prefix(), invoice.billingCustomerId);
    // The amount is first written with four decimals before gateway formatting.
    const QString amount = FormatGatewayAmount(invoice.paymentAmount.toPlainString(4));
    const bool test = settings.TestMode();
    r.Set(QStringLiteral("username"), test ? settings.TestUsername() : settings.Username());
    r.Set(QStringLiteral("password"), test ? settings.TestPassword() : settings.Password());
    r.Set(QStringLiteral("amount"), amount);
    r.Set(QStringLiteral("type"), QStringLiteral("sale"));
    r.Set(QStringLiteral("customer_vault_id"), vaultId);
    r.Set(QStringLiteral("orderid"), invoice.invoiceNo);
    r.Set(QStringLiteral("orderdescription"),
          QStringLiteral("Invoice ") + invoice.invoiceNo + QStringLiteral(" - ") + settings.BillingDesc());

    QString skipText;
    // A missing customer id is stored as -1, which every such invoice
    // shares: its vault record would be another customer's.
    if (isSale(status) && invoice.billingCustomerId <= 0)
        status = TVaultStatus::vsNoCustomerId;
    // Rounding to cents decides the skip. For example, 0.004 rounds to zero and is skipped rather
    // than sent.
    const Currency rounded = invoice.paymentAmount.rounded(2);
    if (isSale(status) && rounded <= Currency()) {
        // The amount text has lost its sign; the entry shows the real one.
        r.Set(QStringLiteral("amount"), (rounded < Currency() ? QStringLiteral("-") : QString()) + amount);
        skipText = QStringLiteral("Skipped: Amount is not positive.\r\nVault ID: ");
    } else {
        // Statuses that are not sales skip the amount check and come here, where each one adds its
        // own reason.
        switch (status) {
        case TVaultStatus::vsReady:
            break;
        case TVaultStatus::vsAddCustomer:
            r.Set(QStringLiteral("customer_vault"), QStringLiteral("add_customer"));
            setNames(r, invoice.customerName);
            r.Set(QStringLiteral("address1"), invoice.address1);
            r.Set(QStringLiteral("address2"), invoice.address2);
            r.Set(QStringLiteral("city"), invoice.city);
            r.Set(QStringLiteral("state"), invoice.state);
            r.Set(QStringLiteral("zip"), invoice.zip);
            setPaymentMethod(r, invoice, settings);
            if (!setPayment(r, invoice))
                skipText = QStringLiteral(
                    "Skipped: Could not add new customer. Could not figure out payment method.\r\nVault ID: ");
            break;
        case TVaultStatus::vsUpdateAccount:
            r.Set(QStringLiteral("customer_vault"), QStringLiteral("update_customer"));
            setPaymentMethod(r, invoice, settings);
            setNames(r, invoice.customerName);
            if (!setPayment(r, invoice))
                skipText = QStringLiteral("Skipped: Could not update customer payment info. Could not figure out "
                                          "payment method.\r\nVault ID: ");
            break;
        case TVaultStatus::vsUpdateName:
            r.Set(QStringLiteral("customer_vault"), QStringLiteral("update_customer"));
            setNames(r, invoice.customerName);
            break;
        case TVaultStatus::vsNotQueried:
            skipText = QStringLiteral("Skipped: Unknown Customer Vault status.\r\nVault ID: ");
            break;
        case TVaultStatus::vsNoAccountInfo:
            skipText = QStringLiteral("Skipped: Customer found in vault but lacks account info and did not have "
                                      "account info in SW21 to auto update them.\r\nVault ID: ");
            break;
        case TVaultStatus::vsNotFound:
            skipText = QStringLiteral("Skipped: Could not find customer in vault and did not have account info in "
                                      "SW21 to auto add them.\r\nVault ID: ");
            break;
        case TVaultStatus::vsNoCustomerId:
            skipText = QStringLiteral("Skipped: The invoice has no billing customer id.\r\nVault ID: ");
            break;
        case TVaultStatus::vsVaultError:
            // A vault error is skipped without any text, so it produces no report entry.
            out.skip = true;
            break;
        }
    }
    if (!skipText.isEmpty()) {
        out.skip = true;
        // The amount is read back from the request, so a non-positive skip shows its restored
        // sign.
        out.skipText = skipText + vaultId + QStringLiteral("\r\nCustomer Name: ") + DisplayName(invoice.customerName)
            + QStringLiteral("\r\nAmount: ") + r.Value(QStringLiteral("amount"));
    }
    return out;
}
