/*
 * Drives TPelSW21Client against SW21TestServer and RawTcpServer on the loopback address to pin
 * down the wire format, cookies and redirects, certificate trust, error messages, time-outs,
 * cancellation, the answer size limit and traffic logging. SW21Fixture supplies the client, the
 * profile and settings it reads, the platform and logText(); after useServer the client sends to
 * that server, and tests that need an unknown certificate clear the trusted fingerprint first. The
 * server's recorded requests then show what actually left the client.
 */
#include "sw21_fixture.h"

#include "platform/busy_state.h"
#include "platform/errors.h"
#include "platform/tls_trust.h"
#include "server/sw21_documents.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

namespace {

const QByteArray kConnect = "<Connect><AgentName>Pellucan</AgentName></Connect>";

// Every request gets the same body and status; both are captured by value, so the script outlives
// this call.
SW21TestServer::Script answer(QByteArray body, int status = 200)
{
    return [body, status](const SW21TestServer::Request &) {
        SW21TestServer::Reply r;
        r.body = body;
        r.status = status;
        return r;
    };
}

// Returns the message of the E that f throws; any other std::exception comes back as 'wrong
// exception: ' plus its text and a normal return as '<no error>', so a failed comparison shows
// what happened. Exceptions outside std::exception are not caught.
template <class E>
QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const E &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QStringLiteral("wrong exception: ") + QString::fromUtf8(e.what());
    }
    return QStringLiteral("<no error>");
}

} // namespace

using SW21Transport = SW21Fixture;

TEST(SW21Url, SchemeFollowsThePortOnly)
{
    // Only port 2142 gives http; every other port, 80 included, gives https, and the host is used
    // untrimmed.
    EXPECT_EQ(TPelSW21Client::Url(QStringLiteral("sw21.local"), 2142), QStringLiteral("http://sw21.local:2142"));
    EXPECT_EQ(TPelSW21Client::Url(QStringLiteral("sw21.local"), 2143), QStringLiteral("https://sw21.local:2143"));
    EXPECT_EQ(TPelSW21Client::Url(QStringLiteral("10.0.0.5"), 80), QStringLiteral("https://10.0.0.5:80"));
    EXPECT_EQ(TPelSW21Client::Url(QStringLiteral(" host"), 2143), QStringLiteral("https:// host:2143"));
}

TEST_F(SW21Transport, PostsTheTrimmedBodyOverHttp10WithTheFixedHeaders)
{
    SW21TestServer server(true);
    useServer(server);
    server.setScript(answer("<ConnectResponse Successful=\"true\"><ConnectionID>C</ConnectionID></ConnectResponse>"));
    // The blanks and CRLF around the body are trimmed, so the server sees exactly kConnect and
    // Content-Length is its byte count.
    const QDomDocument d = client.SendRequest(QStringLiteral("  ") + QString::fromLatin1(kConnect) + QStringLiteral("\r\n"));
    EXPECT_EQ(GetConnectResponse(d).ConnectionID(), QStringLiteral("C"));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const SW21TestServer::Request &r = requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.version, "HTTP/1.0");
    EXPECT_EQ(r.path, "/");
    EXPECT_EQ(r.body, kConnect);
    EXPECT_EQ(r.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(r.header("Accept"), "text/html, */*");
    EXPECT_EQ(r.header("User-Agent"), "Mozilla/3.0 (compatible; Indy Library)");
    EXPECT_EQ(r.header("Content-Length"), std::to_string(kConnect.size()));
    EXPECT_EQ(r.header("Expect"), "");
    EXPECT_EQ(r.header("Connection"), "");
}

TEST_F(SW21Transport, Port2142SpeaksPlainHttp)
{
    // Whatever an earlier run left on the port in TIME-WAIT, the server gets it.
    auto server = std::make_unique<SW21TestServer>(false, 2142);
    useServer(*server);
    server->setScript(answer("<ConnectResponse/>"));
    EXPECT_EQ(client.SendRequest(QStringLiteral("<Connect/>")).documentElement().tagName(), QStringLiteral("ConnectResponse"));
    EXPECT_EQ(server->bodies(), std::vector<QByteArray>{"<Connect/>"});
}

TEST_F(SW21Transport, CookiesAreKeptAndRedirectsFollowed)
{
    SW21TestServer server(true);
    useServer(server);
    // Any POST to / sets a cookie; one with body <go/> also gets a 307 to /moved, which answers
    // <B/>.
    server.setScript([](const SW21TestServer::Request &request) {
        SW21TestServer::Reply r;
        if (request.path == "/") {
            r.headers.emplace("Set-Cookie", "sw21=abc; Path=/");
            r.body = "<A/>";
        } else if (request.path == "/moved") {
            r.body = "<B/>";
        }
        if (request.body == "<go/>" && request.path == "/") {
            r.status = 307;
            r.headers.emplace("Location", "/moved");
        }
        return r;
    });
    // Three requests arrive: the cookie returns without its Path attribute, and the 307 is
    // followed with the same method and body.
    client.SendRequest(QStringLiteral("<first/>"));
    EXPECT_EQ(client.SendRequest(QStringLiteral("<go/>")).documentElement().tagName(), QStringLiteral("B"));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].header("Cookie"), "");
    EXPECT_EQ(requests[1].header("Cookie"), "sw21=abc");
    EXPECT_EQ(requests[2].path, "/moved");
    EXPECT_EQ(requests[2].method, "POST");
    EXPECT_EQ(requests[2].body, "<go/>");
}

TEST_F(SW21Transport, RedirectFromHttpsToHttpIsRefused)
{
    SW21TestServer plain(false);
    SW21TestServer server(true);
    useServer(server);
    // Following this redirect would send the password over plain HTTP, so the client stops with
    // PelIoError and the plain server records nothing.
    const std::string location = "http://127.0.0.1:" + std::to_string(plain.port()) + "/";
    server.setScript([location](const SW21TestServer::Request &) {
        SW21TestServer::Reply r;
        r.status = 307;
        r.headers.emplace("Location", location);
        return r;
    });
    EXPECT_THROW(client.SendRequest(QStringLiteral("<Connect><AgentPassword>pw</AgentPassword></Connect>")), PelIoError);
    EXPECT_TRUE(plain.requests().empty());
}

TEST_F(SW21Transport, UntrustedCertificateCarriesItsFingerprintAndTrustingItWorks)
{
    SW21TestServer server(true);
    useServer(server);
    profile->SetTrustedCertSHA256(QString());
    server.setScript(answer("<Ok/>"));
    try {
        client.SendRequest(QStringLiteral("<Connect/>"));
        FAIL() << "an unknown certificate was accepted";
    } catch (const TPelUntrustedCertificateError &e) {
        // The error carries the server certificate's SHA-256 as 64 hex characters, the host and a
        // reason, and the message repeats the fingerprint.
        EXPECT_EQ(e.fingerprint(), server.fingerprint());
        EXPECT_EQ(e.fingerprint().size(), 64);
        EXPECT_EQ(e.host(), QStringLiteral("127.0.0.1"));
        EXPECT_FALSE(e.reason().isEmpty());
        EXPECT_TRUE(e.message().contains(server.fingerprint()));
    }
    EXPECT_TRUE(server.requests().empty()); // nothing left the client

    // Another certificate's fingerprint does not help.
    profile->SetTrustedCertSHA256(QString(64, u'A'));
    EXPECT_THROW(client.SendRequest(QStringLiteral("<Connect/>")), TPelUntrustedCertificateError);

    // Only the exact fingerprint lets the request through; it is the first the server records.
    profile->SetTrustedCertSHA256(server.fingerprint());
    EXPECT_FALSE(IsEmptyAnswer(client.SendRequest(QStringLiteral("<Connect/>"))));
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(SW21Transport, CertificateSignedByATrustedAuthorityNeedsNoFingerprint)
{
    SW21TestServer server(true);
    useServer(server);
    profile->SetTrustedCertSHA256(QString());
    server.setScript(answer("<Ok/>"));
    // With the certificate file trusted as a CA no fingerprint is needed, but the host name is
    // still checked.
    client.Options().caFile = server.caFile();
    EXPECT_FALSE(IsEmptyAnswer(client.SendRequest(QStringLiteral("<Connect/>"))));
    // The certificate names 127.0.0.1 only: another host name fails.
    profile->SetServerIP(QStringLiteral("localhost"));
    EXPECT_THROW(client.SendRequest(QStringLiteral("<Connect/>")), TPelUntrustedCertificateError);
}

TEST_F(SW21Transport, EmptyAnswerIsAnEmptyDocument)
{
    SW21TestServer server(true);
    useServer(server);
    // A null body and one of only blanks and CRLF both count as an empty answer, not as bad XML.
    for (const QByteArray &body : {QByteArray(), QByteArray(" \r\n")}) {
        server.setScript(answer(body));
        EXPECT_TRUE(IsEmptyAnswer(client.SendRequest(QStringLiteral("<Connect/>"))));
    }
}

TEST_F(SW21Transport, BadAnswersRaiseOneClearError)
{
    SW21TestServer server(true);
    useServer(server);
    settings->SetLogAPITraffic(true);

    server.setScript(answer("<ConnectResponse><unclosed></ConnectResponse>"));
    // Unparsable XML is a PelFormatError, yet the raw answer has already been logged as received.
    EXPECT_TRUE(errorOf<PelFormatError>([&] { client.SendRequest(QStringLiteral("<a/>")); })
                    .startsWith(QStringLiteral("The server's answer is not valid XML")));
    EXPECT_TRUE(logText().contains(" - Pellucan received: <ConnectResponse><unclosed></ConnectResponse>\r\n"));

    // A non-200 status is a PelIoError naming it; the sent line is logged with host and port, the
    // error page's body is not.
    server.setScript(answer("<Fault/>", 500));
    EXPECT_EQ(errorOf<PelIoError>([&] { client.SendRequest(QStringLiteral("<b/>")); }),
              QStringLiteral("The server answered with HTTP status 500."));
    EXPECT_TRUE(logText().contains(QByteArray("Pellucan sent(127.0.0.1:" + QByteArray::number(server.port()) + "): <b/>")));
    EXPECT_FALSE(logText().contains("<Fault/>"));
}

TEST_F(SW21Transport, ClosedRefusedAndGarbageConnectionsAreTransportErrors)
{
    // These raw listeners are not used through useServer, so address and port are set by hand;
    // each lives only for its block.
    profile->SetServerIP(QStringLiteral("127.0.0.1"));
    {
        // A connection closed without a byte is a transport error, not an empty answer.
        RawTcpServer closing{QByteArray()};
        profile->SetServerPort(closing.port());
        EXPECT_NE(errorOf<PelIoError>([&] { client.SendRequest(QStringLiteral("<a/>")); }), QStringLiteral("<no error>"));
    }
    {
        RawTcpServer garbage{QByteArray("\x16\x03\x01garbage that is not TLS\r\n\r\n")};
        profile->SetServerPort(garbage.port());
        EXPECT_NE(errorOf<PelIoError>([&] { client.SendRequest(QStringLiteral("<a/>")); }), QStringLiteral("<no error>"));
    }
    {
        // Destroyed before the request, so the port refuses the connection; 'onnect' matches the
        // message whether it says Connect or connect.
        RawTcpServer freed{QByteArray()};
        profile->SetServerPort(freed.port());
    }
    EXPECT_TRUE(errorOf<PelIoError>([&] { client.SendRequest(QStringLiteral("<a/>")); }).contains(QStringLiteral("onnect")));
    // An address with a leading blank reaches the HTTP layer and fails there.
    profile->SetServerIP(QStringLiteral(" 127.0.0.1"));
    EXPECT_NE(errorOf<PelIoError>([&] { client.SendRequest(QStringLiteral("<a/>")); }), QStringLiteral("<no error>"));
}

TEST_F(SW21Transport, StalledAnswerEndsAtTheReadTimeoutWhileEventsRun)
{
    SW21TestServer server(true);
    useServer(server);
    // A 30 s delay against a 1 s read time-out.
    client.Options().readTimeoutMs = 1000;
    server.setScript([](const SW21TestServer::Request &) {
        SW21TestServer::Reply r;
        r.delayMs = 30000;
        return r;
    });
    int ticks = 0;
    // A 50 ms timer counts event-loop turns during the blocking call; about 20 fit in one second,
    // more than 5 are required.
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(50);
    QElapsedTimer clock;
    clock.start();
    EXPECT_THROW(client.SendRequest(QStringLiteral("<a/>")), PelIoError);
    // Not before the time-out, and not seconds after it because the request
    // just sent still counted as traffic.
    EXPECT_GE(clock.elapsed(), 1000);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_GT(ticks, 5); // the event loop ran while the request waited
}

// A wait that did not end with the answer is never an answer: not when the
// program quits meanwhile, not when the work is asked to stop.
TEST_F(SW21Transport, InterruptedWaitIsCancelledNeverAnAnswer)
{
    SW21TestServer server(true);
    useServer(server);
    server.setScript([](const SW21TestServer::Request &) {
        SW21TestServer::Reply r;
        r.body = "<ConnectResponse Successful=\"true\"/>";
        // The answer comes after 3 s, long after either interruption at 100 ms.
        r.delayMs = 3000;
        return r;
    });
    const auto send = [&] { client.SendRequest(QString::fromLatin1(kConnect)); };

    // The program quits: every event loop is ended from outside.
    QString quitMessage;
    bool busyWhileWaiting = false;
    // send runs inside exec so that QCoreApplication::exit can end the loops; the inner timer
    // fires while the client waits, records that BusyState is busy, and quits. The client must
    // turn that into PelCancelledError and clear the busy state.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(100, [&] {
            busyWhileWaiting = BusyState::instance().isBusy();
            QCoreApplication::exit(0);
        });
        quitMessage = errorOf<PelCancelledError>(send);
    });
    QCoreApplication::exec();
    EXPECT_EQ(quitMessage, QStringLiteral("The request was cancelled."));
    EXPECT_TRUE(busyWhileWaiting);
    EXPECT_FALSE(BusyState::instance().isBusy());

    // The user cancels while the program is busy.
    QTimer::singleShot(100, [] { BusyState::instance().requestCancel(); });
    // Outside exec the client's own wait still runs events, so the timer's requestCancel ends it;
    // the cancel request is reset afterwards.
    EXPECT_EQ(errorOf<PelCancelledError>(send), QStringLiteral("The request was cancelled."));
    EXPECT_FALSE(BusyState::instance().cancelRequested());
}

TEST_F(SW21Transport, OversizedAnswerIsRefused)
{
    SW21TestServer server(true);
    useServer(server);
    client.Options().maxAnswerBytes = 1000;
    server.setScript(answer(QByteArray(5000, 'x')));
    // 5000 bytes against a 1000-byte limit are refused rather than parsed.
    EXPECT_THROW(client.SendRequest(QStringLiteral("<a/>")), PelIoError);
}

TEST_F(SW21Transport, LogsBothDirectionsMaskedOnlyWhenSwitchedOn)
{
    SW21TestServer server(true);
    useServer(server);
    server.setScript(answer("<R><CreditCardNumber>4111111111111111</CreditCardNumber></R>"));
    client.SendRequest(QStringLiteral("<Connect/>"));
    // With logging off not even the Logs folder is created.
    EXPECT_FALSE(QDir(platform.dataFolder() + QStringLiteral("Logs")).exists());

    settings->SetLogAPITraffic(true);
    client.SendRequest(QStringLiteral("<Connect><AgentPassword>s3cret</AgentPassword></Connect>"));
    const QByteArray port = QByteArray::number(server.port());
    // Once on, both directions go to the day's file: the sent line has host:port and an
    // eight-asterisk password, the received line a masked card number.
    EXPECT_EQ(logText(), QByteArray("--- Pellucan Log for: 12/13/2026 ---------------------\r\n\r\n"
                         "12/13/2026 10:00:00 AM - Pellucan sent(127.0.0.1:" + port +
                             "): <Connect><AgentPassword>********</AgentPassword></Connect>\r\n"
                             "12/13/2026 10:00:00 AM - Pellucan received: <R><CreditCardNumber>41XXXXXXXXXX1111"
                             "</CreditCardNumber></R>\r\n"));
}
