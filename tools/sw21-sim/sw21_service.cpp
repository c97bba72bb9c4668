/*
 * Simulates the agent API's XML conversation from a fixed dataset. dispatch() parses a body and
 * routes it by root element: Connect checks agent credentials and records a new connection id. A
 * ConnectionRequest carries BeginSession, which opens a session under a known connection, or
 * Disconnect. A SessionRequest carries EndSession or a query answered from the dataset through the
 * answer builders. The connection set and session table are the only state that changes, and every
 * access to them happens under m_mutex. answer() then bends the finished reply by the configured
 * faults, keyed by the innermost request element's name.
 */
#include "sw21_service.h"

#include "answers.h"

#include <QDomDocument>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <tuple>

namespace sw21sim {

namespace {

const QString kBadConnection = QStringLiteral("Invalid or closed connection");
const QString kBadSession = QStringLiteral("Invalid or expired session");

// A missing child gives an empty text, so the credential checks treat an absent element like an
// empty one.
QString childText(const QDomElement &parent, const QString &name)
{
    return parent.firstChildElement(name).text();
}

// Separates a missing element from an empty one, which dateArgument reports with different
// messages.
bool hasChild(const QDomElement &parent, const QString &name)
{
    return !parent.firstChildElement(name).isNull();
}

QString newIdentifier()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

QString fieldText(const Fields &fields, const QString &name)
{
    // The first field with the name wins; a record without it gives an empty text.
    for (const auto &[key, text] : fields) {
        if (key == name)
            return text;
    }
    return {};
}

// Which billing dates a query carries: bit 0 NextBilling, bit 1 LastBilling.
int datesOf(const QString &query)
{
    // Only the queries listed here are agreement queries; any other name gets 0. For example,
    // swAgrChgFromQuery (3) needs both dates, while swAgrTermQuery (2) needs only LastBilling.
    static const QHash<QString, int> dates{
        {QStringLiteral("swAgrChgFromDetQuery"), 3}, {QStringLiteral("swAgrChgFromQuery"), 3},
        {QStringLiteral("swAgrChgToDetQuery"), 3},   {QStringLiteral("swAgrChgToQuery"), 3},
        {QStringLiteral("swAgrNewDetQuery"), 1},     {QStringLiteral("swAgrNewQuery"), 1},
        {QStringLiteral("swAgrPreviousQuery"), 2},   {QStringLiteral("swAgrProcessDetQuery"), 3},
        {QStringLiteral("swAgrProcessQuery"), 1},    {QStringLiteral("swAgrTermDetQuery"), 2},
        {QStringLiteral("swAgrTermQuery"), 2},
    };
    return dates.value(query, 0);
}

// Reads a date element of a query; an empty result with an error text set
// when it is missing or not a "yyyy-mm-dd" date.
QString dateArgument(const QDomElement &request, const QString &name, QString &error)
{
    // Checks the shape only, so a month of 13 still passes.
    static const QRegularExpression date(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    // Sets error but never clears it, so a caller reading two dates keeps whichever failure came
    // last.
    if (!hasChild(request, name)) {
        error = QStringLiteral("Missing element %1 in %2").arg(name, request.tagName());
        return {};
    }
    const QString text = childText(request, name);
    if (!date.match(text).hasMatch()) {
        error = QStringLiteral("Invalid date '%1' in %2").arg(text, name);
        return {};
    }
    return text;
}

QByteArray truncated(const QByteArray &body)
{
    // Cut into the last end tag so the document cannot be well-formed.
    const qsizetype cut = body.lastIndexOf("</");
    // For "<a><b/></a>" the last "</" is at 7, so the first 10 bytes "<a><b/></a" remain. With no
    // end tag, or one only at offset 0, half the body is kept instead.
    return body.left(cut > 0 ? cut + 3 : body.size() / 2);
}

QByteArray withRoot(const QByteArray &body, const QString &root)
{
    QDomDocument document;
    document.setContent(body);
    // Only the root's tag changes; its children and attributes stay. The -1 writes the document
    // without indentation.
    document.documentElement().setTagName(root);
    return document.toByteArray(-1);
}

QString requestName(const QDomElement &root)
{
    // Envelopes are named by their first child, so a SessionRequest around AccountInfoQuery is
    // reported as AccountInfoQuery and faults can target the inner request. Connect and unknown
    // roots keep their own name.
    const QString name = root.tagName();
    if (name == QLatin1String("ConnectionRequest") || name == QLatin1String("SessionRequest"))
        return root.firstChildElement().tagName();
    return name;
}

} // namespace

Sw21Service::Sw21Service(Dataset data, Faults faults)
    : m_data(std::move(data))
    , m_faults(std::move(faults))
{
}

ServiceAnswer Sw21Service::answer(const QByteArray &requestBody)
{
    ServiceAnswer result = dispatch(requestBody);
    const QString &request = result.request;
    // At most one body fault applies, in this order: empty beats truncated, which beats a renamed
    // root.
    if (m_faults.emptyAnswers || m_faults.emptyFor.contains(request))
        result.body.clear();
    else if (m_faults.malformed || m_faults.malformedFor.contains(request))
        result.body = truncated(result.body);
    else if (m_faults.wrongRootFor.contains(request))
        result.body = withRoot(result.body, QStringLiteral("UnexpectedResponse"));
    // Hang-up and server error are set independently of the body faults. The server error keeps
    // any already set by dispatch for an account customer.
    result.hangUp = m_faults.hangUpFor.contains(request);
    result.serverError = result.serverError || m_faults.serverErrorFor.contains(request);
    return result;
}

ServiceAnswer Sw21Service::dispatch(const QByteArray &requestBody)
{
    QDomDocument document;
    QString parseError;
    // Surrounding whitespace is trimmed before parsing. A body that is not XML gets an
    // ErrorResponse with an empty request name and no further routing.
    if (!document.setContent(requestBody.trimmed(), &parseError)) {
        return {headerOnlyAnswer(QStringLiteral("ErrorResponse"), BadRequest,
                                 QStringLiteral("The request is not well-formed XML: ") + parseError,
                                 QString()),
                {}, false, false, false};
    }
    const QDomElement root = document.documentElement();
    const QString name = root.tagName();
    ServiceAnswer result;
    if (name == QLatin1String("Connect"))
        result = connect(root);
    else if (name == QLatin1String("ConnectionRequest"))
        result.body = connectionRequest(root);
    else if (name == QLatin1String("SessionRequest"))
        result.body = sessionRequest(root);
    else
        result.body = headerOnlyAnswer(name + QStringLiteral("Response"), BadRequest,
                                       QStringLiteral("Unknown request %1").arg(name), QString());
    // Every routed request is named, even one refused or answered with an error, so faults apply
    // to it too.
    result.request = requestName(root);
    // The customer is matched on the trimmed text, not the parsed number. It is checked whatever
    // the session or query outcome was, so even a request with an unknown session gets HTTP 500.
    if (result.request == QLatin1String("AccountInfoQuery") && !m_faults.accountErrorFor.isEmpty()) {
        const QString customer = childText(root.firstChildElement(), QStringLiteral("AR_BillingCustomerID")).trimmed();
        result.serverError = m_faults.accountErrorFor.contains(customer);
    }
    return result;
}

ServiceAnswer Sw21Service::connect(const QDomElement &request)
{
    const Credentials &c = m_data.credentials;
    // refuseAgent fails every Connect before the credentials are compared.
    const bool accepted = !m_faults.refuseAgent
        && childText(request, QStringLiteral("AgentName")) == c.agentName
        && childText(request, QStringLiteral("AgentPassword")) == c.agentPassword
        && childText(request, QStringLiteral("MasterID")) == c.masterId;
    if (!accepted) {
        return {connectAnswer(BadAgent, QStringLiteral("Agent not registered or wrong agent password"),
                              m_data.serverVersion, QString()),
                {}, false, false, false};
    }
    // The identifier is made outside the lock; only the insert needs it.
    const QString id = newIdentifier();
    {
        std::lock_guard lock(m_mutex);
        m_connections.insert(id);
    }
    return {connectAnswer(Ok, QString(), m_data.serverVersion, id), {}, true, false, false};
}

QByteArray Sw21Service::connectionRequest(const QDomElement &envelope)
{
    const QString connectionId = envelope.attribute(QStringLiteral("ConnectionID"));
    const QString requestId = envelope.attribute(QStringLiteral("RequestID"));
    const QDomElement request = envelope.firstChildElement();
    const QString name = request.tagName();
    const bool isBegin = name == QLatin1String("BeginSession");
    // Anything but BeginSession or Disconnect is rejected before the lock is taken.
    if (!isBegin && name != QLatin1String("Disconnect")) {
        return headerOnlyAnswer(name + QStringLiteral("Response"), BadRequest,
                                QStringLiteral("Unknown connection request %1").arg(name), requestId);
    }

    std::lock_guard lock(m_mutex);
    // A connection counts only if the envelope's ConnectionID is registered and the inner request
    // repeats the same id.
    const bool known = m_connections.contains(connectionId)
        && childText(request, QStringLiteral("ConnectionID")) == connectionId;
    if (isBegin) {
        // An unknown connection is reported before the user is checked, so bad credentials on a
        // dead connection still give BadConnection.
        if (!known)
            return beginSessionAnswer(BadConnection, kBadConnection, requestId, QString());
        const Credentials &c = m_data.credentials;
        const bool accepted = !m_faults.refuseUser
            && childText(request, QStringLiteral("CompanyNo")) == c.companyNo
            && childText(request, QStringLiteral("Username")) == c.userName
            && childText(request, QStringLiteral("UserPassword")) == c.userPassword;
        if (!accepted) {
            return beginSessionAnswer(BadUser, QStringLiteral("Invalid company, user name or password"),
                                      requestId, QString());
        }
        const QString sessionId = newIdentifier();
        // Each session remembers its connection, so that Disconnect can drop it. It starts with no
        // requests counted.
        m_sessions.insert(sessionId, Session{connectionId, 0});
        return beginSessionAnswer(Ok, QString(), requestId, sessionId);
    }

    if (!known)
        return headerOnlyAnswer(QStringLiteral("DisconnectResponse"), BadConnection, kBadConnection, requestId);
    m_connections.remove(connectionId);
    // Every session opened under this connection goes with it, and its id then gets BadSession.
    m_sessions.removeIf([&](const auto &it) { return it.value().connectionId == connectionId; });
    return headerOnlyAnswer(QStringLiteral("DisconnectResponse"), Ok, QString(), requestId);
}

QByteArray Sw21Service::sessionRequest(const QDomElement &envelope)
{
    const QString sessionId = envelope.attribute(QStringLiteral("SessionID"));
    const QString requestId = envelope.attribute(QStringLiteral("RequestID"));
    const QDomElement request = envelope.firstChildElement();
    // The response root follows the inner element, even for errors: AccountInfoQuery answers as
    // AccountInfoQueryResponse.
    const QString root = request.tagName() + QStringLiteral("Response");
    {
        std::lock_guard lock(m_mutex);
        auto it = m_sessions.find(sessionId);
        if (it == m_sessions.end())
            return headerOnlyAnswer(root, BadSession, kBadSession, requestId);
        // The limit is checked before counting. With dropSessionAfter 3, the first three requests
        // pass (counts 0, 1 and 2). The fourth finds 3, erases the session and gets BadSession,
        // and so does every later request because the session is gone.
        if (m_faults.dropSessionAfter > 0 && it->requests >= m_faults.dropSessionAfter) {
            m_sessions.erase(it);
            return headerOnlyAnswer(root, BadSession, kBadSession, requestId);
        }
        // Every request counts, including EndSession and unknown queries.
        ++it->requests;
        if (request.tagName() == QLatin1String("EndSession")) {
            // A mismatched inner SessionID is refused, but the session stays open with its count
            // already raised.
            if (childText(request, QStringLiteral("SessionID")) != sessionId)
                return headerOnlyAnswer(root, BadSession, kBadSession, requestId);
            m_sessions.erase(it);
            return headerOnlyAnswer(root, Ok, QString(), requestId);
        }
    }
    // The query runs after the lock is released; it reads only the dataset and faults, which are
    // const after construction.
    return query(request, requestId);
}

QByteArray Sw21Service::query(const QDomElement &request, const QString &requestId)
{
    const QString name = request.tagName();
    // Refusal is checked before the name is recognised, so even an unknown query can be refused.
    if (m_faults.refusedQueries.contains(name)) {
        return headerOnlyAnswer(name + QStringLiteral("Response"), QueryRefused,
                                QStringLiteral("Access to %1 is denied for this user").arg(name), requestId);
    }
    if (datesOf(name) != 0)
        return agreementQuery(request, requestId);
    if (name == QLatin1String("swAgrCSVQuery"))
        return invoiceQuery(request, requestId);
    if (name == QLatin1String("AccountInfoQuery"))
        return accountQuery(request, requestId);
    return headerOnlyAnswer(name + QStringLiteral("Response"), BadRequest,
                            QStringLiteral("Unknown request %1").arg(name), requestId);
}

QByteArray Sw21Service::agreementQuery(const QDomElement &request, const QString &requestId)
{
    const QString name = request.tagName();
    const int dates = datesOf(name);
    QString error;
    const QString next = (dates & 1) ? dateArgument(request, QStringLiteral("NextBilling"), error) : QString();
    // Both dates are read before error is checked; if both are bad, the LastBilling message is the
    // one returned.
    const QString last = (dates & 2) ? dateArgument(request, QStringLiteral("LastBilling"), error) : QString();
    if (!error.isEmpty())
        return headerOnlyAnswer(name + QStringLiteral("Response"), BadArgument, error, requestId);

    const BillingRun *run = nullptr;
    // The first run whose requested dates match is used. A date the query does not carry is not
    // compared, so swAgrNewQuery matches on NextBilling alone.
    for (const BillingRun &candidate : m_data.runs) {
        if ((!(dates & 1) || candidate.nextBilling == next) && (!(dates & 2) || candidate.lastBilling == last)) {
            run = &candidate;
            break;
        }
    }

    // Summary queries with no matching run, or with no totals for this query in it, answer with
    // default Totals.
    if (summaryQueries().contains(name)) {
        Totals totals;
        if (run) {
            const auto it = run->totals.find(name);
            if (it != run->totals.end())
                totals = it->second;
        }
        return summaryAnswer(name, requestId, totals);
    }

    QList<Fields> records;
    if (run) {
        // OrderBy="LastName" picks the name-sorted lists; any other or missing value keeps the
        // default order.
        const bool byName = request.attribute(QStringLiteral("OrderBy")) == QLatin1String("LastName");
        const auto &lists = byName ? run->detailsByName : run->details;
        const auto it = lists.find(name);
        if (it != lists.end())
            records = it->second;
    }
    // No matching run gives an empty record list.
    return detailAnswer(name, requestId, records, totalRows(records.size()));
}

QByteArray Sw21Service::invoiceQuery(const QDomElement &request, const QString &requestId)
{
    const QString name = request.tagName();
    QString error;
    const QString date = dateArgument(request, QStringLiteral("InvoiceDate"), error);
    if (!error.isEmpty())
        return headerOnlyAnswer(name + QStringLiteral("Response"), BadArgument, error, requestId);
    // An invoice date with no invoices gives an empty list.
    QList<Fields> records = m_data.invoicesByDate.value(date);
    if (request.attribute(QStringLiteral("OrderBy")) == QLatin1String("InvoiceNo")) {
        // Numbers by value, then texts (numbers too long for 64 bits among them) as texts.
        const auto key = [](const Fields &record) {
            const QString text = fieldText(record, QStringLiteral("InvoiceNo"));
            bool isNumber = false;
            const qint64 number = text.toLongLong(&isNumber);
            // Numbers sort first because false < true, and are compared by value; other texts
            // follow, compared as text. For "10", "9" and "A1" the order is 9, 10, A1. The stable
            // sort keeps dataset order for equal keys such as "7" and "007".
            return std::make_tuple(!isNumber, isNumber ? number : 0, isNumber ? QString() : text);
        };
        std::stable_sort(records.begin(), records.end(),
                         [&](const Fields &a, const Fields &b) { return key(a) < key(b); });
    }
    // A set invoiceTotalRows replaces the count outright, even when overcount is on.
    const qint64 total = m_faults.invoiceTotalRows >= 0 ? m_faults.invoiceTotalRows : totalRows(records.size());
    return detailAnswer(name, requestId, records, total);
}

QByteArray Sw21Service::accountQuery(const QDomElement &request, const QString &requestId)
{
    bool okLocation = false;
    bool okCustomer = false;
    // Both ids are trimmed and must parse as 64-bit numbers; if either fails, the answer is
    // BadArgument.
    const qint64 location = childText(request, QStringLiteral("LocationID")).trimmed().toLongLong(&okLocation);
    const qint64 customer =
        childText(request, QStringLiteral("AR_BillingCustomerID")).trimmed().toLongLong(&okCustomer);
    if (!okLocation || !okCustomer) {
        return headerOnlyAnswer(QStringLiteral("AccountInfoQueryResponse"), BadArgument,
                                QStringLiteral("LocationID and AR_BillingCustomerID must be numbers"),
                                requestId);
    }
    const auto it = m_data.accounts.constFind(Dataset::accountKey(location, customer));
    // An unknown location and customer pair is passed on as no account.
    return accountAnswer(requestId, it == m_data.accounts.constEnd() ? std::nullopt : std::optional<Fields>(*it));
}

qint64 Sw21Service::totalRows(qsizetype records) const
{
    // overcount reports two more rows than are sent: 5 records give a TotalRows of 7.
    return m_faults.overcount ? records + 2 : records;
}

} // namespace sw21sim
