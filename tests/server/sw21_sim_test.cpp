/*
 * Runs the conversation against the SW21 simulator over real HTTPS and checks wire order,
 * refusals, dropped sessions, odd answers, certificate trust and traffic logging. start() replaces
 * any running simulator with one started with the given flags, points the profile at it and sets a
 * report date. roots() strips the envelopes from the simulator's recorded bodies to name each
 * request. The identifiers come from the simulator, so expected bodies are built from the
 * conversation's own IDs.
 */
#include "sw21_fixture.h"
#include "sw21_sim_process.h"

#include "platform/errors.h"
#include "platform/tls_trust.h"
#include "server/sw21_documents.h"

// The conversation against the bundled SW21 simulator over real HTTPS.
struct SW21SimTest : SW21Fixture
{
    std::unique_ptr<Sw21SimProcess> sim;

    void start(const QStringList &arguments = {})
    {
        // make_unique builds the new simulator before the assignment destroys the old one.
        sim = std::make_unique<Sw21SimProcess>(arguments);
        sim->pointProfileAt(*profile);
        profile->SetReportDate(QStringLiteral("12/01/2026"));
    }
    QList<QByteArray> roots() const
    {
        // The first element inside any envelope, for a readable wire check.
        QList<QByteArray> out;
        for (QByteArray body : sim->requestBodies()) {
            // Skips past the envelope's first '>'. For example "<SessionRequest SessionID=\"…\"
            // RequestID=\"\"><EndSession>…" becomes "<EndSession>…".
            if (body.startsWith("<ConnectionRequest") || body.startsWith("<SessionRequest"))
                body = body.mid(body.indexOf('>') + 1);
            // Scans from just after '<' up to a space, '>' or '/'. "<EndSession><SessionID>…"
            // gives "EndSession", and the Connect body, which has no envelope, gives "Connect".
            qsizetype end = 1;
            while (end < body.size() && body[end] != ' ' && body[end] != '>' && body[end] != '/')
                ++end;
            out.append(body.mid(1, end - 1));
        }
        return out;
    }
};

TEST_F(SW21SimTest, ReportQueriesConnectOnceAndReadTheDemoRun)
{
    start();
    const auto summary = GetSwAgrNewQueryResponse(conversation.SendSessionRequest(conversation.BuildNewQuery()));
    CheckSW21Result(summary);
    EXPECT_GT(summary.SwAgrNewQueryData().SwAgrNewQueryRecord().totalBilled(), 0);

    const QList<QByteArray> bodies = sim->requestBodies();
    // Connect, BeginSession and the query, with the later two carrying the IDs the simulator
    // handed out.
    ASSERT_EQ(bodies.size(), 3);
    const QByteArray id = conversation.ConnectionID().toUtf8();
    EXPECT_TRUE(bodies[0].startsWith("<Connect><AgentName>Pellucan</AgentName>"));
    EXPECT_TRUE(bodies[1].startsWith(QByteArray("<ConnectionRequest ConnectionID=\"" + id + "\" RequestID=\"\"><BeginSession>"
                                                "<ConnectionID>" + id + "</ConnectionID>")));
    EXPECT_TRUE(bodies[2].startsWith(QByteArray("<SessionRequest SessionID=\"" + conversation.SessionID().toUtf8() + "\"")));

    const auto detail = GetSwAgrNewDetQueryResponse(conversation.SendSessionRequest(conversation.BuildNewDetQuery()));
    CheckSW21Result(detail);
    const auto data = detail.SwAgrNewDetQueryData();
    EXPECT_EQ(data.Count(), data.TotalRows());
    ASSERT_GT(data.Count(), 1);
    // Detail queries order by LastName, so the first two records come in order.
    EXPECT_LE(data.SwAgrNewDetQueryRecord(0).LastName(), data.SwAgrNewDetQueryRecord(1).LastName());
    EXPECT_EQ(sim->requestBodies().size(), 4); // the second query alone

    conversation.CloseSession();
    // Skips the four earlier bodies, so only the closing requests are compared.
    EXPECT_EQ(roots().mid(4), (QList<QByteArray>{"EndSession", "Disconnect"}));
    EXPECT_TRUE(sim->requestBodies().last().contains("<Force>0</Force>"));
}

TEST_F(SW21SimTest, RefusalsCarryTheServerText)
{
    start({QStringLiteral("--refuse-agent")});
    const QString message = messageOf([&] { conversation.TestConnection(); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("Successware21 API says:\r\n"))) << message.toStdString();
    // The fixed prefix is 25 characters, so a longer message carries some text from the server.
    EXPECT_GT(message.size(), 25);
    EXPECT_TRUE(conversation.ConnectionID().isEmpty());
    // Registering the agent only asks whether the server answers.
    EXPECT_TRUE(conversation.CheckAgent());

    start({QStringLiteral("--refuse-user")});
    EXPECT_TRUE(messageOf([&] { conversation.BuildTermQuery(); }).startsWith(QStringLiteral("Successware21 API says:\r\n")));
    // A refused user leaves the connection in place.
    EXPECT_FALSE(conversation.ConnectionID().isEmpty());
    // Closing tries a session before the Disconnect; the refusal ends the
    // closing quietly.
    EXPECT_NO_THROW(conversation.CloseSession());
    // After the first two bodies only BeginSession was sent. The refusal stopped the close before
    // any Disconnect, yet the connection ID is still forgotten.
    EXPECT_EQ(roots().mid(2), (QList<QByteArray>{"BeginSession"}));
    EXPECT_TRUE(conversation.ConnectionID().isEmpty());
}

TEST_F(SW21SimTest, DroppedSessionKeepsFailingUntilClosed)
{
    // The simulator drops the session after one query.
    start({QStringLiteral("--drop-session-after"), QStringLiteral("1")});
    CheckSW21Result(GetSwAgrTermQueryResponse(conversation.SendSessionRequest(conversation.BuildTermQuery())));
    // Each later query still gets an answer, but the result check refuses it. The conversation
    // does not recover on its own.
    for (int i = 0; i < 2; ++i) {
        const auto again = GetSwAgrTermQueryResponse(conversation.SendSessionRequest(conversation.BuildTermQuery()));
        EXPECT_THROW(CheckSW21Result(again), PelError);
    }
    // Closing drops the dead identifiers, so the next query opens a new connection and session.
    conversation.CloseSession();
    CheckSW21Result(GetSwAgrTermQueryResponse(conversation.SendSessionRequest(conversation.BuildTermQuery())));
}

TEST_F(SW21SimTest, EmptyMalformedAndOvercountedAnswers)
{
    start({QStringLiteral("--empty-answers")});
    EXPECT_EQ(conversation.BuildNewQuery(), QString());
    EXPECT_TRUE(IsEmptyAnswer(conversation.SendSessionRequest(conversation.BuildNewQuery())));

    // Each start swaps simulators. The close drops any identifiers left from the previous one
    // before the next check.
    start({QStringLiteral("--malformed")});
    conversation.CloseSession();
    EXPECT_THROW(conversation.EnsureConnected(), PelFormatError);
    EXPECT_TRUE(conversation.ConnectionID().isEmpty());

    start({QStringLiteral("--overcount")});
    conversation.CloseSession();
    const auto detail = GetSwAgrTermDetQueryResponse(conversation.SendSessionRequest(conversation.BuildTermDetQuery()));
    const auto data = detail.SwAgrTermDetQueryData();
    // The simulator reports two more rows than it returns, so the last counted index is past the
    // real records and throws.
    EXPECT_EQ(data.TotalRows(), data.Count() + 2);
    EXPECT_THROW(data.SwAgrTermDetQueryRecord(data.TotalRows() - 1), PelError);
}

TEST_F(SW21SimTest, CertificateTrustAndMaskedLog)
{
    start();
    profile->SetTrustedCertSHA256(QString());
    try {
        conversation.TestConnection();
        FAIL() << "an unknown certificate was accepted";
    } catch (const TPelUntrustedCertificateError &e) {
        // The error carries the fingerprint in normalized form, and no request reached the
        // simulator.
        EXPECT_EQ(e.fingerprint(), NormalizeFingerprint(sim->fingerprint()));
    }
    EXPECT_TRUE(sim->requestBodies().isEmpty());

    profile->SetTrustedCertSHA256(sim->fingerprint());
    // With traffic logging on, both passwords are expected masked in the log while the received
    // answer is written in full.
    settings->SetLogAPITraffic(true);
    EXPECT_TRUE(conversation.TestConnection());
    const QByteArray log = logText();
    EXPECT_TRUE(log.contains("<AgentPassword>********</AgentPassword>"));
    EXPECT_TRUE(log.contains("<UserPassword>********</UserPassword>"));
    EXPECT_FALSE(log.contains("sim-agent"));
    EXPECT_FALSE(log.contains("demo-pass"));
    EXPECT_TRUE(log.contains("Pellucan received: "));
    EXPECT_TRUE(log.contains("<ConnectResponse"));
    // The server itself gets the real values.
    EXPECT_TRUE(sim->requestBodies().first().contains("<AgentPassword>sim-agent</AgentPassword>"));
}
