/*
 * Checks the log maskers. MaskCardRuns hides card-length digit runs anywhere in text, keeping the
 * first two and last four digits. MaskFormFields masks the values of named form fields.
 * MaskPaymentData is checked on one grouped card field.
 */
#include "platform/log_masking.h"

#include <gtest/gtest.h>

using namespace LogMasking;

TEST(LogMasking, CardNumbersAnywhereKeepTheirFirstTwoAndLastFourDigits)
{
    // Digit groups count as one run only when joined by a single blank or hyphen, so "4111111 -
    // 111111111" stays as it is; 12 and 35 digits are outside the masked lengths, and dates, times
    // and amounts are split by other signs.
    const struct { const char *in; const char *out; } cases[] = {
        {"Card 4111111111111111 refused", "Card 41XXXXXXXXXX1111 refused"},
        {"4111 1111 1111 1111", "41XX XXXX XXXX 1111"},
        {"5500-0000-0000-0004-001", "55XX-XXXX-XXXX-XXX4-001"},   // 19 digits with a suffix
        {"x=378282246310005&y", "x=37XXXXXXXXX0005&y"},            // 15 digits
        {"6011000990139424,6011000990139424", "60XXXXXXXXXX9424,60XXXXXXXXXX9424"},
        // Not card numbers: too short, too long, or groups not joined by one blank or hyphen.
        {"Invoice 500101 of 12/01/2026, Amount 149.00", "Invoice 500101 of 12/01/2026, Amount 149.00"},
        {"123456789012", "123456789012"},
        {"50040400000000000000000000000000004", "50040400000000000000000000000000004"},
        {"4111111 - 111111111", "4111111 - 111111111"},
        {"2026-12-13 10:00:00", "2026-12-13 10:00:00"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MaskCardRuns(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

TEST(LogMasking, PasswordsAndNumbersOfFormFieldsAreMasked)
{
    // A password becomes eight asterisks whatever its length, ccnumber keeps its last four digits,
    // checkaccount keeps its last four characters with the hyphen ("S123-45" to "XXX3-45"), and
    // checkaba is left alone.
    EXPECT_EQ(MaskFormFields(QStringLiteral("username=acme&password=gw+demo%26pass&amount=1.00&"
                                            "ccnumber=4111111111111111&checkaccount=S123-45&checkaba=011000015")),
              QStringLiteral("username=acme&password=********&amount=1.00&"
                             "ccnumber=XXXXXXXXXXXX1111&checkaccount=XXX3-45&checkaba=011000015"));
    // Field names match regardless of case, also inside a request line.
    EXPECT_EQ(MaskFormFields(QStringLiteral("GET /api/query.php?username=u&Password=secret HTTP/1.1")),
              QStringLiteral("GET /api/query.php?username=u&Password=******** HTTP/1.1"));
    // Only whole field names, and only fields with a value.
    EXPECT_EQ(MaskFormFields(QStringLiteral("oldpassword=x password=&amount=2")),
              QStringLiteral("oldpassword=x password=&amount=2"));
    // For a blank-grouped number the result equals the card-run mask, with the first two digits
    // kept.
    EXPECT_EQ(MaskPaymentData(QStringLiteral("ccnumber=4111 1111 1111 1111")),
              QStringLiteral("ccnumber=41XX XXXX XXXX 1111"));
}
