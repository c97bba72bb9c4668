// The SW21 simulator driven over real loopback HTTP and HTTPS by a bare
// libcurl client, independent of the program's own transport.

#include "sw21_sim_process.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace {

using Creds = Sw21SimProcess::DemoCredentials;

// status stays 0 until a response arrives; servedCertificatePem stays empty over plain HTTP or
// when curl reports no certificate.
struct Reply
{
    long status = 0;
    QByteArray body;
    QByteArray servedCertificatePem;
};

// libcurl write callback: returning the full size*count accepts every byte, and anything less
// would abort the transfer.
size_t collect(char *data, size_t size, size_t count, void *target)
{
    static_cast<QByteArray *>(target)->append(data, qsizetype(size * count));
    return size * count;
}

// One POST the way the program sends it: HTTP/1.0, form content type, raw XML body.
Reply post(const Sw21SimProcess &sim, const QByteArray &body)
{
    // The handle is freed on every path, including the throw below.
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    Reply reply;
    const QByteArray url = sim.url().toUtf8();
    // The header list must stay alive until curl_easy_perform returns, so it is freed only after
    // it.
    curl_slist *headers = curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.constData());
    curl_easy_setopt(curl.get(), CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers);
    // curl does not copy this buffer; body stays alive for the whole call.
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.constData());
    // An explicit size means curl does not measure the body with strlen.
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, long(body.size()));
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &reply.body);
    // The simulator's certificate is self-signed; the test compares its fingerprint instead.
    curl_easy_setopt(curl.get(), CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(curl.get(), CURLOPT_SSL_VERIFYHOST, 0L);
    // Makes curl collect the peer's certificate chain, read back after the transfer.
    curl_easy_setopt(curl.get(), CURLOPT_CERTINFO, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 30L);
    const CURLcode rc = curl_easy_perform(curl.get());
    curl_slist_free_all(headers);
    // Transport failures, such as the server closing the connection after the headers, throw,
    // which tests check with EXPECT_THROW.
    if (rc != CURLE_OK)
        throw std::runtime_error(std::string("curl: ") + curl_easy_strerror(rc));
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &reply.status);
    curl_certinfo *certs = nullptr;
    if (curl_easy_getinfo(curl.get(), CURLINFO_CERTINFO, &certs) == CURLE_OK && certs && certs->num_of_certs > 0) {
        // Entry 0 is the server's own certificate; its "Cert:" line holds the PEM text, kept after
        // the 5-character prefix.
        for (curl_slist *item = certs->certinfo[0]; item; item = item->next) {
            const QByteArray line(item->data);
            if (line.startsWith("Cert:"))
                reply.servedCertificatePem = line.mid(5);
        }
    }
    return reply;
}

QDomElement parse(const QByteArray &answer)
{
    QDomDocument document;
    QString error;
    // An empty body also fails here, so any test that parses an empty answer gets an exception.
    if (!document.setContent(answer, &error))
        throw std::runtime_error("answer is not XML: " + error.toStdString());
    return document.documentElement();
}

// The defaults are the demo credentials, so each refusal case changes exactly one argument.
QByteArray connectBody(const char *agent = Creds::agentName, const char *password = Creds::agentPassword,
                       const char *master = Creds::masterId)
{
    return QByteArray("<Connect><AgentName>") + agent + "</AgentName><AgentPassword>" + password
        + "</AgentPassword><MasterID>" + master + "</MasterID><Mode>normal</Mode></Connect>";
}

QByteArray beginBody(const QByteArray &connection, const char *user = Creds::userName,
                     const char *password = Creds::userPassword, const char *company = Creds::companyNo,
                     const QByteArray &innerConnection = {})
{
    // A null innerConnection repeats the outer identifier; a given one lets the inner ConnectionID
    // differ from the attribute. Only a null value is replaced, so an empty non-null one would go
    // in as empty.
    return "<ConnectionRequest ConnectionID=\"" + connection + "\" RequestID=\"\"><BeginSession><ConnectionID>"
        + (innerConnection.isNull() ? connection : innerConnection) + "</ConnectionID><CompanyNo>" + company
        + "</CompanyNo><Username>" + user + "</Username><UserPassword>" + password
        + "</UserPassword><Terminal>pellucan</Terminal></BeginSession></ConnectionRequest>";
}

QByteArray inSession(const QByteArray &session, const QByteArray &request)
{
    return "<SessionRequest SessionID=\"" + session + "\" RequestID=\"\">" + request + "</SessionRequest>";
}

// E.g. element "swAgrNewQuery", empty orderBy and one date element give "<swAgrNewQuery Filter=""
// Max="" OrderBy="">…</swAgrNewQuery>".
QByteArray queryBody(const QByteArray &element, const QByteArray &orderBy, const QByteArray &dates)
{
    return "<" + element + " Filter=\"\" Max=\"\" OrderBy=\"" + orderBy + "\">" + dates + "</" + element + ">";
}

// Both dates of one billing run, for queries that compare two runs.
const QByteArray kDecemberRun = "<NextBilling>2026-12-01</NextBilling><LastBilling>2026-11-01</LastBilling>";

QByteArray connectionIdOf(const Reply &reply)
{
    // Empty when the element is missing, so callers check isEmpty rather than catching an error.
    return parse(reply.body).firstChildElement(QStringLiteral("ConnectionID")).text().toUtf8();
}

QByteArray sessionIdOf(const Reply &reply)
{
    return parse(reply.body).firstChildElement(QStringLiteral("SessionID")).text().toUtf8();
}

// Connect and BeginSession with the demo credentials; returns the session identifier.
QByteArray openSession(const Sw21SimProcess &sim, QByteArray *connection = nullptr)
{
    // Posts twice, so opening a session adds two entries to the request log.
    const QByteArray c = connectionIdOf(post(sim, connectBody()));
    if (connection)
        *connection = c;
    return sessionIdOf(post(sim, beginBody(c)));
}

QString fingerprintOfPem(const QByteArray &pem)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())), &BIO_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr),
                                                     &X509_free);
    // Empty when the text is not a PEM certificate, e.g. over plain HTTP, so a comparison with a
    // real fingerprint fails visibly.
    if (!cert)
        return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    X509_digest(cert.get(), EVP_sha256(), digest, &length);
    // 64 upper-case hex characters, the same form the simulator reports in its state file.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex().toUpper());
}

QString attribute(const QDomElement &e, const char *name)
{
    return e.attribute(QLatin1String(name));
}

QDomElement dataOf(const QDomElement &root)
{
    // chopped(8) removes "Response": "swAgrNewQueryResponse" gives "swAgrNewQuery", then
    // "swAgrNewQueryData".
    return root.firstChildElement(root.tagName().chopped(8) + QStringLiteral("Data"));
}

} // namespace

TEST(Sw21Sim, ConversationOverHttpsAnswersFromTheDemoDataAndLogsEveryRequest)
{
    // Without arguments it uses HTTPS with a certificate it makes itself and the demo dataset.
    Sw21SimProcess sim;
    ASSERT_EQ(sim.scheme(), QStringLiteral("https"));
    // 64 hex characters are the 32 bytes of a SHA-256 digest.
    ASSERT_EQ(sim.fingerprint().size(), 64);

    const Reply connected = post(sim, connectBody());
    EXPECT_EQ(connected.status, 200);
    // The certificate actually served matches the fingerprint from the state file.
    EXPECT_EQ(fingerprintOfPem(connected.servedCertificatePem), sim.fingerprint());
    const QDomElement connect = parse(connected.body);
    EXPECT_EQ(connect.tagName(), QStringLiteral("ConnectResponse"));
    EXPECT_EQ(attribute(connect, "Successful"), QStringLiteral("true"));
    EXPECT_TRUE(connect.hasAttribute(QStringLiteral("Version")));
    const QByteArray connection = connectionIdOf(connected);
    ASSERT_FALSE(connection.isEmpty());

    const QDomElement begin = parse(post(sim, beginBody(connection)).body);
    EXPECT_EQ(begin.tagName(), QStringLiteral("BeginSessionResponse"));
    EXPECT_EQ(attribute(begin, "Successful"), QStringLiteral("true"));
    EXPECT_FALSE(begin.firstChildElement(QStringLiteral("AbilityList")).firstChildElement(QStringLiteral("Ability"))
                     .isNull());
    const QByteArray session = begin.firstChildElement(QStringLiteral("SessionID")).text().toUtf8();
    ASSERT_FALSE(session.isEmpty());
    EXPECT_NE(session, connection);

    // A summary answer: one record with billTotal and totalBilled.
    const QByteArray processQuery =
        inSession(session, queryBody("swAgrProcessQuery", "", "<NextBilling>2026-12-01</NextBilling>"));
    const QDomElement process = parse(post(sim, processQuery).body);
    EXPECT_EQ(process.tagName(), QStringLiteral("swAgrProcessQueryResponse"));
    EXPECT_EQ(attribute(process, "Successful"), QStringLiteral("true"));
    const QDomElement processRecord =
        dataOf(process).firstChildElement(QStringLiteral("swAgrProcessQueryRecord"));
    // Loose lower bounds that depend only on the size of the demo dataset.
    EXPECT_GT(processRecord.firstChildElement(QStringLiteral("totalBilled")).text().toInt(), 200);
    EXPECT_GT(processRecord.firstChildElement(QStringLiteral("billTotal")).text().toDouble(), 1000.0);

    // A detail answer: TotalRows records, ordered by last name.
    const QDomElement term = parse(
        post(sim, inSession(session, queryBody("swAgrTermDetQuery", "LastName",
                                               "<LastBilling>2026-11-01</LastBilling>")))
            .body);
    const QDomElement termData = dataOf(term);
    const QDomNodeList records = termData.elementsByTagName(QStringLiteral("swAgrTermDetQueryRecord"));
    EXPECT_GT(records.size(), 5);
    // Outside --overcount, TotalRows equals the number of records present.
    EXPECT_EQ(attribute(termData, "TotalRows").toInt(), records.size());
    // Starts empty, which compares below every name, so the first record always passes.
    QString previous;
    for (int i = 0; i < records.size(); ++i) {
        const QDomElement record = records.at(i).toElement();
        for (const char *field : {"FirstName", "LastName", "AgreementID", "LocationID", "BillAmount", "NextBilling"})
            EXPECT_FALSE(record.firstChildElement(QLatin1String(field)).isNull()) << field;
        const QString last = record.firstChildElement(QStringLiteral("LastName")).text();
        // Records must come in ascending last-name order, ignoring case.
        EXPECT_LE(QString::compare(previous, last, Qt::CaseInsensitive), 0);
        previous = last;
    }

    // The invoices of the day with card and bank data, and an account behind one of them.
    const QDomElement invoices = parse(
        post(sim, inSession(session, queryBody("swAgrCSVQuery", "InvoiceNo",
                                               "<InvoiceDate>2026-12-01</InvoiceDate>")))
            .body);
    const QDomNodeList invoiceRecords = dataOf(invoices).elementsByTagName(QStringLiteral("swAgrCSVQueryRecord"));
    ASSERT_GT(invoiceRecords.size(), 20);
    const QDomElement firstInvoice = invoiceRecords.at(0).toElement();
    for (const char *field : {"LocationID", "CreditCardName", "InvoiceNo", "CreditCardNumber", "PaymentAmount",
                              "Address1", "Zip", "AR_BillingCustomerID", "PaymentType", "PaymentMethod",
                              "CustomerName"})
        EXPECT_FALSE(firstInvoice.firstChildElement(QLatin1String(field)).isNull()) << field;
    // Built from the first invoice's own identifiers, so the account is known to exist.
    const QByteArray accountQuery = "<AccountInfoQuery><LocationID>"
        + firstInvoice.firstChildElement(QStringLiteral("LocationID")).text().toUtf8()
        + "</LocationID><AR_BillingCustomerID>"
        + firstInvoice.firstChildElement(QStringLiteral("AR_BillingCustomerID")).text().toUtf8()
        + "</AR_BillingCustomerID></AccountInfoQuery>";
    const QDomElement account = parse(post(sim, inSession(session, accountQuery)).body);
    EXPECT_EQ(account.tagName(), QStringLiteral("AccountInfoQueryResponse"));
    const QDomElement accountRecord = account.firstChildElement(QStringLiteral("AccountInfoQueryData"))
                                          .firstChildElement(QStringLiteral("AccountInfoQueryRecord"));
    for (const char *field : {"FirstName", "LastName", "Address2", "City", "State"})
        EXPECT_FALSE(accountRecord.firstChildElement(QLatin1String(field)).isNull()) << field;

    const QByteArray endSession =
        inSession(session, "<EndSession><SessionID>" + session + "</SessionID></EndSession>");
    EXPECT_EQ(attribute(parse(post(sim, endSession).body), "Successful"), QStringLiteral("true"));
    const QByteArray disconnect = "<ConnectionRequest ConnectionID=\"" + connection
        + "\" RequestID=\"\"><Disconnect><ConnectionID>" + connection
        + "</ConnectionID><Force>0</Force></Disconnect></ConnectionRequest>";
    const QDomElement disconnected = parse(post(sim, disconnect).body);
    EXPECT_EQ(disconnected.tagName(), QStringLiteral("DisconnectResponse"));
    EXPECT_EQ(attribute(disconnected, "Successful"), QStringLiteral("true"));

    // The ended session and the closed connection are not accepted any more.
    EXPECT_EQ(attribute(parse(post(sim, processQuery).body), "Successful"), QStringLiteral("false"));
    EXPECT_EQ(attribute(parse(post(sim, beginBody(connection)).body), "Successful"), QStringLiteral("false"));

    const QList<Sw21SimProcess::Request> log = sim.requests();
    // Ten requests: connect, begin, three queries, account, end, disconnect and the two refused
    // ones, so refused requests are logged too.
    ASSERT_EQ(log.size(), 10);
    EXPECT_EQ(log.at(0).body, connectBody());
    EXPECT_EQ(log.at(1).body, beginBody(connection));
    EXPECT_EQ(log.at(2).body, processQuery);
    EXPECT_EQ(log.at(6).body, endSession);
    EXPECT_EQ(log.at(7).body, disconnect);
    EXPECT_EQ(log.at(0).method, QByteArray("POST"));
    EXPECT_EQ(log.at(0).version, QByteArray("HTTP/1.0"));
    EXPECT_EQ(log.at(0).header("content-type"), QByteArray("application/x-www-form-urlencoded"));
    EXPECT_EQ(sim.requestBodies().size(), 10);

    // The port in the expected banner comes from the state file, so this also checks that the
    // banner and the state file agree.
    const QByteArray out = sim.standardOutput();
    const QByteArray listening = "sw21-sim listening on https://127.0.0.1:" + QByteArray::number(sim.port()) + "\n";
    const QByteArray fingerprint = "certificate SHA-256 fingerprint: " + sim.fingerprint().toLatin1() + "\n";
    EXPECT_TRUE(out.contains(listening)) << out.toStdString();
    EXPECT_TRUE(out.contains(fingerprint)) << out.toStdString();
    // 0 shows the simulator left on SIGTERM by itself; -1 would mean it had to be killed.
    EXPECT_EQ(sim.stop(), 0); // SIGTERM ends it cleanly
}

TEST(Sw21Sim, RefusesWrongCredentialsAndIdentifiers)
{
    // "--http" serves plain HTTP, so there is no certificate and no fingerprint.
    Sw21SimProcess sim({QStringLiteral("--http")});
    ASSERT_EQ(sim.scheme(), QStringLiteral("http"));
    EXPECT_TRUE(sim.fingerprint().isEmpty());

    struct Case
    {
        const char *what;
        QByteArray body;
        const char *root;
    };
    QByteArray connection;
    // The good session is opened first so the cases can use real identifiers, and so the end can
    // show that it survived them.
    const QByteArray session = openSession(sim, &connection);
    ASSERT_FALSE(session.isEmpty());
    const QByteArray query = queryBody("swAgrChgToDetQuery", "LastName", kDecemberRun);
    // 10000 bytes, above 8 KB, so the case also checks that a long form-typed body arrives whole.
    const QByteArray longName(10000, 'x'); // a form-typed body above 8 KB still reaches the server
    const Case cases[] = {
        {"long agent name", connectBody(longName.constData()), "ConnectResponse"},
        {"agent name", connectBody("Other"), "ConnectResponse"},
        {"agent password", connectBody(Creds::agentName, "wrong"), "ConnectResponse"},
        {"master id", connectBody(Creds::agentName, Creds::agentPassword, "1"), "ConnectResponse"},
        {"user name", beginBody(connection, "nobody"), "BeginSessionResponse"},
        {"user password", beginBody(connection, Creds::userName, "wrong"), "BeginSessionResponse"},
        {"company", beginBody(connection, Creds::userName, Creds::userPassword, "2"), "BeginSessionResponse"},
        {"unknown connection", beginBody("{0}"), "BeginSessionResponse"},
        {"inner connection differs",
         beginBody(connection, Creds::userName, Creds::userPassword, Creds::companyNo, "{0}"),
         "BeginSessionResponse"},
        {"unknown session", inSession("{0}", query), "swAgrChgToDetQueryResponse"},
        {"query outside a session", query, "swAgrChgToDetQueryResponse"},
        {"missing date", inSession(session, queryBody("swAgrNewQuery", "", "")), "swAgrNewQueryResponse"},
        {"bad date",
         inSession(session, queryBody("swAgrNewQuery", "", "<NextBilling>12/01/2026</NextBilling>")),
         "swAgrNewQueryResponse"},
        {"not XML", "Connect&AgentName=Pellucan", "ErrorResponse"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Reply reply = post(sim, c.body);
        // Refusals still answer 200; the failure shows only in the XML attributes.
        EXPECT_EQ(reply.status, 200);
        const QDomElement root = parse(reply.body);
        EXPECT_EQ(root.tagName(), QLatin1String(c.root));
        EXPECT_EQ(attribute(root, "Successful"), QStringLiteral("false"));
        EXPECT_FALSE(attribute(root, "ResultText").isEmpty());
        EXPECT_NE(attribute(root, "ResultCode"), QStringLiteral("0"));
    }
    // The refusals left the good session alone.
    EXPECT_EQ(attribute(parse(post(sim, inSession(session, query)).body), "Successful"), QStringLiteral("true"));
}

TEST(Sw21Sim, FaultSwitches)
{
    const QByteArray termQuery = queryBody("swAgrTermQuery", "", "<LastBilling>2026-11-01</LastBilling>");
    const QByteArray newDetails = queryBody("swAgrNewDetQuery", "LastName", "<NextBilling>2026-12-01</NextBilling>");
    {
        SCOPED_TRACE("--refuse-agent");
        Sw21SimProcess sim({QStringLiteral("--http"), QStringLiteral("--refuse-agent")});
        const QDomElement root = parse(post(sim, connectBody()).body);
        EXPECT_EQ(root.tagName(), QStringLiteral("ConnectResponse"));
        EXPECT_EQ(attribute(root, "Successful"), QStringLiteral("false"));
        EXPECT_FALSE(attribute(root, "ResultText").isEmpty());
    }
    {
        SCOPED_TRACE("--refuse-user");
        Sw21SimProcess sim({QStringLiteral("--http"), QStringLiteral("--refuse-user")});
        const QByteArray connection = connectionIdOf(post(sim, connectBody()));
        ASSERT_FALSE(connection.isEmpty());
        const QDomElement root = parse(post(sim, beginBody(connection)).body);
        EXPECT_EQ(attribute(root, "Successful"), QStringLiteral("false"));
        EXPECT_FALSE(attribute(root, "ResultText").isEmpty());
    }
    {
        SCOPED_TRACE("--empty-answers");
        Sw21SimProcess sim({QStringLiteral("--http"), QStringLiteral("--empty-answers")});
        const Reply reply = post(sim, connectBody());
        EXPECT_EQ(reply.status, 200);
        EXPECT_TRUE(reply.body.isEmpty());
        // Even with an empty answer the request is logged in full.
        EXPECT_EQ(sim.requestBodies(), QList<QByteArray>{connectBody()});
    }
    {
        SCOPED_TRACE("--malformed");
        Sw21SimProcess sim({QStringLiteral("--http"), QStringLiteral("--malformed")});
        const Reply reply = post(sim, connectBody());
        // It starts with an XML declaration, yet the document is not well formed.
        EXPECT_TRUE(reply.body.startsWith("<?xml"));
        EXPECT_THROW(parse(reply.body), std::runtime_error);
    }
    {
        SCOPED_TRACE("--overcount");
        Sw21SimProcess sim({QStringLiteral("--http"), QStringLiteral("--overcount")});
        const QDomElement data = dataOf(parse(post(sim, inSession(openSession(sim), newDetails)).body));
        const int present = data.elementsByTagName(QStringLiteral("swAgrNewDetQueryRecord")).size();
        EXPECT_GT(present, 0);
        // TotalRows claims more rows than are present, while ReturnedRows matches what was sent.
        EXPECT_GT(attribute(data, "TotalRows").toInt(), present);
        EXPECT_EQ(attribute(data, "ReturnedRows").toInt(), present);
    }
    {
        SCOPED_TRACE("--drop-session-after 2");
        Sw21SimProcess sim({QStringLiteral("--http"), QStringLiteral("--drop-session-after"), QStringLiteral("2")});
        // With the limit 2, the session's first two queries succeed and every later one fails.
        const QByteArray session = openSession(sim);
        const QByteArray request = inSession(session, termQuery);
        EXPECT_EQ(attribute(parse(post(sim, request).body), "Successful"), QStringLiteral("true"));
        EXPECT_EQ(attribute(parse(post(sim, request).body), "Successful"), QStringLiteral("true"));
        for (int i = 0; i < 2; ++i) { // and it stays dropped
            const QDomElement dropped = parse(post(sim, request).body);
            EXPECT_EQ(attribute(dropped, "Successful"), QStringLiteral("false"));
            EXPECT_FALSE(attribute(dropped, "ResultText").isEmpty());
        }
        EXPECT_FALSE(openSession(sim).isEmpty()); // a new session works again
    }
    {
        SCOPED_TRACE("--slow-ms 400");
        Sw21SimProcess sim({QStringLiteral("--http"), QStringLiteral("--slow-ms"), QStringLiteral("400")});
        QElapsedTimer timer;
        timer.start();
        const Reply reply = post(sim, connectBody());
        // The answer takes at least the 400 ms asked for.
        EXPECT_GE(timer.elapsed(), 400);
        EXPECT_EQ(attribute(parse(reply.body), "Successful"), QStringLiteral("true"));
    }
    {
        SCOPED_TRACE("--refuse-query");
        Sw21SimProcess sim({QStringLiteral("--http"), QStringLiteral("--refuse-query"), QStringLiteral("swAgrTermQuery")});
        const QByteArray session = openSession(sim);
        const QDomElement refused = parse(post(sim, inSession(session, termQuery)).body);
        EXPECT_EQ(refused.tagName(), QStringLiteral("swAgrTermQueryResponse"));
        EXPECT_EQ(attribute(refused, "Successful"), QStringLiteral("false"));
        EXPECT_FALSE(attribute(refused, "ResultText").isEmpty());
        // Only the named element is refused; another query in the same session still succeeds.
        EXPECT_EQ(attribute(parse(post(sim, inSession(session, newDetails)).body), "Successful"),
                  QStringLiteral("true"));
    }
}

TEST(Sw21Sim, FaultsForOneRequestElementLeaveTheOthersAlone)
{
    const QByteArray termQuery = queryBody("swAgrTermQuery", "", "<LastBilling>2026-11-01</LastBilling>");
    const QByteArray newQuery = queryBody("swAgrNewQuery", "", "<NextBilling>2026-12-01</NextBilling>");
    // Each per-element switch names a different element, so every check below also shows the other
    // elements untouched.
    Sw21SimProcess sim({QStringLiteral("--http"), QStringLiteral("--wrong-root-for"), QStringLiteral("Connect"),
                        QStringLiteral("--empty-for"), QStringLiteral("swAgrTermQuery"),
                        QStringLiteral("--malformed-for"), QStringLiteral("swAgrPreviousQuery"),
                        QStringLiteral("--hang-up-for"), QStringLiteral("swAgrCSVQuery"),
                        QStringLiteral("--server-error-for"), QStringLiteral("swAgrChgToQuery")});

    const Reply connected = post(sim, connectBody());
    const QDomElement wrong = parse(connected.body);
    // The root is wrong but still carries a ConnectionID, so the conversation can go on.
    EXPECT_EQ(wrong.tagName(), QStringLiteral("UnexpectedResponse"));
    const QByteArray connection = wrong.firstChildElement(QStringLiteral("ConnectionID")).text().toUtf8();
    ASSERT_FALSE(connection.isEmpty());
    const QByteArray session = sessionIdOf(post(sim, beginBody(connection)));
    ASSERT_FALSE(session.isEmpty());

    // "--empty-for" gives this element an empty body.
    EXPECT_TRUE(post(sim, inSession(session, termQuery)).body.isEmpty());
    EXPECT_THROW(parse(post(sim, inSession(session, queryBody("swAgrPreviousQuery", "",
                                                              "<LastBilling>2026-11-01</LastBilling>")))
                           .body),
                 std::runtime_error);
    // The server closes the connection after the headers.
    const QByteArray invoices =
        inSession(session, queryBody("swAgrCSVQuery", "InvoiceNo", "<InvoiceDate>2026-12-01</InvoiceDate>"));
    EXPECT_THROW(post(sim, invoices), std::runtime_error);

    // "--server-error-for" answers with HTTP 500 instead of XML.
    EXPECT_EQ(post(sim, inSession(session, queryBody("swAgrChgToQuery", "", kDecemberRun))).status, 500);

    const QDomElement fine = parse(post(sim, inSession(session, newQuery)).body);
    EXPECT_EQ(fine.tagName(), QStringLiteral("swAgrNewQueryResponse"));
    EXPECT_EQ(attribute(fine, "Successful"), QStringLiteral("true"));
    // Seven requests: connect, begin, the five queries; index 4 is the one hung up on, logged with
    // its full body.
    EXPECT_EQ(sim.requestBodies().size(), 7);
    EXPECT_EQ(sim.requestBodies().at(4), invoices);
}

TEST(Sw21Sim, SelectsByBillingDateAndBalancesTheTotals)
{
    QTemporaryDir dir;
    const QString dataset = dir.filePath(QStringLiteral("small.json"));
    QFile file(dataset);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A small dataset: its own credentials, one billing run with one or two agreements per list,
    // and invoices stored out of order (9, 10, 8).
    file.write(R"({
  "credentials": {"agentPassword": "a&b", "masterId": "7", "companyNo": "3", "userName": "u", "userPassword": "p"},
  "billingRuns": [{
    "nextBilling": "2026-12-01", "lastBilling": "2026-11-01",
    "agreements": {
      "swAgrProcessDetQuery": [
        {"FirstName": "Ann", "LastName": "Zeta", "AgreementID": 1, "LocationID": 11, "BillAmount": "10.00", "NextBilling": "2026-12-01"},
        {"FirstName": "Bob", "LastName": "Hill & Sons", "AgreementID": 2, "LocationID": 12, "BillAmount": "12.5", "NextBilling": "2026-12-01"}],
      "swAgrNewDetQuery": [{"FirstName": "C", "LastName": "New", "AgreementID": 3, "LocationID": 13, "BillAmount": "5.50", "NextBilling": "2026-12-01"}],
      "swAgrTermDetQuery": [{"FirstName": "D", "LastName": "Gone", "AgreementID": 4, "LocationID": 14, "BillAmount": "7.25", "NextBilling": "2026-11-01"}],
      "swAgrChgFromDetQuery": [{"FirstName": "E", "LastName": "Chg", "AgreementID": 5, "LocationID": 15, "BillAmount": "20.00", "NextBilling": "2026-12-01"}],
      "swAgrChgToDetQuery": [{"FirstName": "E", "LastName": "Chg", "AgreementID": 5, "LocationID": 15, "BillAmount": "25.00", "NextBilling": "2026-12-01"}]
    }
  }],
  "invoices": {"2026-12-01": [{"InvoiceNo": 9}, {"InvoiceNo": 10}, {"InvoiceNo": 8}]}
})");
    file.close();

    Sw21SimProcess sim({QStringLiteral("--http")}, dataset);
    // Credentials come from the dataset; values are compared after the XML reading.
    const QByteArray connection =
        connectionIdOf(post(sim, connectBody("Pellucan", "a&amp;b", "7")));
    ASSERT_FALSE(connection.isEmpty());
    const QByteArray session = sessionIdOf(post(sim, beginBody(connection, "u", "p", "3")));
    ASSERT_FALSE(session.isEmpty());

    // Returns "billTotal/totalBilled" of the single summary record.
    auto summary = [&](const QByteArray &element, const QByteArray &dates) -> QString {
        const QDomElement record = dataOf(parse(post(sim, inSession(session, queryBody(element, "", dates))).body))
                                       .firstChildElement(QString::fromLatin1(element + "Record"));
        return record.firstChildElement(QStringLiteral("billTotal")).text() + u'/'
            + record.firstChildElement(QStringLiteral("totalBilled")).text();
    };
    const QByteArray next = "<NextBilling>2026-12-01</NextBilling>";
    const QByteArray last = "<LastBilling>2026-11-01</LastBilling>";
    // This run = last run - terminated + new + changed-to + changed-from.
    EXPECT_EQ(summary("swAgrProcessQuery", next), QStringLiteral("53.00/4"));
    EXPECT_EQ(summary("swAgrPreviousQuery", last), QStringLiteral("49.75/4"));
    EXPECT_EQ(summary("swAgrTermQuery", last), QStringLiteral("7.25/1"));
    EXPECT_EQ(summary("swAgrNewQuery", next), QStringLiteral("5.50/1"));
    EXPECT_EQ(summary("swAgrChgToQuery", next + last), QStringLiteral("25.00/1"));
    // The changed-from total is negative, so the five summaries add up as in the formula above.
    EXPECT_EQ(summary("swAgrChgFromQuery", next + last), QStringLiteral("-20.00/1"));
    // Another billing date has nothing.
    EXPECT_EQ(summary("swAgrProcessQuery", "<NextBilling>2027-01-01</NextBilling>"), QStringLiteral("0.00/0"));
    const QDomElement other = dataOf(parse(
        post(sim, inSession(session, queryBody("swAgrProcessDetQuery", "LastName",
                                               "<NextBilling>2026-12-01</NextBilling><LastBilling>2026-10-01</LastBilling>")))
            .body));
    // The next date matches but the last one does not, so nothing is selected: both dates must
    // match the run.
    EXPECT_EQ(attribute(other, "TotalRows"), QStringLiteral("0"));

    const QDomElement details = dataOf(
        parse(post(sim, inSession(session, queryBody("swAgrProcessDetQuery", "LastName", next + last))).body));
    const QDomNodeList records = details.elementsByTagName(QStringLiteral("swAgrProcessDetQueryRecord"));
    ASSERT_EQ(records.size(), 2);
    // Ordered by last name, "Hill & Sons" comes before "Zeta"; the ampersand survives XML escaping
    // and "12.5" is returned as stored, not reformatted.
    EXPECT_EQ(records.at(0).firstChildElement(QStringLiteral("LastName")).text(), QStringLiteral("Hill & Sons"));
    EXPECT_EQ(records.at(0).firstChildElement(QStringLiteral("BillAmount")).text(), QStringLiteral("12.5"));

    const QDomElement invoices = dataOf(parse(
        post(sim, inSession(session, queryBody("swAgrCSVQuery", "InvoiceNo", "<InvoiceDate>2026-12-01</InvoiceDate>")))
            .body));
    const QDomNodeList numbers = invoices.elementsByTagName(QStringLiteral("InvoiceNo"));
    ASSERT_EQ(numbers.size(), 3);
    // The dataset order 9, 10, 8 comes back sorted numerically as 8, 9, 10.
    EXPECT_EQ(numbers.at(0).toElement().text() + numbers.at(1).toElement().text() + numbers.at(2).toElement().text(),
              QStringLiteral("8910"));
    // An account that is not there: an empty data element, no record.
    const QDomElement account = parse(post(sim, inSession(session, "<AccountInfoQuery><LocationID>1</LocationID>"
                                                                   "<AR_BillingCustomerID>2</AR_BillingCustomerID>"
                                                                   "</AccountInfoQuery>"))
                                          .body);
    EXPECT_EQ(attribute(account, "Successful"), QStringLiteral("true"));
    EXPECT_TRUE(account.firstChildElement(QStringLiteral("AccountInfoQueryData"))
                    .firstChildElement(QStringLiteral("AccountInfoQueryRecord"))
                    .isNull());
}

TEST(Sw21Sim, ServesItsOwnOrAGivenCertificateAndReportsBadStarts)
{
    // Two simulators running at the same time, each with a certificate of its own.
    Sw21SimProcess generated; // a certificate of its own at every start
    Sw21SimProcess another;
    EXPECT_NE(generated.fingerprint(), another.fingerprint());

    QTemporaryDir dir;
    const QString cert = dir.filePath(QStringLiteral("cert.pem"));
    const QString key = dir.filePath(QStringLiteral("key.pem"));
    // Needs the openssl command on the PATH; a given key and certificate must be served unchanged.
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:P-256"), QStringLiteral("-nodes"),
                   QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost"),
                   QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert});
    ASSERT_TRUE(openssl.waitForFinished(30000));
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
    QFile pem(cert);
    ASSERT_TRUE(pem.open(QIODevice::ReadOnly));
    const QString expected = fingerprintOfPem(pem.readAll());
    ASSERT_EQ(expected.size(), 64);
    {
        Sw21SimProcess given({QStringLiteral("--cert"), cert, QStringLiteral("--key"), key});
        EXPECT_EQ(given.fingerprint(), expected);
        EXPECT_EQ(fingerprintOfPem(post(given, connectBody()).servedCertificatePem), expected);
    }

    // A dataset that is not JSON stops it with a message.
    const QString broken = dir.filePath(QStringLiteral("broken.json"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{ not json");
    file.close();
    try {
        // The constructor throws because the simulator exits, and the message carries its stderr,
        // which names the file.
        Sw21SimProcess sim({}, broken);
        ADD_FAILURE() << "started with a broken dataset";
    } catch (const std::runtime_error &e) {
        EXPECT_NE(std::string(e.what()).find("broken.json"), std::string::npos) << e.what();
    }

    QProcess process;
    // Started directly, bypassing SimulatorProcess, so the exit code and stderr of a bad switch
    // can be checked.
    process.start(Sw21SimProcess::binaryPath(), {QStringLiteral("--no-such-switch")});
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_TRUE(process.readAllStandardError().contains("usage:"));
}

TEST(Sw21Sim, DemoDatasetIsWhatTheGeneratorWrites)
{
    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("demo.json"));
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral(PELLUCAN_SOURCE_DIR "/tools/sw21-sim/make_dataset.py"), QStringLiteral("--output"),
                  output});
    // Skipped rather than failed when python3 cannot be started.
    if (!python.waitForStarted(10000))
        GTEST_SKIP() << "python3 is not available";
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    QFile generated(output);
    QFile committed(Sw21SimProcess::demoDatasetPath());
    ASSERT_TRUE(generated.open(QIODevice::ReadOnly));
    ASSERT_TRUE(committed.open(QIODevice::ReadOnly));
    // Compared byte for byte, so the committed dataset must match the generator's output exactly.
    EXPECT_TRUE(generated.readAll() == committed.readAll()) << "run tools/sw21-sim/make_dataset.py again";
}
