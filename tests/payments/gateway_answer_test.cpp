/*
 * Tests ParseGatewayAnswer, which reads a gateway's form-encoded answer into named entries, and
 * ResponseCodeText. Text, Number and Contains look fields up by name, and of duplicate names the
 * first counts. A missing field gives an empty text and 0, and a field without "=" is present.
 * Names and values have "+" and "%XX" escapes decoded as UTF-8, and each malformed escape throws
 * PelFormatError with one fixed message.
 */
#include "payments/gateway_answer.h"

#include "platform/errors.h"

#include <gtest/gtest.h>

TEST(GatewayAnswer, ReadsFieldsByNameFirstEntryCounting)
{
    // The second responsetext comes last and must lose to the first.
    const GatewayAnswer a = ParseGatewayAnswer(QStringLiteral(
        "response=1&responsetext=SUCCESS&authcode=123456&transactionid=99&avsresponse=Y&cvvresponse=M"
        "&response_code=100&responsetext=second\r\n"));
    EXPECT_EQ(a.Number(QStringLiteral("response")), 1);
    EXPECT_EQ(a.Number(QStringLiteral("response_code")), 100);
    EXPECT_EQ(a.Text(QStringLiteral("responsetext")), QStringLiteral("SUCCESS"));
    EXPECT_EQ(a.Text(QStringLiteral("transactionid")), QStringLiteral("99"));
    EXPECT_EQ(a.Text(QStringLiteral("cvvresponse")), QStringLiteral("M"));
    EXPECT_EQ(a.Text(QStringLiteral("orderid")), QString());
    EXPECT_EQ(a.Number(QStringLiteral("orderid")), 0);
    EXPECT_FALSE(a.Contains(QStringLiteral("orderid")));
}

TEST(GatewayAnswer, DecodesPlusAndPercentEscapes)
{
    const GatewayAnswer a = ParseGatewayAnswer(
        QStringLiteral("responsetext=Invalid+card&x%3Dy=a%26b%2Bc%25&name=Nu%C3%B1ez&flag&response=abc"));
    EXPECT_EQ(a.Text(QStringLiteral("responsetext")), QStringLiteral("Invalid card"));
    EXPECT_EQ(a.Text(QStringLiteral("x=y")), QStringLiteral("a&b+c%"));
    EXPECT_EQ(a.Text(QStringLiteral("name")), QStringLiteral("Nuñez"));
    EXPECT_TRUE(a.Contains(QStringLiteral("flag")));
    // A value that is not a number reads as 0.
    EXPECT_EQ(a.Number(QStringLiteral("response")), 0);
    EXPECT_TRUE(ParseGatewayAnswer(QString()).Entries().isEmpty());
}

TEST(GatewayAnswer, MalformedEscapeIsAClearError)
{
    // The four inputs are a "%" at the end, non-hex digits, one digit only, and a bad escape in a
    // name.
    for (const char *text : {"responsetext=50%", "responsetext=%G1", "response=1&x=%4", "a%zz=1"}) {
        try {
            ParseGatewayAnswer(QString::fromLatin1(text));
            ADD_FAILURE() << text;
        } catch (const PelFormatError &error) {
            EXPECT_EQ(error.message(), QStringLiteral("The payment gateway's answer holds a malformed \"%\" escape."));
        }
    }
}

TEST(ResponseCodeText, TextsAsTheGatewayNamesThem)
{
    // The texts must match character for character, spelling included.
    EXPECT_EQ(ResponseCodeText(100), QStringLiteral("Transaction was Approved"));
    EXPECT_EQ(ResponseCodeText(202), QStringLiteral("Insufficient Funds"));
    EXPECT_EQ(ResponseCodeText(222), QStringLiteral("No card Number on file with Issuer"));
    EXPECT_EQ(ResponseCodeText(253), QStringLiteral("Fraudulant Card"));
    EXPECT_EQ(ResponseCodeText(264), QStringLiteral("Declined - Retry in a few days"));
    EXPECT_EQ(ResponseCodeText(461), QStringLiteral("Unsupported Card Type"));
    // Codes outside the table give an empty text.
    for (int unknown : {0, -1, 1, 101, 205, 299, 462})
        EXPECT_EQ(ResponseCodeText(unknown), QString()) << unknown;
}
