/*
 * Checks the text helpers behind SW21 traffic: the XML envelope wrappers and request body encoder,
 * the masking of card numbers, account numbers and passwords, the daily traffic log file that
 * applies them, and the conversion between regional and API dates. The log tests rely on
 * TestPlatform, whose data folder and clock decide the log file's path, header and time stamps.
 * Each case table runs its rows through one function and names the failing input.
 */
#include "server/sw21_conversation.h"
#include "server/sw21_envelopes.h"
#include "server/sw21_traffic_log.h"
#include "platform/errors.h"
#include "test_platform.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

TEST(SW21Envelopes, WrapTrimsAndKeepsAnEmptyRequestID)
{
    // Both wrappers trim the identifier and the inner text and leave RequestID as an empty
    // attribute.
    EXPECT_EQ(WrapConnectionRequest(QStringLiteral(" C-1\t"), QStringLiteral("  <Disconnect/>\r\n")),
              QStringLiteral("<ConnectionRequest ConnectionID=\"C-1\" RequestID=\"\"><Disconnect/></ConnectionRequest>"));
    EXPECT_EQ(WrapSessionRequest(QStringLiteral("S-9"), QStringLiteral("<q/>")),
              QStringLiteral("<SessionRequest SessionID=\"S-9\" RequestID=\"\"><q/></SessionRequest>"));
    // An identifier from the server cannot break out of its attribute.
    EXPECT_EQ(WrapSessionRequest(QStringLiteral("x\"><Evil/>"), QStringLiteral("<q/>")),
              QStringLiteral("<SessionRequest SessionID=\"x&quot;&gt;&lt;Evil/&gt;\" RequestID=\"\"><q/></SessionRequest>"));
}

TEST(SW21Envelopes, BodyIsTrimmedAndInnerLineBreaksBecomeAmpersands)
{
    // Leading and trailing blanks and control characters such as \x01 and \x1f go; each inner
    // CRLF, LF or CR becomes one '&'; the rest is UTF-8, so é turns into two bytes; a null string
    // gives an empty body.
    const struct { QString text; QByteArray body; } cases[] = {
        {QStringLiteral("  <a>x</a>\r\n"), "<a>x</a>"},
        {QStringLiteral("one\r\ntwo\nthree\rfour"), "one&two&three&four"},
        {QStringLiteral("\x01\t<a/>\x1f"), "<a/>"},
        {QStringLiteral("<a>\u00e9</a>"), "<a>\xc3\xa9</a>"},
        {QString(), ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SW21::RequestBody(c.text), c.body) << c.text.toStdString();
}

TEST(SW21Envelopes, EscapesCharacterData)
{
    // Character data keeps the double quote, unlike the attribute escaping in the wrappers above.
    EXPECT_EQ(SW21::EscapeXmlText(QStringLiteral("a&b<c>d\"e")), QStringLiteral("a&amp;b&lt;c&gt;d\"e"));
}

TEST(SW21TrafficLog, MasksCardNumbersAsTheRuleSays)
{
    // The rule these rows show: up to six digits stay; a longer number keeps its first two and
    // last four digits and every digit between becomes X, so 16 digits give 2 + 10 X + 4 and 7
    // digits give 12X4567. The tag match is case-sensitive, and each element is masked on its own.
    const struct { const char *in; const char *out; } cases[] = {
        {"<CreditCardNumber>4111111111111111</CreditCardNumber>", "<CreditCardNumber>41XXXXXXXXXX1111</CreditCardNumber>"},
        {"<CreditCardNumber>123456</CreditCardNumber>", "<CreditCardNumber>123456</CreditCardNumber>"},
        {"<CreditCardNumber>1234567</CreditCardNumber>", "<CreditCardNumber>12X4567</CreditCardNumber>"},
        {"a<CreditCardNumber>4111111111111111</CreditCardNumber>b<CreditCardNumber>5500000000000004</CreditCardNumber>",
         "a<CreditCardNumber>41XXXXXXXXXX1111</CreditCardNumber>b<CreditCardNumber>55XXXXXXXXXX0004</CreditCardNumber>"},
        // No closing tag: the rest stays as it is.
        {"<CreditCardNumber>4111111111111111</CreditCardNumber><CreditCardNumber>5500000000000004",
         "<CreditCardNumber>41XXXXXXXXXX1111</CreditCardNumber><CreditCardNumber>5500000000000004"},
        {"<creditcardnumber>4111111111111111</creditcardnumber>", "<creditcardnumber>4111111111111111</creditcardnumber>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MaskCardNumbers(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

TEST(SW21TrafficLog, MasksBothPasswordElementsWithoutTheirLength)
{
    // Every non-empty password, whatever its length or entities, becomes exactly eight asterisks;
    // an empty element stays empty.
    EXPECT_EQ(MaskPasswords(QStringLiteral("<AgentPassword>s&amp;cret</AgentPassword><MasterID>1</MasterID>"
                                           "<UserPassword>pw</UserPassword><UserPassword></UserPassword>")),
              QStringLiteral("<AgentPassword>********</AgentPassword><MasterID>1</MasterID>"
                             "<UserPassword>********</UserPassword><UserPassword></UserPassword>"));
}

TEST(SW21TrafficLog, AccountNumbersKeepTheirLastFourCharacters)
{
    // Account text with digits becomes X except its last four characters, blanks and hyphens
    // included: 'S 987-654321' has 12 characters, so 8 X then 4321. Names, 'Sam 2nd' with a single
    // digit, and an empty element stay; each repeated element is judged alone.
    const struct { const char *in; const char *out; } cases[] = {
        {"<CreditCardName>4455667788</CreditCardName>", "<CreditCardName>XXXXXX7788</CreditCardName>"},
        {"<CreditCardName>S 987-654321</CreditCardName>", "<CreditCardName>XXXXXXXX4321</CreditCardName>"},
        {"<CreditCardName>Ann O'Neil</CreditCardName>", "<CreditCardName>Ann O'Neil</CreditCardName>"},
        {"<CreditCardName>Sam 2nd</CreditCardName>", "<CreditCardName>Sam 2nd</CreditCardName>"},
        {"<check_account>123456789</check_account>", "<check_account>XXXXX6789</check_account>"},
        {"<CustomerName>11223344</CustomerName><CustomerName>Allen, Steven</CustomerName>",
         "<CustomerName>XXXX3344</CustomerName><CustomerName>Allen, Steven</CustomerName>"},
        {"<CreditCardName></CreditCardName>", "<CreditCardName></CreditCardName>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MaskAccountNumbers(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

// Whatever a line carries: the server's answer, a gateway's text for a
// problem invoice, a request body.
TEST(SW21TrafficLog, NoCardAccountOrPasswordReachesTheFile)
{
    TestPlatform platform;
    const QString data = platform.dataFolder();
    // WriteTrafficLog masks free text too: a 9-digit card number becomes 01XXX0015, a spaced
    // number keeps its blanks as 60XX XXXX XXXX 9424, and a query-string ccnumber keeps its last
    // four after twelve X.
    WriteTrafficLog(data, QStringLiteral("Pellucan received: <swAgrCSVQueryRecord><CreditCardName>4455667788"
                                         "</CreditCardName><CreditCardNumber>011000015</CreditCardNumber>"
                                         "</swAgrCSVQueryRecord>"));
    WriteTrafficLog(data, QStringLiteral("Problem Invoices:\r\n500101 - 300 - Transaction was Rejected by Gateway\r\n"
                                         "Reason: Card 6011 0009 9013 9424 refused"));
    WriteTrafficLog(data, QStringLiteral("username=acme&password=gw-demo-pass&ccnumber=6011000990139424"));
    QFile file(TrafficLogFileName(data));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray log = file.readAll();
    for (const char *secret : {"4455667788", "6011 0009 9013 9424", "6011000990139424", "gw-demo-pass"})
        EXPECT_FALSE(log.contains(secret)) << secret;
    EXPECT_TRUE(log.contains("<CreditCardName>XXXXXX7788</CreditCardName><CreditCardNumber>01XXX0015<"));
    EXPECT_TRUE(log.contains("Reason: Card 60XX XXXX XXXX 9424 refused"));
    EXPECT_TRUE(log.contains("password=********&ccnumber=XXXXXXXXXXXX9424"));
}

TEST(SW21TrafficLog, FirstEntryOfADayWritesTheHeaderLaterOnesAppend)
{
    TestPlatform platform;
    const QString data = platform.dataFolder();
    const QString path = data + QStringLiteral("Logs/Pellucan_20261213.log");
    // The name is the clock's day as yyyyMMdd under Logs, and once it is returned the Logs folder
    // exists.
    EXPECT_EQ(TrafficLogFileName(data), path);
    EXPECT_TRUE(QDir(data + QStringLiteral("Logs")).exists());

    WriteTrafficLog(data, QStringLiteral("first <CreditCardNumber>4111111111111111</CreditCardNumber>"));
    WriteTrafficLog(data, QStringLiteral("two\r\nlines <UserPassword>pw</UserPassword>"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Only the day's first entry writes the header and a blank line; each entry gets the clock's
    // date and 12-hour time, ends with CRLF and keeps its inner line breaks.
    EXPECT_EQ(file.readAll(), QByteArray("--- Pellucan Log for: 12/13/2026 ---------------------\r\n\r\n"
                                         "12/13/2026 10:00:00 AM - first <CreditCardNumber>41XXXXXXXXXX1111</CreditCardNumber>\r\n"
                                         "12/13/2026 10:00:00 AM - two\r\nlines <UserPassword>********</UserPassword>\r\n"));
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());

    // One second into the next day a new file is started, with its own header.
    platform.clock->set(QDateTime(QDate(2026, 12, 14), QTime(0, 0, 1)));
    WriteTrafficLog(data, QStringLiteral("next day"));
    QFile next(data + QStringLiteral("Logs/Pellucan_20261214.log"));
    ASSERT_TRUE(next.open(QIODevice::ReadOnly));
    EXPECT_TRUE(next.readAll().startsWith("--- Pellucan Log for: 12/14/2026 ---------------------\r\n\r\n12/14/2026 "));
}

TEST(SW21TrafficLog, AnUnwritableFolderIsAnError)
{
    TestPlatform platform;
    QFile blocker(platform.root() + QStringLiteral("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A plain file where a folder is needed makes creating Logs fail, and that surfaces as
    // PelIoError.
    EXPECT_THROW(WriteTrafficLog(platform.root() + QStringLiteral("file/"), QStringLiteral("x")), PelIoError);
}

TEST(SW21Dates, ApiAndDisplayDates)
{
    TestPlatform platform;
    // ApiDate reads the regional short date and writes yyyy-MM-dd; an empty or impossible date
    // throws instead of giving an empty result. DisplayDate is the reverse, accepts a trailing
    // time part and maps empty to empty.
    EXPECT_EQ(TPelSW21Conversation::ApiDate(QStringLiteral("01/31/2007")), QStringLiteral("2007-01-31"));
    EXPECT_THROW(TPelSW21Conversation::ApiDate(QString()), PelConvertError);
    EXPECT_THROW(TPelSW21Conversation::ApiDate(QStringLiteral("13/45/2007")), PelConvertError);
    EXPECT_EQ(TPelSW21Conversation::DisplayDate(QString()), QString());
    EXPECT_EQ(TPelSW21Conversation::DisplayDate(QStringLiteral("2006-11-30")), QStringLiteral("11/30/2006"));
    EXPECT_EQ(TPelSW21Conversation::DisplayDate(QStringLiteral("2006-12-15T00:00:00")), QStringLiteral("12/15/2006"));
    // The regional settings decide what ApiDate accepts, here day.month.year.
    platform.useRegional(FixedRegionalSettings::german());
    EXPECT_EQ(TPelSW21Conversation::ApiDate(QStringLiteral("31.01.2007")), QStringLiteral("2007-01-31"));
}
