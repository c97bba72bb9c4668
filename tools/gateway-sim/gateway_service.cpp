/*
 * Simulates a payment gateway's transaction and query endpoints over in-memory state. transact
 * decodes a form and hands it to sale, which authenticates the caller, checks the type and amount,
 * merges the request into a vault record, picks an outcome and records a Transaction. query
 * answers XML reports over the vault and over those recorded transactions. Both entry points hold
 * m_mutex for the whole request, so vault edits, id allocation and the transaction list change one
 * request at a time. Every answer passes through spoil last, so configured faults alter only what
 * is sent, after any state change has happened.
 */
#include "gateway_service.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QXmlStreamWriter>

#include <stdexcept>

namespace gatewaysim {

namespace {

// Endpoint names matched against the fault target sets in spoil.
const QString kQuery = QStringLiteral("query");
const QString kTransact = QStringLiteral("transact");

// What a vault record takes from a transaction request.
const QList<QPair<QString, QString>> kRequestToRecord = {
    {QStringLiteral("firstname"), QStringLiteral("first_name")},
    {QStringLiteral("lastname"), QStringLiteral("last_name")},
    {QStringLiteral("company"), QStringLiteral("company")},
    {QStringLiteral("address1"), QStringLiteral("address_1")},
    {QStringLiteral("address2"), QStringLiteral("address_2")},
    {QStringLiteral("city"), QStringLiteral("city")},
    {QStringLiteral("state"), QStringLiteral("state")},
    {QStringLiteral("zip"), QStringLiteral("postal_code")},
    {QStringLiteral("country"), QStringLiteral("country")},
    {QStringLiteral("email"), QStringLiteral("email")},
    {QStringLiteral("phone"), QStringLiteral("phone")},
    {QStringLiteral("ccnumber"), QStringLiteral("cc_number")},
    {QStringLiteral("ccexp"), QStringLiteral("cc_exp")},
    {QStringLiteral("checkaccount"), QStringLiteral("check_account")},
    {QStringLiteral("checkaba"), QStringLiteral("check_aba")},
    {QStringLiteral("checkname"), QStringLiteral("check_name")},
    {QStringLiteral("account_holder_type"), QStringLiteral("account_holder_type")},
    {QStringLiteral("account_type"), QStringLiteral("account_type")},
};

QString maskCard(const QString &number)
{
    // Numbers of five characters or fewer are returned unmasked.
    if (number.size() <= 5)
        return number;
    // Keeps the first character and the last four, for example "4111111111111111" becomes "4" + 11
    // "x" + "1111".
    return number.left(1) + QString(number.size() - 5, u'x') + number.right(4);
}

QString maskAccount(const QString &number)
{
    if (number.size() <= 4)
        return number;
    // Keeps the last four characters, for example "123456789" becomes "xxxxx6789".
    return QString(number.size() - 4, u'x') + number.right(4);
}

bool hasPayment(const Customer &c)
{
    // A record can pay if it holds either a card number or a check account; sale refuses records
    // with neither.
    return !c.value(QStringLiteral("cc_number")).isEmpty() || !c.value(QStringLiteral("check_account")).isEmpty();
}

QString defaultText(int code)
{
    // Only code 100 counts as success. Codes 200–299 are declines, and everything else below 400,
    // such as 300, is a gateway rejection. 400 and above are processor errors.
    if (code == 100)
        return QStringLiteral("SUCCESS");
    if (code >= 200 && code < 300)
        return QStringLiteral("DECLINE");
    if (code < 400)
        return QStringLiteral("Transaction was rejected by gateway");
    return QStringLiteral("Transaction error returned by processor");
}

// "0012.5" as "12.50"; empty for text that is no amount above zero with at
// most two decimals.
QString normalizedAmount(const QString &text)
{
    // One to nine integer digits, optionally followed by a dot and one or two decimals. Signs, a
    // leading dot, blanks and thousands separators do not match.
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,9})(?:\\.([0-9]{1,2}))?$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return {};
    QString whole = m.captured(1);
    // Strips leading zeros but keeps one, so "000" becomes "0".
    while (whole.size() > 1 && whole.startsWith(u'0'))
        whole.remove(0, 1);
    // Pads one decimal to two, or none to "00". Both "0" and "0.00" then end up as "0" and "00"
    // and are refused.
    const QString cents = m.captured(2).leftJustified(2, u'0');
    if (whole == QStringLiteral("0") && cents == QStringLiteral("00"))
        return {};
    return whole + u'.' + cents;
}

int responseOf(int code)
{
    // Maps codes the same way as defaultText: 1 approved, 2 declined, 3 for any other code.
    if (code == 100)
        return 1;
    return code >= 200 && code < 300 ? 2 : 3;
}

QByteArray answerLine(const QList<QPair<QString, QString>> &fields)
{
    QByteArray out;
    for (const auto &[name, value] : fields) {
        if (!out.isEmpty())
            out += '&';
        // Names are written raw and only values are escaped; an empty value still appears as
        // "name=".
        out += name.toUtf8() + '=' + encodeForm(value);
    }
    return out;
}

QByteArray rejected(const QString &text, const QString &orderId, const QString &vaultId)
{
    // Has the same field order as a processed sale's answer, with response 3, response_code 300
    // and empty authorization fields.
    return answerLine({{QStringLiteral("response"), QStringLiteral("3")},
                       {QStringLiteral("responsetext"), text},
                       {QStringLiteral("authcode"), QString()},
                       {QStringLiteral("transactionid"), QString()},
                       {QStringLiteral("avsresponse"), QString()},
                       {QStringLiteral("cvvresponse"), QString()},
                       {QStringLiteral("orderid"), orderId},
                       {QStringLiteral("type"), QStringLiteral("sale")},
                       {QStringLiteral("response_code"), QStringLiteral("300")},
                       {QStringLiteral("customer_vault_id"), vaultId}});
}

// An XML report: <nm_response> with whatever `body` writes inside.
template <typename Body>
QByteArray report(Body body)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("nm_response"));
    // body must write balanced elements, since the nm_response element is closed right after it.
    body(xml);
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

QByteArray errorReport(const QString &text)
{
    return report([&](QXmlStreamWriter &xml) { xml.writeTextElement(QStringLiteral("error_response"), text); });
}

ServiceAnswer xmlAnswer(QByteArray body)
{
    return {std::move(body), "text/xml; charset=UTF-8"};
}

} // namespace

GatewayService::GatewayService(VaultData data, Faults faults) : m_data(std::move(data)), m_faults(std::move(faults)) {}

GatewayService::Caller GatewayService::caller(const Fields &fields) const
{
    const QString user = fieldValue(fields, QStringLiteral("username"));
    const QString password = fieldValue(fields, QStringLiteral("password"));
    // The merchant is checked first, so credentials matching both accounts count as the merchant.
    if (user == m_data.merchant.username && password == m_data.merchant.password)
        return Caller::Merchant;
    // A test account with an empty username is never matched, even by a request without
    // credentials.
    if (!m_data.testAccount.username.isEmpty() && user == m_data.testAccount.username
        && password == m_data.testAccount.password)
        return Caller::TestAccount;
    return Caller::Nobody;
}

Customer *GatewayService::findCustomer(const QString &vaultId)
{
    for (Customer &c : m_data.customers) {
        // Ids match regardless of case. The pointer refers into m_data.customers, and sale uses it
        // before anything is appended there.
        if (c.value(QStringLiteral("customer_vault_id")).compare(vaultId, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

ServiceAnswer GatewayService::spoil(ServiceAnswer answer, const QString &endpoint, const QString &orderId) const
{
    const auto targeted = [&](const QSet<QString> &targets) {
        return targets.contains(endpoint)
            || (!orderId.isEmpty() && targets.contains(QStringLiteral("order:") + orderId));
    };
    // Only one fault applies: a server error over a hang-up over an empty body. Targets match
    // either the endpoint name or "order:" plus a non-empty order id.
    if (targeted(m_faults.serverErrorFor))
        answer.serverError = true;
    else if (targeted(m_faults.hangUpFor))
        answer.hangUp = true;
    else if (targeted(m_faults.emptyFor))
        answer.body.clear();
    return answer;
}

ServiceAnswer GatewayService::query(const QByteArray &form)
{
    std::lock_guard lock(m_mutex);
    Fields fields;
    try {
        fields = decodeForm(form);
    } catch (const std::invalid_argument &) {
        // A malformed query string gets an error report; with no order id, only the "query" target
        // can spoil it.
        return spoil(xmlAnswer(errorReport(QStringLiteral("Invalid query string"))), kQuery, {});
    }
    const Caller who = caller(fields);
    QByteArray body;
    if (who == Caller::Nobody) {
        body = errorReport(QStringLiteral("Authentication Failed"));
    } else {
        const QString type = fieldValue(fields, QStringLiteral("report_type"));
        // An empty report_type is treated as "transaction".
        if (type == QStringLiteral("customer_vault"))
            body = vaultReport(fields);
        else if (type.isEmpty() || type == QStringLiteral("transaction"))
            body = transactionReport(fields, who == Caller::TestAccount);
        else
            body = errorReport(QStringLiteral("Invalid report_type"));
    }
    return spoil(xmlAnswer(body), kQuery, {});
}

QByteArray GatewayService::vaultReport(const Fields &fields)
{
    const QString wanted = fieldValue(fields, QStringLiteral("customer_vault_id"));
    const QString key = wanted.toUpper();
    // The configured fault is checked before the vault file's own error entries. Both are keyed by
    // the requested id in upper case, so an empty id is looked up as well.
    if (m_faults.vaultErrorFor.contains(key))
        return errorReport(QStringLiteral("Customer vault temporarily unavailable"));
    if (m_data.vaultErrors.contains(key))
        return errorReport(m_data.vaultErrors.value(key));
    return report([&](QXmlStreamWriter &xml) {
        xml.writeStartElement(QStringLiteral("customer_vault"));
        for (const Customer &c : std::as_const(m_data.customers)) {
            const QString id = c.value(QStringLiteral("customer_vault_id"));
            // An empty customer_vault_id lists every customer.
            if (!wanted.isEmpty() && id.compare(wanted, Qt::CaseInsensitive) != 0)
                continue;
            xml.writeStartElement(QStringLiteral("customer"));
            xml.writeAttribute(QStringLiteral("id"), id);
            // Elements follow customerElements() first; any other keys of the record are appended
            // in their iteration order. Names the record lacks are skipped instead of written
            // empty.
            QStringList names = customerElements();
            for (auto it = c.begin(); it != c.end(); ++it) {
                if (!names.contains(it.key()))
                    names.append(it.key());
            }
            for (const QString &name : std::as_const(names)) {
                if (!c.contains(name))
                    continue;
                QString value = c.value(name);
                if (name == QStringLiteral("cc_number"))
                    value = maskCard(value);
                else if (name == QStringLiteral("check_account"))
                    value = maskAccount(value);
                xml.writeTextElement(name, value);
            }
            xml.writeEndElement();
        }
        xml.writeEndElement();
    });
}

QByteArray GatewayService::transactionReport(const Fields &fields, bool testAccount)
{
    const QString orderId = fieldValue(fields, QStringLiteral("order_id"));
    const QString transactionId = fieldValue(fields, QStringLiteral("transaction_id"));
    return report([&](QXmlStreamWriter &xml) {
        for (const Transaction &t : std::as_const(m_transactions)) {
            // A non-empty order_id or transaction_id narrows the list; transaction_id is compared
            // as the decimal text of the id. If nothing matches, the report is an empty
            // nm_response.
            if (t.testAccount != testAccount || (!orderId.isEmpty() && t.orderId != orderId)
                || (!transactionId.isEmpty() && QString::number(t.id) != transactionId))
                continue;
            const Customer &b = t.billing;
            xml.writeStartElement(QStringLiteral("transaction"));
            xml.writeTextElement(QStringLiteral("transaction_id"), QString::number(t.id));
            xml.writeTextElement(QStringLiteral("transaction_type"), t.kind);
            xml.writeTextElement(QStringLiteral("condition"),
                                 t.response == 1 ? QStringLiteral("pendingsettlement") : QStringLiteral("failed"));
            xml.writeTextElement(QStringLiteral("order_id"), t.orderId);
            xml.writeTextElement(QStringLiteral("order_description"), t.orderDescription);
            xml.writeTextElement(QStringLiteral("customer_vault_id"), t.vaultId);
            // Unlike the vault report, these elements are written even when the billing record
            // lacks them, giving empty elements.
            for (const char *name : {"first_name", "last_name", "company"})
                xml.writeTextElement(QLatin1StringView(name), b.value(QLatin1StringView(name)));
            xml.writeTextElement(QStringLiteral("cc_number"), maskCard(b.value(QStringLiteral("cc_number"))));
            xml.writeTextElement(QStringLiteral("check_account"),
                                 maskAccount(b.value(QStringLiteral("check_account"))));
            xml.writeTextElement(QStringLiteral("amount"), t.amount);
            xml.writeTextElement(QStringLiteral("response"), QString::number(t.response));
            xml.writeTextElement(QStringLiteral("response_code"), QString::number(t.responseCode));
            xml.writeTextElement(QStringLiteral("response_text"), t.responseText);
            xml.writeTextElement(QStringLiteral("authorization_code"), t.authCode);
            xml.writeStartElement(QStringLiteral("action"));
            xml.writeTextElement(QStringLiteral("amount"), t.amount);
            xml.writeTextElement(QStringLiteral("action_type"), QStringLiteral("sale"));
            xml.writeTextElement(QStringLiteral("date"), t.time);
            xml.writeTextElement(QStringLiteral("success"), t.response == 1 ? QStringLiteral("1") : QStringLiteral("0"));
            xml.writeTextElement(QStringLiteral("response_code"), QString::number(t.responseCode));
            xml.writeTextElement(QStringLiteral("response_text"), t.responseText);
            xml.writeEndElement();
            xml.writeEndElement();
        }
    });
}

ServiceAnswer GatewayService::transact(const QByteArray &form)
{
    std::lock_guard lock(m_mutex);
    QString orderId;
    QByteArray body;
    try {
        body = sale(decodeForm(form), &orderId);
    } catch (const std::invalid_argument &) {
        // A form that fails to decode leaves orderId empty, so an "order:" fault target cannot
        // match this answer.
        body = rejected(QStringLiteral("Invalid request: malformed escape"), {}, {});
    }
    // Applies to every transaction answer, rejections included, after the body is built.
    if (m_faults.malformedEscape)
        body.replace("responsetext=", "responsetext=%G");
    return spoil({body, "text/plain; charset=UTF-8"}, kTransact, orderId);
}

QByteArray GatewayService::sale(const Fields &fields, QString *orderId)
{
    const auto field = [&](const char *name) { return fieldValue(fields, QLatin1StringView(name)); };
    *orderId = field("orderid");
    const QString vaultId = field("customer_vault_id");
    const Caller who = caller(fields);
    if (who == Caller::Nobody)
        return rejected(QStringLiteral("Authentication Failed"), *orderId, vaultId);
    if (field("type") != QStringLiteral("sale"))
        return rejected(QStringLiteral("Invalid Transaction Type"), *orderId, vaultId);
    const QString amount = normalizedAmount(field("amount"));
    if (amount.isEmpty())
        return rejected(QStringLiteral("Invalid amount"), *orderId, vaultId);

    // The billing record: the vault's, changed by the request's vault action.
    Customer billing;
    // An empty vault id never looks anything up, so add_customer then fails on the id and update
    // or a plain sale fails as an invalid id.
    Customer *stored = vaultId.isEmpty() ? nullptr : findCustomer(vaultId);
    const QString action = field("customer_vault");
    if (action == QStringLiteral("add_customer")) {
        if (vaultId.isEmpty())
            return rejected(QStringLiteral("Customer Vault Id is required"), *orderId, vaultId);
        if (stored)
            return rejected(QStringLiteral("Duplicate Customer Vault Id"), *orderId, vaultId);
        billing.insert(QStringLiteral("customer_vault_id"), vaultId);
    } else if (action == QStringLiteral("update_customer") || action.isEmpty()) {
        if (!stored)
            return rejected(QStringLiteral("Invalid Customer Vault Id"), *orderId, vaultId);
        billing = *stored;
    } else {
        return rejected(QStringLiteral("Invalid Customer Vault action"), *orderId, vaultId);
    }
    if (!action.isEmpty()) {
        for (const auto &[from, to] : kRequestToRecord) {
            const QString value = fieldValue(fields, from);
            // Empty request values never overwrite, so a field cannot be cleared by sending it
            // blank.
            if (!value.isEmpty())
                billing.insert(to, value);
        }
        for (const auto &[name, value] : fields) {
            if (name.startsWith(QStringLiteral("merchant_defined_field_")) && !value.isEmpty())
                billing.insert(name, value);
        }
        const QString payment = field("payment");
        // Choosing one payment method drops the stored fields of the other, so a record that
        // switches methods keeps one set only.
        if (payment == QStringLiteral("creditcard")) {
            billing.remove(QStringLiteral("check_account"));
            billing.remove(QStringLiteral("check_aba"));
            billing.remove(QStringLiteral("check_name"));
        } else if (payment == QStringLiteral("check")) {
            billing.remove(QStringLiteral("cc_number"));
            billing.remove(QStringLiteral("cc_exp"));
        }
    }
    if (!hasPayment(billing))
        return rejected(QStringLiteral("Customer has no payment information"), *orderId, vaultId);
    // The test account sees the merchant's vault but never changes it.
    if (who == Caller::Merchant) {
        // stored is non-null only for an update or a plain sale, and then the record is replaced.
        // Only add_customer reaches the append.
        if (stored)
            *stored = billing;
        else if (!action.isEmpty())
            m_data.customers.append(billing);
    }

    // A per-customer outcome (code 0 meaning none) beats a per-amount one, keyed by the normalized
    // amount. Without either, the code is 100, for example "5" → "5.00" → approved.
    Outcome outcome = m_data.customerOutcomes.value(vaultId.toUpper(), Outcome{0, {}});
    if (outcome.code == 0)
        outcome = m_data.amountOutcomes.value(amount, Outcome{100, {}});
    Transaction t;
    // Ids rise by one for every recorded sale, declines included; sales rejected above consume no
    // id.
    t.id = m_nextId++;
    t.testAccount = who == Caller::TestAccount;
    t.orderId = *orderId;
    t.orderDescription = field("orderdescription");
    t.vaultId = vaultId;
    t.amount = amount;
    t.kind = billing.value(QStringLiteral("cc_number")).isEmpty() ? QStringLiteral("ck") : QStringLiteral("cc");
    t.billing = billing;
    t.responseCode = outcome.code;
    t.response = responseOf(outcome.code);
    t.responseText = outcome.text.isEmpty() ? defaultText(outcome.code) : outcome.text;
    if (t.response == 1)
        t.authCode = QString::number(100000 + t.id % 900000);
    // Stored in UTC as yyyyMMddhhmmss and reported as the action date.
    t.time = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddhhmmss"));
    m_transactions.append(t);

    // A record without a card number is recorded as a check sale, even if the request said
    // creditcard.
    const bool card = t.kind == QStringLiteral("cc");
    // The address check answers "Y" when the card record has a postal code and "N" otherwise;
    // check sales leave it empty.
    return answerLine({{QStringLiteral("response"), QString::number(t.response)},
                       {QStringLiteral("responsetext"), t.responseText},
                       {QStringLiteral("authcode"), t.authCode},
                       {QStringLiteral("transactionid"), QString::number(t.id)},
                       {QStringLiteral("avsresponse"),
                        card ? (billing.value(QStringLiteral("postal_code")).isEmpty() ? QStringLiteral("N")
                                                                                       : QStringLiteral("Y"))
                             : QString()},
                       {QStringLiteral("cvvresponse"), QString()},
                       {QStringLiteral("orderid"), *orderId},
                       {QStringLiteral("type"), QStringLiteral("sale")},
                       {QStringLiteral("response_code"), QString::number(t.responseCode)},
                       {QStringLiteral("customer_vault_id"), vaultId}});
}

} // namespace gatewaysim
