// Payment data rules, the card checker and the checks of one invoice.
#include "invoices/credit_card_checker.h"
#include "invoices/invoice_record.h"
#include "invoices/payment_text.h"
#include "invoices/profile_invoices.h"
#include "invoices/record_validation.h"
#include "settings/profile.h"
#include "table_test_support.h"
#include "test_platform.h"

#include <gtest/gtest.h>

using namespace PaymentText;

namespace {

// A fixed date passed to ValidateInvoiceRecord, so the expiry checks do not depend on any clock;
// December 2026 is its month.
const QDate kToday(2026, 12, 13);

InvoiceRecord cardRecord(const QString &number = QStringLiteral("4111111111111111"), const QString &month = QStringLiteral("12"),
                         const QString &year = QStringLiteral("2028"))
{
    return InvoiceRecord({{QStringLiteral("InvoiceNo"), QStringLiteral("500101")},
                          {QStringLiteral("PaymentAmount"), QStringLiteral("29.95")},
                          {QStringLiteral("CustomerName"), QStringLiteral("Ann|||Lee")},
                          {QStringLiteral("CreditCardName"), QStringLiteral("Ann Lee")},
                          {QStringLiteral("CreditCardNumber"), number},
                          {QStringLiteral("CreditCardExpireMonth"), month},
                          {QStringLiteral("CreditCardExpireYear"), year}});
}

// The account number goes in CreditCardName and the routing number in CreditCardNumber, the two
// fields the bank checks read.
InvoiceRecord bankRecord(const QString &account, const QString &routing)
{
    return InvoiceRecord({{QStringLiteral("InvoiceNo"), QStringLiteral("500102")},
                          {QStringLiteral("PaymentAmount"), QStringLiteral("10")},
                          {QStringLiteral("CustomerName"), QStringLiteral("Bo|||Ek")},
                          {QStringLiteral("CreditCardName"), account},
                          {QStringLiteral("CreditCardNumber"), routing}});
}

// Takes the record by value, so an exchange made by the validation stays out of the caller's
// record. The stale entry shows that the list is replaced rather than appended to. The return
// value must agree with whether the list ends empty.
QStringList problems(InvoiceRecord record, ValidationSwitches switches = {})
{
    QStringList errors{QStringLiteral("left over from before")};
    const bool valid = ValidateInvoiceRecord(record, errors, switches, kToday);
    EXPECT_EQ(valid, errors.isEmpty());
    return errors;
}

TEST(InvoiceRecordTest, NamesIgnoreCaseAndEmptyValuesRemovePairs)
{
    // Two spellings of one name: the first pair keeps its value and its spelling, the second is
    // dropped, and the pair with an empty value is never stored.
    InvoiceRecord r({{QStringLiteral("creditCardExpireMonth"), QStringLiteral("7")},
                     {QStringLiteral("CreditCardExpireMonth"), QStringLiteral("9")},
                     {QStringLiteral("Zip"), QString()}});
    EXPECT_EQ(r.Value(QStringLiteral("CREDITCARDEXPIREMONTH")), QStringLiteral("7"));
    EXPECT_EQ(r.Count(), 1);
    EXPECT_FALSE(r.Has(QStringLiteral("Zip")));
    EXPECT_EQ(r.Value(QStringLiteral("Absent")), QString());

    // Setting a value through another spelling keeps the stored spelling, and setting it empty
    // removes the pair.
    r.SetValue(QStringLiteral("CreditCardExpireMonth"), QStringLiteral("8"));
    EXPECT_EQ(r.Pairs().first().first, QStringLiteral("creditCardExpireMonth"));
    EXPECT_EQ(r.Value(QStringLiteral("creditcardexpiremonth")), QStringLiteral("8"));
    r.SetValue(QStringLiteral("CreditCardExpireMonth"), QString());
    EXPECT_TRUE(r.IsEmpty());
}

TEST(PaymentTextTest, CardHolderNameOrAccountNumber)
{
    // Judging by these cases, text that reads as a nonzero integer once one leading S or s is
    // dropped is an account number. Empty text, '0', 'S0', embedded spaces and a doubled S all
    // count as a holder name.
    const struct { const char *text; bool holder; } cases[] = {
        {"Ann Lee", true}, {"Zoë Nuñez", true}, {"Sam", true}, {"S", true}, {"", true}, {"0", true},
        {"S0", true}, {"12 34", true}, {"123456789", false}, {"S12345678", false}, {"s987", false},
        {"-42", false}, {"SS123", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsCardHolderName(QString::fromUtf8(c.text)), c.holder) << c.text;
}

TEST(PaymentTextTest, CleaningCardNumbers)
{
    // CleanCardNumber drops dashes and, when there are dashes, every digit after the sixteenth.
    // Spaces survive it, while DigitsOnly keeps the digits alone.
    const struct { const char *text; const char *clean; const char *digits; } cases[] = {
        {"4111-1111-1111-1111-123", "4111111111111111", "4111111111111111"},
        {"4111-1111-1111-1111", "4111111111111111", "4111111111111111"},
        {"4111111111111111-12", "4111111111111111", "4111111111111111"},
        // More than 16 digits and no "-": the digits stay, so the checker
        // can call the number too long for its brand.
        {"55000000000000041", "55000000000000041", "55000000000000041"},
        {"4111 1111 1111 1111", "4111 1111 1111 1111", "4111111111111111"},
        {"", "", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CleanCardNumber(QLatin1StringView(c.text)), QLatin1StringView(c.clean)) << c.text;
        EXPECT_EQ(DigitsOnly(QLatin1StringView(c.text)), QLatin1StringView(c.digits)) << c.text;
    }
}

TEST(PaymentTextTest, RoutingPrefixAndCheckDigit)
{
    for (const char *prefix : {"627", "636", "637", "699"})
        EXPECT_EQ(StripRoutingPrefix(QLatin1StringView(prefix) + QStringLiteral("011000015")), QStringLiteral("011000015"));
    // The prefix 628 is not removed, and no prefix is removed when the length is 11 or 13.
    EXPECT_EQ(StripRoutingPrefix(QStringLiteral("628011000015")), QStringLiteral("628011000015"));
    EXPECT_EQ(StripRoutingPrefix(QStringLiteral("63701100001")), QStringLiteral("63701100001"));
    EXPECT_EQ(StripRoutingPrefix(QStringLiteral("6370110000155")), QStringLiteral("6370110000155"));

    // These values agree with the ABA weights 3, 7, 1 over the first eight characters. For
    // 011000015 the sum is 0+7+1+0+0+0+0+7 = 15, and (10 - 15 mod 10) mod 10 = 5. For 02100002 the
    // sum is 29, which gives 1.
    EXPECT_EQ(RoutingCheckDigit(QStringLiteral("011000015")), 5);
    EXPECT_EQ(RoutingCheckDigit(QStringLiteral("02100002")), 1);
    // Fewer than eight characters give -1.
    EXPECT_EQ(RoutingCheckDigit(QStringLiteral("0110000")), -1);
    EXPECT_EQ(RoutingCheckDigit(QStringLiteral("ABCDEFGH")), 0); // letters count as 0
    EXPECT_TRUE(HasValidRoutingCheckDigit(QStringLiteral("011000015")));
    EXPECT_TRUE(HasValidRoutingCheckDigit(QStringLiteral("021000021")));
    EXPECT_FALSE(HasValidRoutingCheckDigit(QStringLiteral("011000016")));
    // A tenth character fails the check even though the first nine are valid.
    EXPECT_FALSE(HasValidRoutingCheckDigit(QStringLiteral("0110000150")));
}

TEST(CreditCardCheckerTest, BrandsLengthsAndLuhn)
{
    // The invalid field is what Check returns, with true meaning the number is refused. The reason
    // field is the error text, empty when the number passes or its brand is Unknown, and the type
    // field is what CardType reports. VISA passes at 13 or 16 digits, gives the length error at 14
    // or 15, and is short or long below and above those lengths. A last digit changed from a valid
    // number leaves brand and length passing, so only the check digit fails. Numbers starting 51
    // and 55 read as Mastercard, while 56 does not.
    const struct { const char *number; bool invalid; const char *type; const char *reason; } cases[] = {
        {"4111111111111111", false, "VISA", ""},
        {"4222222222222", false, "VISA", ""},
        {"4111111111111112", true, "VISA", "Bad credit card number"},
        {"411111111111111", true, "VISA", "Invalid credit card number length"},
        {"41111111111111", true, "VISA", "Invalid credit card number length"},
        {"411111111111", true, "VISA", "Credit card number is to short"},
        {"41111111111111111", true, "VISA", "Credit card number is to long"},
        {"5500000000000004", false, "Mastercard", ""},
        {"5100000000000009", true, "Mastercard", "Bad credit card number"},
        {"55000000000000041", true, "Mastercard", "Credit card number is to long"},
        {"550000000000000", true, "Mastercard", "Credit card number is to short"},
        {"378282246310005", false, "American Express", ""},
        {"3782822463100051", true, "American Express", "Credit card number is to long"},
        {"341111111111112", true, "American Express", "Bad credit card number"},
        {"6011111111111117", false, "Discover", ""},
        {"601111111111111", true, "Discover", "Credit card number is to short"},
        {"9111111111111111", true, "Unknown", ""},
        {"5611111111111111", true, "Unknown", ""},
        {"4", true, "Unknown", ""},
        {"", true, "Unknown", ""},
    };
    const TCreditCardChecker checker;
    for (const auto &c : cases) {
        // Seeding reason with text shows that Check overwrites it on every call, with an empty
        // string when the number passes.
        QString reason = QStringLiteral("stale");
        EXPECT_EQ(checker.Check(QLatin1StringView(c.number), reason), c.invalid) << c.number;
        EXPECT_EQ(reason, QLatin1StringView(c.reason)) << c.number;
        EXPECT_EQ(checker.CardType(QLatin1StringView(c.number)), QLatin1StringView(c.type)) << c.number;
    }
}

TEST(CreditCardCheckerTest, RegisteringANameAgainReplacesItsValidator)
{
    TCustomCreditCardChecker checker;
    QString reason;
    // With no validators registered, Check returns true and refuses the number.
    EXPECT_TRUE(checker.Check(QStringLiteral("4111111111111111"), reason)); // nobody claims it
    EXPECT_EQ(checker.CardType(QStringLiteral("4111111111111111")), QStringLiteral("Unknown"));

    checker.RegisterValidator<TUnknownCreditCardValidator>(QStringLiteral("First"));
    checker.RegisterValidator<TVISACreditCardValidator>(QStringLiteral("Second"));
    // The catch-all Unknown validator under First is consulted before Second and refuses the VISA
    // number.
    EXPECT_TRUE(checker.Check(QStringLiteral("4111111111111111"), reason)); // "First" takes everything
    // Registering First again swaps its validator for Mastercard. Now Second's VISA validator
    // accepts the number, and numbers that no validator claims read as Unknown.
    checker.RegisterValidator<TMastercardCreditCardValidator>(QStringLiteral("First"));
    EXPECT_FALSE(checker.Check(QStringLiteral("4111111111111111"), reason));
    EXPECT_EQ(checker.CardType(QStringLiteral("5500000000000004")), QStringLiteral("Mastercard"));
    EXPECT_EQ(checker.CardType(QStringLiteral("9111111111111111")), QStringLiteral("Unknown"));
}

// United States regional settings for reading amounts.
class ValidateRecordTest : public ::testing::Test
{
protected:
    TestPlatform platform;
};

TEST_F(ValidateRecordTest, ProblemsComeInTheirOrder)
{
    // 11/2026 falls before kToday's month, so the card has expired. The amount, name and expiry
    // problems are listed in that order.
    InvoiceRecord r = cardRecord(QStringLiteral("4111111111111111"), QStringLiteral("11"), QStringLiteral("2026"));
    r.SetValue(QStringLiteral("PaymentAmount"), QStringLiteral("0.00"));
    r.SetValue(QStringLiteral("CustomerName"), QStringLiteral("|||"));
    EXPECT_EQ(problems(r), (QStringList{QStringLiteral("Payment amount is: $0.00"), QStringLiteral("Customer name is blank"),
                                        QStringLiteral("Card has expired")}));

    // An empty record yields this one problem and no others.
    EXPECT_EQ(problems(InvoiceRecord()), QStringList{QStringLiteral("Empty billing record")});
    EXPECT_EQ(problems(cardRecord()), QStringList());
}

TEST_F(ValidateRecordTest, AmountsAndNames)
{
    // Amounts that are negative, unreadable, empty or written with a thousands separator all
    // report the same $0.00 text. Surrounding spaces are ignored, and any positive amount passes.
    const struct { const char *amount; bool zero; } amounts[] = {
        {"29.95", false}, {"0.0001", false}, {"0", true}, {"", true}, {"abc", true}, {"-5.00", true},
        {"1,234.00", true}, {"  12.5 ", false},
    };
    for (const auto &a : amounts) {
        InvoiceRecord r = cardRecord();
        r.SetValue(QStringLiteral("PaymentAmount"), QLatin1StringView(a.amount));
        EXPECT_EQ(problems(r).contains(QStringLiteral("Payment amount is: $0.00")), a.zero) << a.amount;
    }
    InvoiceRecord blank = cardRecord();
    blank.SetValue(QStringLiteral("CustomerName"), QStringLiteral("|||"));
    EXPECT_EQ(problems(blank), QStringList{QStringLiteral("Customer name is blank")});
    // A name counts as blank only when nothing surrounds the ||| separator; a single space on
    // either side is enough.
    for (const char *name : {"Ann|||", "|||Lee", " |||", "Lakeside Dental|C", "Lee, Ann"}) {
        InvoiceRecord r = cardRecord();
        r.SetValue(QStringLiteral("CustomerName"), QLatin1StringView(name));
        EXPECT_EQ(problems(r), QStringList()) << name;
    }
}

TEST_F(ValidateRecordTest, AmountReadsTheSystemsDecimalSeparatorToo)
{
    // With German settings, both the system's comma and a dot are read as the decimal separator.
    platform.useRegional(FixedRegionalSettings::german());
    for (const char *amount : {"29,95", "29.95"}) {
        InvoiceRecord r = cardRecord();
        r.SetValue(QStringLiteral("PaymentAmount"), QLatin1StringView(amount));
        EXPECT_EQ(problems(r), QStringList()) << amount;
    }
}

TEST_F(ValidateRecordTest, CardExpiry)
{
    // kToday's own month still counts as valid. An empty month expires in 2026 but not in 2027,
    // and an unreadable month or 13 does not expire. An empty year expires.
    const struct { const char *month; const char *year; bool expired; } cases[] = {
        {"12", "2026", false}, {"11", "2026", true}, {"1", "2027", false}, {"12", "2025", true},
        {"", "2026", true}, {"", "2027", false}, {"12", "", true}, {"x", "2027", false}, {"13", "2026", false},
    };
    for (const auto &c : cases) {
        const QStringList found = problems(cardRecord(QStringLiteral("4111111111111111"), QLatin1StringView(c.month),
                                                      QLatin1StringView(c.year)));
        EXPECT_EQ(found.contains(QStringLiteral("Card has expired")), c.expired) << c.month << "/" << c.year;
        // Expiry is the only problem any of these records can raise.
        EXPECT_LE(found.size(), 1);
    }
}

TEST_F(ValidateRecordTest, IncompletePaymentDataIsNotChecked)
{
    // Both switches are on and the card is long expired, yet a record without a number, or without
    // a holder name, yields no problems at all.
    InvoiceRecord noNumber = cardRecord(QString(), QStringLiteral("1"), QStringLiteral("2001"));
    EXPECT_EQ(problems(noNumber, {true, true}), QStringList());
    InvoiceRecord noName = cardRecord(QStringLiteral("123"), QStringLiteral("1"), QStringLiteral("2001"));
    noName.SetValue(QStringLiteral("CreditCardName"), QString());
    EXPECT_EQ(problems(noName, {true, true}), QStringList());
}

TEST_F(ValidateRecordTest, CardNumbersWithTheSwitch)
{
    // The card switch is the first field of ValidationSwitches. Each refused number becomes one
    // line naming the brand and the checker's reason, and an Unknown brand leaves the reason
    // empty. Dashed and spaced forms of valid numbers pass, the dashed one even with a three-digit
    // tail.
    const struct { const char *number; const char *line; } cases[] = {
        {"4111111111111112", "Invalid card - Type: VISA Error: Bad credit card number"},
        {"411111111111111", "Invalid card - Type: VISA Error: Invalid credit card number length"},
        {"411111111111", "Invalid card - Type: VISA Error: Credit card number is to short"},
        {"9111111111111111", "Invalid card - Type: Unknown Error: "},
        {"55000000000000041", "Invalid card - Type: Mastercard Error: Credit card number is to long"},
        {"3782822463100051", "Invalid card - Type: American Express Error: Credit card number is to long"},
        {"4111-1111-1111-1111-123", nullptr},
        {"4111-1111-1111-1111", nullptr},
        {"5500 0000 0000 0004", nullptr},
    };
    for (const auto &c : cases) {
        const QStringList expected = c.line ? QStringList{QLatin1StringView(c.line)} : QStringList();
        EXPECT_EQ(problems(cardRecord(QLatin1StringView(c.number)), {true, false}), expected) << c.number;
    }
    // Without the switch nothing looks at the number.
    EXPECT_EQ(problems(cardRecord(QStringLiteral("not a number"))), QStringList());
}

TEST_F(ValidateRecordTest, BankAccountsAreExchangedWhenEnteredTheWrongWayRound)
{
    // Validation rewrites the record: storedName and storedNumber are what CreditCardName and
    // CreditCardNumber hold afterwards. That is why ValidateInvoiceRecord is called directly here
    // instead of through problems(), which copies the record.
    const struct { const char *account; const char *routing; const char *storedName; const char *storedNumber; } cases[] = {
        // 9 and 10 characters: exchanged.
        {"011000015", "1234567890", "1234567890", "011000015"},
        // Both 9, only the account field has a valid check digit: exchanged.
        {"011000015", "123456789", "123456789", "011000015"},
        // Both 9 and both valid: left alone.
        {"021000021", "011000015", "021000021", "011000015"},
        // A 12-character routing number with its prefix stays as it came...
        {"12345678", "637011000015", "12345678", "637011000015"},
        // ...unless an exchange stores the routing number without it.
        {"011000015", "699123456789", "123456789", "011000015"},
        {"S12345678", "011000015", "S12345678", "011000015"},
    };
    for (const auto &c : cases) {
        InvoiceRecord r = bankRecord(QLatin1StringView(c.account), QLatin1StringView(c.routing));
        QStringList errors;
        // The errors are not looked at here; only the exchange is.
        ValidateInvoiceRecord(r, errors, {}, kToday);
        EXPECT_EQ(r.Value(QStringLiteral("CreditCardName")), QLatin1StringView(c.storedName)) << c.account;
        EXPECT_EQ(r.Value(QStringLiteral("CreditCardNumber")), QLatin1StringView(c.storedNumber)) << c.account;
    }
}

TEST_F(ValidateRecordTest, RoutingNumbersWithTheSwitch)
{
    // The routing switch is the second field. A non-numeric routing number reports that first and
    // then its length: eight characters are too short, and ten or fourteen too long. A prefixed
    // twelve-character number is checked after its prefix is removed.
    const struct { const char *account; const char *routing; QStringList expected; } cases[] = {
        {"12345678", "011000015", {}},
        {"12345678", "011000016", {QStringLiteral("Invalid check digit in routing number")}},
        {"12345678", "ABCDEFGH", {QStringLiteral("Routing # is not a number"), QStringLiteral("Routing # too short")}},
        {"12345678", "0110000151", {QStringLiteral("Routing # too long")}},
        {"12345678", "637011000015", {}},
        {"12345678", "637011000016", {QStringLiteral("Invalid check digit in routing number")}},
        {"12345678", "12345678901234", {QStringLiteral("Routing # is not a number"), QStringLiteral("Routing # too long")}},
        {"011000015", "1234567890", {}}, // checked after the exchange
        {"S1234567", "-1", {QStringLiteral("Routing # is not a number"), QStringLiteral("Routing # too short")}},
    };
    for (const auto &c : cases) {
        // Only the routing switch is on here, while the following check runs the same record with
        // no switch set.
        EXPECT_EQ(problems(bankRecord(QLatin1StringView(c.account), QLatin1StringView(c.routing)), {false, true}),
                  c.expected)
            << c.account << " " << c.routing;
        // Off by default.
        EXPECT_EQ(problems(bankRecord(QLatin1StringView(c.account), QLatin1StringView(c.routing))), QStringList());
    }
}

TEST(ProfileInvoicesTest, ValidationUsesTheProfilesSwitchesAndThePlatformClock)
{
    ProfileTables tables;
    TPelProfileInvoices &invoices = tables.profile->Invoices();
    QStringList errors;
    InvoiceRecord bad = cardRecord(QStringLiteral("4111111111111112"), QStringLiteral("11"), QStringLiteral("2026"));
    // With the default switches the bad check digit goes unreported, and on the test platform's
    // clock 11/2026 counts as expired.
    EXPECT_FALSE(invoices.ValidateRecord(bad, errors));
    EXPECT_EQ(errors, QStringList{QStringLiteral("Card has expired")});

    tables.profile->SetForceValidCreditCardNumbers(true);
    // The platform clock now falls in November 2026, so 11/2026 has not expired and only the card
    // error remains. ValidateRecord replaces the list on each call.
    tables.platform.clock->set(QDateTime(QDate(2026, 11, 30), QTime(12, 0)));
    EXPECT_FALSE(invoices.ValidateRecord(bad, errors));
    EXPECT_EQ(errors, QStringList{QStringLiteral("Invalid card - Type: VISA Error: Bad credit card number")});

    InvoiceRecord bank = bankRecord(QStringLiteral("12345678"), QStringLiteral("011000016"));
    // The bad routing check digit passes until the profile turns the routing switch on.
    EXPECT_TRUE(invoices.ValidateRecord(bank, errors));
    tables.profile->SetForceValidRoutingNumbers(true);
    EXPECT_FALSE(invoices.ValidateRecord(bank, errors));
}

} // namespace
