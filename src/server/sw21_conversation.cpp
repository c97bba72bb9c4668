/*
 * Builds the XML texts of the SW21 exchange and runs its order over a TPelSW21Client: Connect
 * yields a connection ID, BeginSession inside that connection yields a session ID, and queries go
 * inside the session. Both IDs are cached in the object; EnsureConnected and EnsureSession fill
 * them on demand, and the Build methods call those before wrapping the body, so building a query
 * may already send two requests. CloseSession ends both and clears the IDs so the next request
 * starts again from Connect. Every value comes from the settings' current profile at the moment it
 * is built.
 */
#include "server/sw21_conversation.h"

#include "platform/busy_cursor.h"
#include "platform/errors.h"
#include "platform/platform.h"
#include "platform/regional_settings.h"
#include "server/sw21_client.h"
#include "server/sw21_documents.h"
#include "server/sw21_envelopes.h"
#include "settings/app_settings.h"
#include "settings/profile.h"


TPelSW21Conversation::TPelSW21Conversation(TPelSW21Client &client, TPelAppSettings &settings)
    : m_client(client), m_settings(settings)
{
}

TPelProfile &TPelSW21Conversation::Profile() const
{
    TPelProfile *profile = m_settings.CurrentProfile();
    if (!profile)
        throw PelError(QStringLiteral("No profile is selected."));
    return *profile;
}

// Profile values are trimmed before escaping, so surrounding blanks never reach the server.
QString TPelSW21Conversation::Value(const QString &text)
{
    return SW21::EscapeXmlText(SW21::TrimBlanks(text));
}

bool TPelSW21Conversation::EnsureConnected()
{
    // Once an ID is cached no request is sent; it stays until CloseSession clears it.
    if (!m_connectionID.isEmpty())
        return true;
    const QDomDocument answer = m_client.SendRequest(BuildConnect());
    // No answer leaves m_connectionID empty, so the next call tries to connect again.
    if (IsEmptyAnswer(answer))
        return false;
    const TXMLConnectResponseType connect = GetConnectResponse(answer);
    // A refused connect throws here, before any ID is stored.
    CheckSW21Result(connect);
    m_connectionID = connect.ConnectionID();
    // A session belongs to a connection, so a session ID left from an earlier connection is
    // dropped.
    m_sessionID.clear();
    return true;
}

bool TPelSW21Conversation::EnsureSession()
{
    if (!m_sessionID.isEmpty())
        return true;
    // BuildBeginSession itself ensures the connection and puts the connection ID in the body and
    // the envelope.
    const QDomDocument answer = m_client.SendRequest(BuildBeginSession());
    if (IsEmptyAnswer(answer))
        return false;
    const TXMLBeginSessionResponseType session = GetBeginSessionResponse(answer);
    CheckSW21Result(session);
    m_sessionID = session.SessionID();
    return true;
}

QDomDocument TPelSW21Conversation::SendSessionRequest(const QString &requestText)
{
    // An empty text is a builder that could not connect: nothing to send.
    if (requestText.isEmpty())
        return {};
    // When the text came from a Build method both IDs are normally cached already, so these calls
    // only check them.
    if (!EnsureConnected() || !EnsureSession())
        return {};
    return m_client.SendRequest(requestText);
}

QString TPelSW21Conversation::BuildConnect()
{
    const TPelProfile &p = Profile();
    // The agent credentials go without an envelope, since no connection ID exists yet.
    return QStringLiteral("<Connect><AgentName>") + Value(p.APIAgentName()) + QStringLiteral("</AgentName>") +
           QStringLiteral("<AgentPassword>") + Value(p.APIAgentPassword()) + QStringLiteral("</AgentPassword>") +
           QStringLiteral("<MasterID>") + Value(p.APIMasterID()) + QStringLiteral("</MasterID>") +
           QStringLiteral("<Mode>normal</Mode></Connect>");
}

QString TPelSW21Conversation::BuildBeginSession()
{
    if (!EnsureConnected())
        return {};
    const TPelProfile &p = Profile();
    const QString body =
        QStringLiteral("<BeginSession><ConnectionID>") + Value(m_connectionID) + QStringLiteral("</ConnectionID>") +
        QStringLiteral("<CompanyNo>") + Value(p.APICompanyID()) + QStringLiteral("</CompanyNo>") +
        QStringLiteral("<Username>") + Value(p.APIUserName()) + QStringLiteral("</Username>") +
        QStringLiteral("<UserPassword>") + Value(p.APIPassword()) + QStringLiteral("</UserPassword>") +
        QStringLiteral("<Terminal>pellucan</Terminal></BeginSession>");
    // Wrapped with the connection ID, as the session does not exist yet.
    return WrapConnectionRequest(m_connectionID, body);
}

QString TPelSW21Conversation::BuildEndSession()
{
    if (!EnsureConnected() || !EnsureSession())
        return {};
    // EndSession and the queries go in the session envelope; BuildDisconnect uses the connection
    // envelope.
    return WrapSessionRequest(m_sessionID, QStringLiteral("<EndSession><SessionID>") + Value(m_sessionID) +
                                               QStringLiteral("</SessionID></EndSession>"));
}

QString TPelSW21Conversation::BuildDisconnect()
{
    if (!EnsureConnected())
        return {};
    return WrapConnectionRequest(m_connectionID, QStringLiteral("<Disconnect><ConnectionID>") +
                                                     Value(m_connectionID) +
                                                     QStringLiteral("</ConnectionID><Force>0</Force></Disconnect>"));
}

QString TPelSW21Conversation::BuildQuery(const char *element, const char *orderBy, int dates)
{
    // The dates are read first: a bad date must not open a session.
    QString body = u'<' + QLatin1String(element) + QStringLiteral(" Filter=\"\" Max=\"\" OrderBy=\"") +
                   QLatin1String(orderBy) + QStringLiteral("\">");
    // Each date is escaped as text and appended in the fixed order NextBilling, LastBilling,
    // InvoiceDate.
    const auto add = [&body](const QString &name, const QString &value) {
        body += u'<' + name + u'>' + SW21::EscapeXmlText(value) + QStringLiteral("</") + name + u'>';
    };
    // dates is a bit mask of DateElement: NextBilling | LastBilling is 3 and adds both elements,
    // while 4 adds only InvoiceDate.
    if (dates & NextBilling)
        add(QStringLiteral("NextBilling"), ApiDate(Profile().ReportDate()));
    if (dates & LastBilling)
        add(QStringLiteral("LastBilling"), ApiLastBilling());
    if (dates & InvoiceDate)
        add(QStringLiteral("InvoiceDate"), ApiDate(Profile().InvoiceDate()));
    body += QStringLiteral("</") + QLatin1String(element) + u'>';
    if (!EnsureConnected() || !EnsureSession())
        return {};
    return WrapSessionRequest(m_sessionID, body);
}

// Each entry names the query element, its sort field (empty for the summary queries) and the dates
// it sends; the Det queries sort by LastName, BuildCSVQuery by InvoiceNo with only InvoiceDate.
QString TPelSW21Conversation::BuildChgFromDetQuery() { return BuildQuery("swAgrChgFromDetQuery", "LastName", NextBilling | LastBilling); }
QString TPelSW21Conversation::BuildChgFromQuery() { return BuildQuery("swAgrChgFromQuery", "", NextBilling | LastBilling); }
QString TPelSW21Conversation::BuildChgToDetQuery() { return BuildQuery("swAgrChgToDetQuery", "LastName", NextBilling | LastBilling); }
QString TPelSW21Conversation::BuildChgToQuery() { return BuildQuery("swAgrChgToQuery", "", NextBilling | LastBilling); }
QString TPelSW21Conversation::BuildNewDetQuery() { return BuildQuery("swAgrNewDetQuery", "LastName", NextBilling); }
QString TPelSW21Conversation::BuildNewQuery() { return BuildQuery("swAgrNewQuery", "", NextBilling); }
QString TPelSW21Conversation::BuildPreviousQuery() { return BuildQuery("swAgrPreviousQuery", "", LastBilling); }
QString TPelSW21Conversation::BuildProcessDetQuery() { return BuildQuery("swAgrProcessDetQuery", "LastName", NextBilling | LastBilling); }
QString TPelSW21Conversation::BuildProcessQuery() { return BuildQuery("swAgrProcessQuery", "", NextBilling); }
QString TPelSW21Conversation::BuildTermDetQuery() { return BuildQuery("swAgrTermDetQuery", "LastName", LastBilling); }
QString TPelSW21Conversation::BuildTermQuery() { return BuildQuery("swAgrTermQuery", "", LastBilling); }
QString TPelSW21Conversation::BuildCSVQuery() { return BuildQuery("swAgrCSVQuery", "InvoiceNo", InvoiceDate); }

QString TPelSW21Conversation::AccountInfoQueryRequest(const QString &locationID, const QString &billingCustomerID)
{
    // The session is opened before the IDs are checked, so invalid IDs still leave a session open.
    if (!EnsureConnected() || !EnsureSession())
        return {};
    bool locationOk = false;
    bool customerOk = false;
    const int location = locationID.toInt(&locationOk);
    const int customer = billingCustomerID.toInt(&customerOk);
    // Text that is not a 32-bit whole number, or that equals 0, gives an empty text, for example
    // "abc" or "0"; when valid, the original text rather than the parsed number is sent.
    if (!locationOk || !customerOk || location == 0 || customer == 0)
        return {};
    return WrapSessionRequest(m_sessionID, QStringLiteral("<AccountInfoQuery><LocationID>") +
                                               SW21::EscapeXmlText(locationID) +
                                               QStringLiteral("</LocationID><AR_BillingCustomerID>") +
                                               SW21::EscapeXmlText(billingCustomerID) +
                                               QStringLiteral("</AR_BillingCustomerID></AccountInfoQuery>"));
}

void TPelSW21Conversation::CloseSession()
{
    try {
        // EndSession goes first because it needs the connection that Disconnect then ends.
        if (!m_sessionID.isEmpty())
            SendSessionRequest(BuildEndSession());
        if (!m_connectionID.isEmpty())
            SendSessionRequest(BuildDisconnect());
    } catch (...) {
        // Closing is best effort: the server forgets idle sessions itself.
    }
    // Cleared even after a failure, so later requests begin with a new Connect rather than reuse
    // IDs the server may no longer know.
    m_sessionID.clear();
    m_connectionID.clear();
}

bool TPelSW21Conversation::TestConnection()
{
    BusyCursorScope busy;
    bool result = false;
    // Both the error path and the normal path close the conversation, so a test never leaves it
    // open; errors still reach the caller.
    try {
        result = EnsureConnected() && EnsureSession();
    } catch (...) {
        CloseSession();
        throw;
    }
    CloseSession();
    return result;
}

bool TPelSW21Conversation::CheckAgent()
{
    // Starts with no cached IDs so that the Connect below is certainly sent.
    CloseSession();
    bool result = false;
    try {
        // CheckSW21Result is not applied, so a refused agent still gives true; any connection ID
        // in the answer is not kept.
        const QDomDocument answer = m_client.SendRequest(BuildConnect());
        if (!IsEmptyAnswer(answer)) {
            GetConnectResponse(answer); // another root element throws
            result = true;
        }
    } catch (...) {
        CloseSession();
        throw;
    }
    CloseSession();
    return result;
}

QString TPelSW21Conversation::ApiDate(const QString &dateText)
{
    // Parses in the system's regional short-date order, then writes year-month-day with zero
    // padding.
    return Platform::regional().parseDate(dateText).toString(QStringLiteral("yyyy-MM-dd"));
}

QString TPelSW21Conversation::ApiLastBilling()
{
    // LastBilling is always month/day/year (with the system's separator),
    // whatever the system's own date order, so it is read in that order.
    return parseMonthDayYear(Profile().LastBilling()).toString(QStringLiteral("yyyy-MM-dd"));
}
