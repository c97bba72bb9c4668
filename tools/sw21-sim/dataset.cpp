/*
 * Loads the simulator's JSON dataset into a Dataset and turns every record into Fields, the
 * ordered element texts that the answers write. load first reads the credentials and server
 * version. For each billing run it reads the detail records, keeping them both as given and sorted
 * by name, and the summary totals, filling in missing totals from the details. It then reads
 * invoices by date and accounts by location and customer. Any malformed value stops the load with
 * a runtime_error naming its place, such as billingRuns[0].swAgrNewDetQuery[3].BillAmount. Money
 * is held as integer ten-thousandths, parsed and written by parseAmount and formatAmount.
 */
#include "dataset.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>
#include <stdexcept>

namespace sw21sim {

namespace {

// Every load error goes through here, so Dataset::load reports all of them as std::runtime_error.
[[noreturn]] void fail(const QString &text)
{
    throw std::runtime_error(text.toStdString());
}

// These element orders decide how toFields places the known elements of each kind of record.
const QStringList &agreementOrder()
{
    static const QStringList order{
        QStringLiteral("FirstName"), QStringLiteral("LastName"), QStringLiteral("AgreementID"),
        QStringLiteral("LocationID"), QStringLiteral("BillAmount"), QStringLiteral("NextBilling")};
    return order;
}

const QStringList &invoiceOrder()
{
    static const QStringList order{
        QStringLiteral("LocationID"), QStringLiteral("CreditCardName"), QStringLiteral("InvoiceNo"),
        QStringLiteral("CreditCardNumber"), QStringLiteral("CreditCardExpireMonth"),
        QStringLiteral("CreditCardExpireYear"), QStringLiteral("PaymentAmount"),
        QStringLiteral("Address1"), QStringLiteral("Zip"), QStringLiteral("AR_BillingCustomerID"),
        QStringLiteral("PaymentType"), QStringLiteral("PaymentMethod"),
        QStringLiteral("CustomerName"), QStringLiteral("IsPosted")};
    return order;
}

const QStringList &accountOrder()
{
    static const QStringList order{
        QStringLiteral("LocationID"), QStringLiteral("AR_BillingCustomerID"),
        QStringLiteral("FirstName"), QStringLiteral("LastName"), QStringLiteral("CompanyName"),
        QStringLiteral("Address1"), QStringLiteral("Address2"), QStringLiteral("City"),
        QStringLiteral("State"), QStringLiteral("Zip"), QStringLiteral("Phone")};
    return order;
}

// Turns one JSON scalar into the text written in the answer; where names the place for the error
// text.
QString valueText(const QJsonValue &value, const QString &where)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        // Whole numbers below 9e15 in magnitude, where a double still holds every integer exactly,
        // print without decimals: 42.0 gives "42". Other numbers get two decimals: 2.5 gives
        // "2.50".
        const double d = value.toDouble();
        if (std::trunc(d) == d && std::fabs(d) < 9e15)
            return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'f', 2);
    }
    // Arrays, objects and null fail here. toFields skips null fields before calling, so null
    // reaches this case only from other callers, such as credentials or billTotal.
    default:
        fail(QStringLiteral("%1: values must be texts, numbers or true/false").arg(where));
    }
}

// Known elements first in the order the server writes them, the rest by name.
Fields toFields(const QJsonValue &value, const QStringList &order, const QString &where)
{
    // Extra keys become element names directly, so they must be plain XML names; a key such as "a
    // b" or "1x" fails the load.
    static const QRegularExpression xmlName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.-]*$"));
    if (!value.isObject())
        fail(QStringLiteral("%1: a record must be an object").arg(where));
    const QJsonObject object = value.toObject();
    Fields fields;
    // Known fields come first, in the fixed order, however the JSON object lists them; missing and
    // null ones are left out.
    for (const QString &name : order) {
        const QJsonValue v = object.value(name);
        if (!v.isUndefined() && !v.isNull())
            fields.append({name, valueText(v, where + QLatin1Char('.') + name)});
    }
    // The remaining keys follow in QJsonObject iteration order, which is sorted by key.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (order.contains(it.key()) || it.value().isNull())
            continue;
        if (!xmlName.match(it.key()).hasMatch())
            fail(QStringLiteral("%1: '%2' is not an element name").arg(where, it.key()));
        fields.append({it.key(), valueText(it.value(), where + QLatin1Char('.') + it.key())});
    }
    return fields;
}

// Returns the first matching element's text, or an empty string when the record lacks the element.
QString field(const Fields &fields, const QString &name)
{
    for (const auto &[key, text] : fields) {
        if (key == name)
            return text;
    }
    return {};
}

// Only the digit pattern is checked, not whether the month or day exists.
bool isApiDate(const QString &text)
{
    static const QRegularExpression date(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    return date.match(text).hasMatch();
}

// Sums BillAmount over the records and counts them; a missing or empty BillAmount counts as 0 but
// still adds to the count. E.g. amounts "10" and "2.5" give billTotal 125000 and totalBilled 2.
Totals sumOf(const QList<Fields> &records, const QString &where)
{
    Totals totals;
    for (const Fields &record : records) {
        const QString text = field(record, QStringLiteral("BillAmount"));
        const auto amount = parseAmount(text.isEmpty() ? QStringLiteral("0") : text);
        if (!amount)
            fail(QStringLiteral("%1: BillAmount '%2' is not an amount").arg(where, text));
        totals.billTotal += *amount;
        ++totals.totalBilled;
    }
    return totals;
}

// Sorted as the server answers OrderBy="LastName": last name, then first name, ignoring case.
QList<Fields> sortedByName(const QList<Fields> &records)
{
    // Keys hold the case-folded names and the record's position, so only the keys are sorted and
    // each record is copied once at the end.
    struct Key {
        QString last;
        QString first;
        qsizetype index;
    };
    std::vector<Key> keys;
    keys.reserve(size_t(records.size()));
    for (qsizetype i = 0; i < records.size(); ++i) {
        keys.push_back({field(records.at(i), QStringLiteral("LastName")).toCaseFolded(),
                        field(records.at(i), QStringLiteral("FirstName")).toCaseFolded(), i});
    }
    // stable_sort keeps records with equal names in dataset order; the comparison is by character
    // code of the folded text, not by locale.
    std::stable_sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) {
        return std::tie(a.last, a.first) < std::tie(b.last, b.first);
    });
    QList<Fields> sorted;
    sorted.reserve(records.size());
    for (const Key &key : keys)
        sorted.append(records.at(key.index));
    return sorted;
}

// Totals the dataset does not give are worked out from the details so that the
// report balances: this run = last run - terminated + new + changed-to + changed-from,
// where the changed-from total is the old amounts, negative.
void deriveTotals(BillingRun &run, const QString &where)
{
    // A detail query absent from the run counts as zero records and zero amount.
    auto details = [&](const char *element) {
        const auto it = run.details.find(QString::fromLatin1(element));
        return it == run.details.end() ? Totals{} : sumOf(it->second, where + QLatin1Char('.') + QLatin1String(element));
    };
    const Totals unchanged = details("swAgrProcessDetQuery");
    const Totals terminated = details("swAgrTermDetQuery");
    const Totals added = details("swAgrNewDetQuery");
    const Totals changedTo = details("swAgrChgToDetQuery");
    const Totals changedFrom = details("swAgrChgFromDetQuery");

    auto plus = [](std::initializer_list<Totals> parts) {
        Totals sum;
        for (const Totals &t : parts) {
            sum.billTotal += t.billTotal;
            sum.totalBilled += t.totalBilled;
        }
        return sum;
    };
    // For example, 10 unchanged agreements billing 1000.00, 2 new ones billing 100.00 and 1
    // changed-to billing 50.00 give swAgrProcessQuery 1150.00 over 13. A changed-from old amount
    // of 40.00 on 1 agreement gives swAgrChgFromQuery -40.00 over 1, while swAgrPreviousQuery adds
    // it as positive.
    const std::map<QString, Totals> derived{
        {QStringLiteral("swAgrProcessQuery"), plus({unchanged, added, changedTo})},
        {QStringLiteral("swAgrPreviousQuery"), plus({unchanged, terminated, changedFrom})},
        {QStringLiteral("swAgrTermQuery"), terminated},
        {QStringLiteral("swAgrNewQuery"), added},
        {QStringLiteral("swAgrChgToQuery"), changedTo},
        {QStringLiteral("swAgrChgFromQuery"), Totals{-changedFrom.billTotal, changedFrom.totalBilled}},
    };
    // emplace never overwrites, so a total given under "totals" wins over the derived one, even if
    // the report then no longer balances.
    for (const auto &[element, totals] : derived)
        run.totals.emplace(element, totals); // keeps totals given in the dataset
}

} // namespace

// These lists decide which keys load accepts under agreements and under totals.
const QStringList &detailQueries()
{
    static const QStringList list{
        QStringLiteral("swAgrChgFromDetQuery"), QStringLiteral("swAgrChgToDetQuery"),
        QStringLiteral("swAgrNewDetQuery"), QStringLiteral("swAgrProcessDetQuery"),
        QStringLiteral("swAgrTermDetQuery")};
    return list;
}

const QStringList &summaryQueries()
{
    static const QStringList list{
        QStringLiteral("swAgrChgFromQuery"), QStringLiteral("swAgrChgToQuery"),
        QStringLiteral("swAgrNewQuery"), QStringLiteral("swAgrPreviousQuery"),
        QStringLiteral("swAgrProcessQuery"), QStringLiteral("swAgrTermQuery")};
    return list;
}

std::optional<qint64> parseAmount(const QString &text)
{
    // After trimming spaces, accepts an optional minus, 1 to 14 whole digits and up to 4 decimals;
    // "1,000", "+5", ".5" and "5." are refused. 14 digits times 10000 stays within qint64.
    static const QRegularExpression amount(QStringLiteral("^(-?)(\\d{1,14})(?:\\.(\\d{1,4}))?$"));
    const auto match = amount.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    qint64 value = match.captured(2).toLongLong() * 10000;
    QString decimals = match.captured(3);
    // Decimals are padded on the right to four places: "12.5" gives 120000 + 5000 = 125000, and
    // "12.05" gives 120500.
    decimals = decimals.leftJustified(4, QLatin1Char('0'));
    value += decimals.toLongLong();
    // A minus on zero, as in "-0.00", yields 0.
    return match.captured(1).isEmpty() ? value : -value;
}

QString formatAmount(qint64 tenThousandths)
{
    const bool negative = tenThousandths < 0;
    // The magnitude is taken in unsigned arithmetic, so the smallest qint64 negates without
    // overflow.
    const quint64 magnitude = negative ? quint64(0) - quint64(tenThousandths) : quint64(tenThousandths);
    const quint64 whole = magnitude / 10000;
    const quint64 fraction = magnitude % 10000;
    QString text = QString::number(whole) + QLatin1Char('.');
    // Two decimals unless the last two places are used: 125000 gives "12.50", 123456 gives
    // "12.3456" and -5000 gives "-0.50".
    if (fraction % 100 == 0)
        text += QStringLiteral("%1").arg(fraction / 100, 2, 10, QLatin1Char('0'));
    else
        text += QStringLiteral("%1").arg(fraction, 4, 10, QLatin1Char('0'));
    return negative ? QLatin1Char('-') + text : text;
}

// Accounts are found by this key; for example, location 12 and customer 345 give "12/345".
QString Dataset::accountKey(qint64 locationId, qint64 billingCustomerId)
{
    return QString::number(locationId) + QLatin1Char('/') + QString::number(billingCustomerId);
}

Dataset Dataset::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot open the dataset %1: %2").arg(path, file.errorString()));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        fail(QStringLiteral("%1: %2 at offset %3").arg(path, error.errorString()).arg(error.offset));
    if (!document.isObject())
        fail(QStringLiteral("%1: the dataset must be a JSON object").arg(path));
    const QJsonObject root = document.object();

    Dataset data;
    // A missing credentials object, or a missing key within it, keeps the Credentials defaults.
    const QJsonObject credentials = root.value(QStringLiteral("credentials")).toObject();
    auto credential = [&](const char *key, QString &target) {
        const QJsonValue v = credentials.value(QLatin1String(key));
        if (!v.isUndefined())
            target = valueText(v, QStringLiteral("credentials.") + QLatin1String(key));
    };
    credential("agentName", data.credentials.agentName);
    credential("agentPassword", data.credentials.agentPassword);
    credential("masterId", data.credentials.masterId);
    credential("companyNo", data.credentials.companyNo);
    credential("userName", data.credentials.userName);
    credential("userPassword", data.credentials.userPassword);
    if (root.contains(QStringLiteral("serverVersion")))
        data.serverVersion = root.value(QStringLiteral("serverVersion")).toString();

    const QJsonArray runs = root.value(QStringLiteral("billingRuns")).toArray();
    // A run that is not an object reads as empty and then fails at the date check below.
    for (qsizetype i = 0; i < runs.size(); ++i) {
        const QString where = QStringLiteral("billingRuns[%1]").arg(i);
        const QJsonObject object = runs.at(i).toObject();
        BillingRun run;
        run.nextBilling = object.value(QStringLiteral("nextBilling")).toString();
        run.lastBilling = object.value(QStringLiteral("lastBilling")).toString();
        if (!isApiDate(run.nextBilling) || !isApiDate(run.lastBilling))
            fail(where + QStringLiteral(": nextBilling and lastBilling must be yyyy-mm-dd dates"));
        const QJsonObject agreements = object.value(QStringLiteral("agreements")).toObject();
        for (auto it = agreements.begin(); it != agreements.end(); ++it) {
            if (!detailQueries().contains(it.key()))
                fail(QStringLiteral("%1: '%2' is not a detail query").arg(where, it.key()));
            QList<Fields> records;
            const QJsonArray list = it.value().toArray();
            for (qsizetype r = 0; r < list.size(); ++r)
                records.append(toFields(list.at(r), agreementOrder(),
                                        QStringLiteral("%1.%2[%3]").arg(where, it.key()).arg(r)));
            // Each detail list is kept twice: in dataset order, and sorted by name for answers
            // ordered by LastName.
            run.detailsByName[it.key()] = sortedByName(records);
            run.details[it.key()] = records;
        }
        const QJsonObject totals = object.value(QStringLiteral("totals")).toObject();
        for (auto it = totals.begin(); it != totals.end(); ++it) {
            if (!summaryQueries().contains(it.key()))
                fail(QStringLiteral("%1: '%2' is not a summary query").arg(where, it.key()));
            const QJsonObject t = it.value().toObject();
            // billTotal is required and must parse as an amount; a missing totalBilled reads as 0.
            const QString amountText = valueText(t.value(QStringLiteral("billTotal")), where);
            const auto amount = parseAmount(amountText);
            if (!amount)
                fail(QStringLiteral("%1: billTotal '%2' is not an amount").arg(where, amountText));
            run.totals[it.key()] = Totals{*amount, t.value(QStringLiteral("totalBilled")).toInteger()};
        }
        // Totals are derived after the given ones are stored, so the given ones take precedence.
        deriveTotals(run, where);
        data.runs.append(run);
    }

    const QJsonObject invoices = root.value(QStringLiteral("invoices")).toObject();
    for (auto it = invoices.begin(); it != invoices.end(); ++it) {
        if (!isApiDate(it.key()))
            fail(QStringLiteral("invoices: '%1' is not a yyyy-mm-dd date").arg(it.key()));
        QList<Fields> records;
        const QJsonArray list = it.value().toArray();
        for (qsizetype r = 0; r < list.size(); ++r)
            records.append(toFields(list.at(r), invoiceOrder(),
                                    QStringLiteral("invoices.%1[%2]").arg(it.key()).arg(r)));
        data.invoicesByDate.insert(it.key(), records);
    }

    const QJsonArray accounts = root.value(QStringLiteral("accounts")).toArray();
    for (qsizetype a = 0; a < accounts.size(); ++a) {
        const QString where = QStringLiteral("accounts[%1]").arg(a);
        const Fields record = toFields(accounts.at(a), accountOrder(), where);
        bool okLocation = false;
        bool okCustomer = false;
        // Both ids must parse as whole numbers because they form the lookup key; a later account
        // with the same key replaces an earlier one.
        const qint64 location = field(record, QStringLiteral("LocationID")).toLongLong(&okLocation);
        const qint64 customer = field(record, QStringLiteral("AR_BillingCustomerID")).toLongLong(&okCustomer);
        if (!okLocation || !okCustomer)
            fail(where + QStringLiteral(": LocationID and AR_BillingCustomerID must be whole numbers"));
        data.accounts.insert(accountKey(location, customer), record);
    }
    return data;
}

} // namespace sw21sim
