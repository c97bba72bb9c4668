#pragma once

#include <QDomDocument>
#include <QString>

class TPelAppSettings;
class TPelProfile;
class TPelSW21Client;

// The program's one conversation with the SW21 server: connect as the
// agent, open a user session, send queries inside it, and finally end the
// session and disconnect. Connection and session are made lazily by the
// first request that needs them and stay open for later ones. Reads the
// current profile of the settings at every request.
class TPelSW21Conversation
{
public:
    TPelSW21Conversation(TPelSW21Client &client, TPelAppSettings &settings);

    const QString &ConnectionID() const { return m_connectionID; }
    const QString &SessionID() const { return m_sessionID; }
    TPelSW21Client &Client() { return m_client; }

    // True when connected (now or before); false when the server gave no
    // answer. Throws "Successware21 API says:..." on a refusal, and the
    // transport's and parser's errors.
    bool EnsureConnected();
    // The same for the session; expects a connection.
    bool EnsureSession();
    // Connects and opens the session when needed, then posts the request.
    // A null document when nothing was sent or the answer was empty.
    QDomDocument SendSessionRequest(const QString &requestText);

    // The session requests, enveloped; empty when the connection (or, for
    // EndSession, the session) could not be made.
    QString BuildConnect();
    QString BuildBeginSession();
    QString BuildEndSession();
    QString BuildDisconnect();

    // The query catalogue: each connects and opens the session on the way
    // and returns the request in its session envelope, or an empty text.
    // The dates come from the profile; an invalid one throws PelConvertError.
    QString BuildChgFromDetQuery();
    QString BuildChgFromQuery();
    QString BuildChgToDetQuery();
    QString BuildChgToQuery();
    QString BuildNewDetQuery();
    QString BuildNewQuery();
    QString BuildPreviousQuery();
    QString BuildProcessDetQuery();
    QString BuildProcessQuery();
    QString BuildTermDetQuery();
    QString BuildTermQuery();
    QString BuildCSVQuery();
    // The account details query of the invoice import; empty unless the
    // session exists and both values are whole numbers other than 0.
    QString AccountInfoQueryRequest(const QString &locationID, const QString &billingCustomerID);

    // Ends the session and the connection and forgets both; never throws.
    void CloseSession();
    // Connects and opens a session, then closes both whatever happened.
    bool TestConnection();
    // Whether the server answers this agent's Connect with a connect
    // answer, accepted or not. Closes the conversation before and after.
    bool CheckAgent();

    // The profile's short-date text as "yyyy-mm-dd"; throws PelConvertError.
    static QString ApiDate(const QString &dateText);
    // "yyyy-mm-dd..." as "mm/dd/yyyy"; empty stays empty.
    static QString DisplayDate(const QString &apiDateText)
    {
        if (apiDateText.isEmpty())
            return {};
        const QString digits = QString(apiDateText).remove(u'-');
        return digits.mid(4, 2) + u'/' + digits.mid(6, 2) + u'/' + digits.mid(0, 4);
    }

private:
    enum DateElement { NextBilling = 1, LastBilling = 2, InvoiceDate = 4 };
    QString BuildQuery(const char *element, const char *orderBy, int dates);
    QString ApiLastBilling();
    TPelProfile &Profile() const;
    // The profile value trimmed and escaped for the request.
    static QString Value(const QString &text);

    TPelSW21Client &m_client;
    TPelAppSettings &m_settings;
    QString m_connectionID;
    QString m_sessionID;
};
