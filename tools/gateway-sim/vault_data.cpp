/*
 * Reads the gateway's starting state from a JSON file into VaultData. The merchant account is
 * required. A testAccount, when present, replaces the built-in one. Each customer record may use
 * only the known element names or merchant_defined_field_ keys and must have a customer_vault_id.
 * Outcome and vault-error sections are optional. Every problem throws through fail with the file's
 * path in the message.
 */
#include "vault_data.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

namespace gatewaysim {

namespace {

[[noreturn]] void fail(const QString &path, const QString &what)
{
    throw std::runtime_error(QString(QStringLiteral("vault file ") + path + QStringLiteral(": ") + what).toStdString());
}

// Lets a vault element be given as a JSON number: 4111 becomes "4111". Any other non-string value
// yields an empty string.
QString text(const QJsonValue &value)
{
    if (value.isDouble())
        return QString::number(value.toInteger());
    return value.toString();
}

// An outcome is either a bare number or an object with "code" and optional "text". toInt(-1) turns
// a missing, string or non-numeric code into -1, which the range check then rejects: "402" as a
// string fails, 402 as a number passes.
Outcome outcome(const QString &path, const QJsonValue &value)
{
    Outcome o;
    if (value.isObject()) {
        o.code = value.toObject().value(QStringLiteral("code")).toInt(-1);
        o.text = value.toObject().value(QStringLiteral("text")).toString();
    } else {
        o.code = value.toInt(-1);
    }
    if (o.code < 100 || o.code > 999)
        fail(path, QStringLiteral("an outcome needs a response code from 100 to 999"));
    return o;
}

} // namespace

const QList<QString> &customerElements()
{
    static const QList<QString> names = {
        QStringLiteral("customer_vault_id"), QStringLiteral("first_name"), QStringLiteral("last_name"),
        QStringLiteral("address_1"), QStringLiteral("address_2"), QStringLiteral("company"),
        QStringLiteral("city"), QStringLiteral("state"), QStringLiteral("postal_code"),
        QStringLiteral("country"), QStringLiteral("email"), QStringLiteral("phone"),
        QStringLiteral("cc_number"), QStringLiteral("cc_exp"), QStringLiteral("check_account"),
        QStringLiteral("check_aba"), QStringLiteral("check_name"), QStringLiteral("account_holder_type"),
        QStringLiteral("account_type"),
    };
    return names;
}

VaultData VaultData::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(path, file.errorString());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // Unreadable JSON, and a document whose top level is not an object, both stop the load here.
    if (!document.isObject())
        fail(path, error.errorString());
    const QJsonObject root = document.object();

    VaultData data;
    const QJsonObject merchant = root.value(QStringLiteral("merchant")).toObject();
    data.merchant = {merchant.value(QStringLiteral("username")).toString(),
                     merchant.value(QStringLiteral("password")).toString()};
    if (data.merchant.username.isEmpty() || data.merchant.password.isEmpty())
        fail(path, QStringLiteral("\"merchant\" needs a username and a password"));
    // A present testAccount replaces the default entirely; a field it leaves out becomes empty
    // rather than keeping the default's.
    if (root.contains(QStringLiteral("testAccount"))) {
        const QJsonObject test = root.value(QStringLiteral("testAccount")).toObject();
        data.testAccount = {test.value(QStringLiteral("username")).toString(),
                            test.value(QStringLiteral("password")).toString()};
    }

    for (const QJsonValue &value : root.value(QStringLiteral("customers")).toArray()) {
        const QJsonObject record = value.toObject();
        Customer customer;
        for (auto it = record.begin(); it != record.end(); ++it) {
            // Unknown keys fail the whole load instead of being ignored.
            if (!customerElements().contains(it.key()) && !it.key().startsWith(QStringLiteral("merchant_defined_field_")))
                fail(path, QStringLiteral("unknown vault element ") + it.key());
            // Null values are dropped, so such an element counts as absent from the record.
            if (!it.value().isNull())
                customer.insert(it.key(), text(it.value()));
        }
        // value() returns an empty string when the id is missing, so a missing id and an empty one
        // are refused alike.
        if (customer.value(QStringLiteral("customer_vault_id")).isEmpty())
            fail(path, QStringLiteral("a customer without customer_vault_id"));
        data.customers.append(customer);
    }

    const QJsonObject outcomes = root.value(QStringLiteral("outcomes")).toObject();
    const QJsonObject byCustomer = outcomes.value(QStringLiteral("customers")).toObject();
    // Customer outcome keys are upper-cased like vault ids elsewhere; amount keys are stored
    // verbatim, so they must match the amount text exactly. A missing section reads as an empty
    // object and adds nothing.
    for (auto it = byCustomer.begin(); it != byCustomer.end(); ++it)
        data.customerOutcomes.insert(it.key().toUpper(), outcome(path, it.value()));
    const QJsonObject byAmount = outcomes.value(QStringLiteral("amounts")).toObject();
    for (auto it = byAmount.begin(); it != byAmount.end(); ++it)
        data.amountOutcomes.insert(it.key(), outcome(path, it.value()));

    const QJsonObject errors = root.value(QStringLiteral("vaultErrors")).toObject();
    // A non-string error value is stored as an empty message.
    for (auto it = errors.begin(); it != errors.end(); ++it)
        data.vaultErrors.insert(it.key().toUpper(), it.value().toString());
    return data;
}

} // namespace gatewaysim
