/*
 * Drives TPelSW21Conversation against an in-process HTTPS server whose replies come from a
 * FakeSW21, and compares the exact request bodies the server recorded. Each test starts with the
 * fixture's profile pointed at that server and its certificate trusted. So the first session
 * request is expected to send Connect, then BeginSession, then the query, and later requests reuse
 * the stored connection and session identifiers. Tests change single answers in the fake to cover
 * refusals and empty or malformed replies. They clear the recorded requests between phases so that
 * each expectation sees only the bodies sent in that phase.
 */
#include "sw21_fixture.h"

#include "platform/busy_cursor.h"
#include "platform/errors.h"
#include "platform/tls_trust.h"
#include "server/sw21_documents.h"

namespace {

// The Connect body built from the fixture's agent password and master ID; unlike every later
// request it has no envelope element around it.
const QByteArray kConnect = "<Connect><AgentName>Pellucan</AgentName><AgentPassword>agent-pw</AgentPassword>"
                            "<MasterID>12-34</MasterID><Mode>normal</Mode></Connect>";
// BeginSession goes inside a ConnectionRequest envelope that names C-1, the connection ID from the
// fake's Connect answer, and carries the fixture's company number, user name and password.
const QByteArray kBegin = "<ConnectionRequest ConnectionID=\"C-1\" RequestID=\"\"><BeginSession>"
                          "<ConnectionID>C-1</ConnectionID><CompanyNo>1001</CompanyNo><Username>clerk</Username>"
                          "<UserPassword>user-pw</UserPassword><Terminal>pellucan</Terminal></BeginSession>"
                          "</ConnectionRequest>";
// The term query for the fixture's report date 12/01/2006: LastBilling is one month earlier,
// 2006-11-01, and the envelope names S-1, the session ID from the fake's BeginSession answer.
const QByteArray kTermQuery = "<SessionRequest SessionID=\"S-1\" RequestID=\"\"><swAgrTermQuery Filter=\"\" Max=\"\" "
                              "OrderBy=\"\"><LastBilling>2006-11-01</LastBilling></swAgrTermQuery></SessionRequest>";
const QByteArray kEnd = "<SessionRequest SessionID=\"S-1\" RequestID=\"\"><EndSession><SessionID>S-1</SessionID>"
                        "</EndSession></SessionRequest>";
// Force is 0 in every Disconnect these tests expect.
const QByteArray kDisconnect = "<ConnectionRequest ConnectionID=\"C-1\" RequestID=\"\"><Disconnect><ConnectionID>C-1"
                               "</ConnectionID><Force>0</Force></Disconnect></ConnectionRequest>";

using Bodies = std::vector<QByteArray>;

} // namespace

// The script lambda captures this, so a test can edit a field of fake at any point and the next
// request the server handles uses the new answer.
struct SW21ConversationTest : SW21Fixture
{
    // true selects HTTPS, so the server makes a certificate whose fingerprint useServer then
    // stores as trusted.
    SW21TestServer server{true};
    FakeSW21 fake;
    SW21ConversationTest()
    {
        useServer(server);
        // The server calls the script on its own thread for each POST and sends back whatever
        // Reply the fake builds from the request body.
        server.setScript([this](const SW21TestServer::Request &r) { return fake(r); });
    }
};

TEST_F(SW21ConversationTest, FirstQueryConnectsAndOpensTheSessionSecondSendsOnlyTheQuery)
{
    // The builder runs before the send, and the recorded bodies show that building is what opens
    // the connection and the session.
    const QDomDocument answer = conversation.SendSessionRequest(conversation.BuildTermQuery());
    EXPECT_EQ(server.bodies(), (Bodies{kConnect, kBegin, kTermQuery}));
    EXPECT_EQ(conversation.ConnectionID(), QStringLiteral("C-1"));
    EXPECT_EQ(conversation.SessionID(), QStringLiteral("S-1"));
    const auto term = GetSwAgrTermQueryResponse(answer);
    // The fake's billTotal of 1234.5 reads as raw 12345000, so a Currency keeps four decimal
    // places in its raw value (1234.5 × 10000).
    EXPECT_EQ(term.SwAgrTermQueryData().SwAgrTermQueryRecord().billTotal(), Currency::fromRaw(12345000));

    // Dropping the first three bodies leaves the next expectation to show that a held session is
    // reused with no new Connect or BeginSession.
    server.clearRequests();
    conversation.SendSessionRequest(conversation.BuildTermQuery());
    EXPECT_EQ(server.bodies(), (Bodies{kTermQuery}));
}

// Covers the three states CloseSession can find: connection and session held, connection only, and
// nothing held.
TEST_F(SW21ConversationTest, CloseSessionEndsThenDisconnectsAndForgetsBoth)
{
    conversation.SendSessionRequest(conversation.BuildTermQuery());
    server.clearRequests();
    // With both identifiers held, closing sends EndSession and then Disconnect, and both IDs are
    // expected empty afterwards.
    conversation.CloseSession();
    EXPECT_EQ(server.bodies(), (Bodies{kEnd, kDisconnect}));
    EXPECT_TRUE(conversation.ConnectionID().isEmpty());
    EXPECT_TRUE(conversation.SessionID().isEmpty());

    // Connected without a session: a session is begun before the Disconnect.
    ASSERT_TRUE(conversation.EnsureConnected());
    server.clearRequests();
    conversation.CloseSession();
    EXPECT_EQ(server.bodies(), (Bodies{kBegin, kDisconnect}));

    // Idle: nothing is sent.
    server.clearRequests();
    conversation.CloseSession();
    EXPECT_TRUE(server.bodies().empty());
}

TEST_F(SW21ConversationTest, CloseSessionNeverRaisesEvenWhenTheServerIsGone)
{
    conversation.SendSessionRequest(conversation.BuildTermQuery());
    const int port = server.port();
    {
        // The RawTcpServer takes a free loopback port and is destroyed when the block ends, so the
        // profile is left pointing at a port whose listener has been closed.
        RawTcpServer gone{QByteArray()};
        profile->SetServerPort(gone.port());
    }
    // The close must absorb the failed requests and still forget both identifiers.
    EXPECT_NO_THROW(conversation.CloseSession());
    EXPECT_TRUE(conversation.ConnectionID().isEmpty());
    EXPECT_TRUE(conversation.SessionID().isEmpty());
    // Confirms that the close was aimed at the closed port and not at the working test server.
    EXPECT_NE(port, profile->ServerPort());
}

TEST_F(SW21ConversationTest, ConnectSucceedsOnlyForTrueInAnyCase)
{
    // Only Successful equal to "true" in any letter case connects. Any other value, an empty value
    // or a missing attribute refuses with ResultText after the fixed prefix, and with no
    // ResultText the message is the prefix alone.
    const struct { const char *attrs; bool ok; QString text; } cases[] = {
        {R"(Successful="TRUE")", true, {}},
        {R"(Successful="false" ResultText="Agent disabled")", false, QStringLiteral("Agent disabled")},
        {R"(Successful="yes" ResultText="odd")", false, QStringLiteral("odd")},
        {R"(Successful="" ResultText="x")", false, QStringLiteral("x")},
        {R"(ResultText="missing")", false, QStringLiteral("missing")},
        {R"()", false, QString()},
    };
    for (const auto &c : cases) {
        // Resets the conversation to idle, so each case sends a fresh Connect; after a refused
        // case nothing is held and the close sends nothing.
        conversation.CloseSession();
        // Even the refused answers carry ConnectionID C-1, so the empty-ID check shows that a
        // refused Connect keeps no identifier.
        fake.connectAnswer = "<ConnectResponse " + QByteArray(c.attrs) + "><ConnectionID>C-1</ConnectionID></ConnectResponse>";
        if (c.ok) {
            EXPECT_TRUE(conversation.EnsureConnected()) << c.attrs;
        } else {
            EXPECT_EQ(messageOf([&] { conversation.EnsureConnected(); }),
                      QStringLiteral("Successware21 API says:\r\n") + c.text) << c.attrs;
            EXPECT_TRUE(conversation.ConnectionID().isEmpty());
        }
    }
}

TEST_F(SW21ConversationTest, RefusedSessionKeepsTheConnection)
{
    fake.beginAnswer = R"(<BeginSessionResponse Successful="false" ResultText="Bad user"/>)";
    EXPECT_EQ(messageOf([&] { conversation.SendSessionRequest(conversation.BuildNewQuery()); }),
              QStringLiteral("Successware21 API says:\r\nBad user"));
    // A refused BeginSession keeps the connection ID C-1 but stores no session ID.
    EXPECT_EQ(conversation.ConnectionID(), QStringLiteral("C-1"));
    EXPECT_TRUE(conversation.SessionID().isEmpty());
    // A later try does not connect again.
    server.clearRequests();
    // The builder opens the session itself. The bodies show only a new BeginSession over the kept
    // connection, and the second refusal throws again.
    EXPECT_THROW(conversation.BuildNewQuery(), PelError);
    EXPECT_EQ(server.bodies(), (Bodies{kBegin}));
}

TEST_F(SW21ConversationTest, EmptyAnswersMakeBuildersEmptyAndNothingIsSent)
{
    // An empty Connect answer makes the builder return an empty string, and sending that empty
    // request yields an empty answer without a further body reaching the server.
    fake.connectAnswer.clear();
    EXPECT_EQ(conversation.BuildNewQuery(), QString());
    EXPECT_TRUE(IsEmptyAnswer(conversation.SendSessionRequest(QString())));
    EXPECT_EQ(server.bodies(), (Bodies{kConnect}));
    EXPECT_TRUE(conversation.ConnectionID().isEmpty());

    // Restoring the stock answers and then emptying only the query answer shows that an empty
    // reply to a query also comes back as an empty answer and not as an error.
    fake = FakeSW21();
    fake.queryAnswer.clear();
    EXPECT_TRUE(IsEmptyAnswer(conversation.SendSessionRequest(conversation.BuildNewQuery())));
}

TEST_F(SW21ConversationTest, WrongRootAndMalformedAnswersLeaveTheStateAlone)
{
    // An answer with the wrong root element and an answer cut off mid-tag both throw
    // PelFormatError, and neither leaves a connection ID behind.
    fake.connectAnswer = "<BeginSessionResponse Successful=\"true\"/>";
    EXPECT_THROW(conversation.EnsureConnected(), PelFormatError);
    fake.connectAnswer = "<ConnectResponse";
    EXPECT_THROW(conversation.EnsureConnected(), PelFormatError);
    EXPECT_TRUE(conversation.ConnectionID().isEmpty());
}

TEST_F(SW21ConversationTest, ValuesAreTrimmedAndEscaped)
{
    // Surrounding spaces and tabs are expected to be trimmed. &, < and > become entities, while
    // the apostrophe in the user name passes unchanged.
    profile->SetAPIAgentPassword(QStringLiteral(" a&b<c> "));
    profile->SetAPIUserName(QStringLiteral("\tO'Neil\t"));
    conversation.EnsureConnected();
    conversation.EnsureSession();
    const Bodies bodies = server.bodies();
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_TRUE(bodies[0].contains("<AgentPassword>a&amp;b&lt;c&gt;</AgentPassword>"));
    EXPECT_TRUE(bodies[1].contains("<Username>O'Neil</Username>"));
}

TEST_F(SW21ConversationTest, QueryCatalogue)
{
    // The report date is read month first: 03/31/2007 is 31 March 2007.
    profile->SetReportDate(QStringLiteral("03/31/2007"));
    conversation.EnsureConnected();
    conversation.EnsureSession();
    const QString pre = QStringLiteral("<SessionRequest SessionID=\"S-1\" RequestID=\"\">");
    const QString post = QStringLiteral("</SessionRequest>");
    // NextBilling is the report date, and LastBilling is one month earlier, held to that month's
    // end: 31 March 2007 gives 28 February, since 2007 is not a leap year.
    const QString both = QStringLiteral("<NextBilling>2007-03-31</NextBilling><LastBilling>2007-02-28</LastBilling>");
    const QString next = QStringLiteral("<NextBilling>2007-03-31</NextBilling>");
    const QString last = QStringLiteral("<LastBilling>2007-02-28</LastBilling>");
    // Each row gives a builder, the element it should emit, its OrderBy value and its date
    // elements. Detail queries order by LastName and summaries by nothing. The CSV query orders by
    // InvoiceNo and uses the fixture's invoice date 12/13/2026, which becomes 2026-12-13.
    const struct { QString (TPelSW21Conversation::*build)(); const char *element; const char *order; QString dates; } cases[] = {
        {&TPelSW21Conversation::BuildChgFromDetQuery, "swAgrChgFromDetQuery", "LastName", both},
        {&TPelSW21Conversation::BuildChgFromQuery, "swAgrChgFromQuery", "", both},
        {&TPelSW21Conversation::BuildChgToDetQuery, "swAgrChgToDetQuery", "LastName", both},
        {&TPelSW21Conversation::BuildChgToQuery, "swAgrChgToQuery", "", both},
        {&TPelSW21Conversation::BuildNewDetQuery, "swAgrNewDetQuery", "LastName", next},
        {&TPelSW21Conversation::BuildNewQuery, "swAgrNewQuery", "", next},
        {&TPelSW21Conversation::BuildPreviousQuery, "swAgrPreviousQuery", "", last},
        {&TPelSW21Conversation::BuildProcessDetQuery, "swAgrProcessDetQuery", "LastName", both},
        {&TPelSW21Conversation::BuildProcessQuery, "swAgrProcessQuery", "", next},
        {&TPelSW21Conversation::BuildTermDetQuery, "swAgrTermDetQuery", "LastName", last},
        {&TPelSW21Conversation::BuildTermQuery, "swAgrTermQuery", "", last},
        {&TPelSW21Conversation::BuildCSVQuery, "swAgrCSVQuery", "InvoiceNo",
         QStringLiteral("<InvoiceDate>2026-12-13</InvoiceDate>")},
    };
    for (const auto &c : cases) {
        const QString element = QString::fromLatin1(c.element);
        // Every query has the same shape: Filter and Max are empty, the OrderBy value follows,
        // then the date elements, all inside the SessionRequest envelope for S-1.
        EXPECT_EQ((conversation.*c.build)(), pre + u'<' + element + QStringLiteral(" Filter=\"\" Max=\"\" OrderBy=\"") +
                                                 QString::fromLatin1(c.order) + QStringLiteral("\">") + c.dates +
                                                 QStringLiteral("</") + element + u'>' + post);
    }
    EXPECT_EQ(conversation.AccountInfoQueryRequest(QStringLiteral("55"), QStringLiteral("77")),
              pre + QStringLiteral("<AccountInfoQuery><LocationID>55</LocationID><AR_BillingCustomerID>77"
                                   "</AR_BillingCustomerID></AccountInfoQuery>") + post);
    // A location ID of 0, or a customer ID that is not numeric, makes the account builder return
    // an empty string.
    EXPECT_EQ(conversation.AccountInfoQueryRequest(QStringLiteral("0"), QStringLiteral("77")), QString());
    EXPECT_EQ(conversation.AccountInfoQueryRequest(QStringLiteral("55"), QStringLiteral("x")), QString());

    // The one-month step crosses a year: 31 January 2007 gives a LastBilling of 31 December 2006.
    profile->SetReportDate(QStringLiteral("01/31/2007"));
    EXPECT_TRUE(conversation.BuildChgToQuery().contains(
        QStringLiteral("<NextBilling>2007-01-31</NextBilling><LastBilling>2006-12-31</LastBilling>")));
    // An empty report date and an invoice date with month 31 both fail to convert and throw
    // PelConvertError.
    profile->SetReportDate(QString());
    EXPECT_THROW(conversation.BuildNewQuery(), PelConvertError);
    profile->SetInvoiceDate(QStringLiteral("31/31/2026"));
    EXPECT_THROW(conversation.BuildCSVQuery(), PelConvertError);
}

TEST_F(SW21ConversationTest, LastBillingIsReadMonthFirstWhateverTheDateOrder)
{
    platform.useRegional(FixedRegionalSettings::german());
    // Under German settings the dotted date is read day first, and the expected elements follow
    // from 12 January 2007 and the month before it.
    profile->SetReportDate(QStringLiteral("12.01.2007")); // 12 January
    EXPECT_TRUE(conversation.BuildChgToQuery().contains(
        QStringLiteral("<NextBilling>2007-01-12</NextBilling><LastBilling>2006-12-12</LastBilling>")));
}

TEST_F(SW21ConversationTest, TestConnectionOpensAndClosesAndShowsTheHourglass)
{
    std::vector<bool> cursor;
    // The hook records each busy/idle change. SetHook returns the previous hook, which is put back
    // at the end of the test.
    BusyCursor::Hook old = BusyCursor::SetHook([&](bool busy) { cursor.push_back(busy); });
    EXPECT_TRUE(conversation.TestConnection());
    // A test of the connection runs a full cycle of Connect, BeginSession, EndSession and
    // Disconnect, and leaves no identifiers held.
    EXPECT_EQ(server.bodies(), (Bodies{kConnect, kBegin, kEnd, kDisconnect}));
    EXPECT_EQ(cursor, (std::vector<bool>{true, false}));
    EXPECT_TRUE(conversation.ConnectionID().isEmpty());

    fake.connectAnswer = R"(<ConnectResponse Successful="false" ResultText="Invalid agent password"/>)";
    // When the agent is refused, the error passes through and the cursor is still reset: two more
    // entries, the last of them false.
    EXPECT_EQ(messageOf([&] { conversation.TestConnection(); }),
              QStringLiteral("Successware21 API says:\r\nInvalid agent password"));
    EXPECT_TRUE(conversation.ConnectionID().isEmpty());
    EXPECT_TRUE(conversation.SessionID().isEmpty());
    EXPECT_EQ(cursor.size(), 4u);
    EXPECT_FALSE(cursor.back());
    BusyCursor::SetHook(std::move(old));
}

TEST_F(SW21ConversationTest, TestConnectionReportsAnUntrustedServer)
{
    // An empty trusted fingerprint makes the server's certificate unknown. The error carries the
    // server's fingerprint, and no request body reaches the server.
    profile->SetTrustedCertSHA256(QString());
    try {
        conversation.TestConnection();
        FAIL() << "no error";
    } catch (const TPelUntrustedCertificateError &e) {
        EXPECT_EQ(e.fingerprint(), server.fingerprint());
    }
    EXPECT_TRUE(server.bodies().empty());
}

TEST_F(SW21ConversationTest, CheckAgentCountsAnyConnectAnswer)
{
    // Opens a connection and session first, so the check is seen to close them before it sends its
    // Connect.
    conversation.SendSessionRequest(conversation.BuildTermQuery());
    server.clearRequests();
    fake.connectAnswer = R"(<ConnectResponse Successful="false" ResultText="Agent unknown"/>)";
    // Even a refused ConnectResponse counts as an answer, and no connection ID is kept from it.
    EXPECT_TRUE(conversation.CheckAgent());
    // Closes first, and keeps no identifier from the answer.
    EXPECT_EQ(server.bodies(), (Bodies{kEnd, kDisconnect, kConnect}));
    EXPECT_TRUE(conversation.ConnectionID().isEmpty());

    fake.connectAnswer.clear();
    // An empty answer gives false, and an answer with the wrong root throws PelFormatError.
    EXPECT_FALSE(conversation.CheckAgent());
    fake.connectAnswer = "<Error/>";
    EXPECT_THROW(conversation.CheckAgent(), PelFormatError);
}
