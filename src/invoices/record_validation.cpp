/*
 * Checks one invoice record and appends one line of text per problem found. Whether CreditCardName
 * reads as a card holder's name decides between the card checks and the bank-account checks. The
 * bank branch may swap the two card fields in the record itself before checking.
 */
#include "invoices/record_validation.h"

#include "invoices/credit_card_checker.h"
#include "invoices/invoice_record.h"
#include "invoices/payment_text.h"

using namespace PaymentText;

namespace {

const QString kCardName = QStringLiteral("CreditCardName");
const QString kCardNumber = QStringLiteral("CreditCardNumber");

void checkCard(const InvoiceRecord &record, QStringList &errors, const ValidationSwitches &switches,
               const QDate &today)
{
    // A missing or unreadable year or month reads as 0, so such a card counts as expired. In month
    // 5 of year Y, an expiry of month 4 of Y is expired and month 5 of Y is not.
    const int year = ReadWholeNumber(record.Value(QStringLiteral("CreditCardExpireYear"))).value_or(0);
    const int month = ReadWholeNumber(record.Value(QStringLiteral("CreditCardExpireMonth"))).value_or(0);
    if (year < today.year() || (year == today.year() && month < today.month()))
        errors.append(QStringLiteral("Card has expired"));

    if (switches.cardNumbers) {
        const TCreditCardChecker checker;
        const QString number = DigitsOnly(record.Value(kCardNumber));
        QString reason;
        if (checker.Check(number, reason))
            errors.append(QStringLiteral("Invalid card - Type: ") + checker.CardType(number) +
                          QStringLiteral(" Error: ") + reason);
    }
}

void checkBankAccount(InvoiceRecord &record, QStringList &errors, const ValidationSwitches &switches)
{
    // For a bank account, CreditCardNumber holds the routing number (with its prefix stripped) and
    // CreditCardName holds the account number.
    QString routing = StripRoutingPrefix(record.Value(kCardNumber));
    QString account = record.Value(kCardName);
    // Entered the wrong way round: the 9-character value is the routing number.
    const bool exchange = (account.size() == 9 && routing.size() != 9) ||
                          (account.size() == 9 && routing.size() == 9 && HasValidRoutingCheckDigit(account) &&
                           !HasValidRoutingCheckDigit(routing));
    // The swap is written back to the record before the switch is tested, so it happens even when
    // routing checks are off.
    if (exchange) {
        std::swap(routing, account);
        record.SetValue(kCardNumber, routing);
        record.SetValue(kCardName, account);
    }
    if (!switches.routingNumbers)
        return;
    const std::optional<int> number = ReadWholeNumber(routing);
    if (!number || *number == -1)
        errors.append(QStringLiteral("Routing # is not a number"));
    // A routing number of the wrong length gets a length error and can also get the not-a-number
    // error.
    if (routing.size() < 9)
        errors.append(QStringLiteral("Routing # too short"));
    if (routing.size() > 9)
        errors.append(QStringLiteral("Routing # too long"));
    if (routing.size() == 9 && !HasValidRoutingCheckDigit(routing))
        errors.append(QStringLiteral("Invalid check digit in routing number"));
}

} // namespace

bool ValidateInvoiceRecord(InvoiceRecord &record, QStringList &errors, const ValidationSwitches &switches,
                           const QDate &today)
{
    errors.clear();
    if (record.IsEmpty()) {
        errors.append(QStringLiteral("Empty billing record"));
        return false;
    }
    // An amount that cannot be read counts as zero, and so as an error.
    const Currency amount = ReadAmount(record.Value(QStringLiteral("PaymentAmount"))).value_or(Currency());
    if (amount <= Currency())
        errors.append(QStringLiteral("Payment amount is: $0.00"));
    if (record.Value(QStringLiteral("CustomerName")).compare(QStringLiteral("|||"), Qt::CaseInsensitive) == 0)
        errors.append(QStringLiteral("Customer name is blank"));

    // The card and bank checks run only when both card fields hold text.
    if (!record.Value(kCardName).isEmpty() && !record.Value(kCardNumber).isEmpty()) {
        if (IsCardHolderName(record.Value(kCardName)))
            checkCard(record, errors, switches, today);
        else
            checkBankAccount(record, errors, switches);
    }
    return errors.isEmpty();
}
