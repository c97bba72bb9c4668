/*
 * Parses the gateway's transaction report with QDomDocument. A parse failure or an error_response
 * element becomes an exception before any transaction is read.
 */
#include "payments/transaction_report.h"

#include "platform/errors.h"

#include <QDomDocument>

QList<GatewayTransaction> ReadTransactionReport(const QByteArray &answer)
{
    QList<GatewayTransaction> out;
    // An answer of blanks only yields an empty list, not an XML error.
    if (answer.trimmed().isEmpty())
        return out;
    QDomDocument document;
    QString message;
    int line = 0;
    int column = 0;
    if (!document.setContent(answer, &message, &line, &column))
        throw PelFormatError(QStringLiteral("The transaction report is not valid XML: %1 (line %2, column %3)")
                                 .arg(message)
                                 .arg(line)
                                 .arg(column));
    const QDomElement root = document.documentElement();
    // Only an error_response that is a direct child of the root counts; one nested deeper is
    // ignored.
    const QDomElement error = root.firstChildElement(QStringLiteral("error_response"));
    if (!error.isNull())
        throw PelError(QStringLiteral("The payment gateway answered: ") + error.text());
    for (QDomElement t = root.firstChildElement(QStringLiteral("transaction")); !t.isNull();
         t = t.nextSiblingElement(QStringLiteral("transaction"))) {
        // An absent child gives empty text, so a missing field becomes an empty string, and toInt
        // gives 0 for an absent or non-numeric response or code.
        const auto text = [&](const char *name) { return t.firstChildElement(QLatin1StringView(name)).text(); };
        GatewayTransaction g;
        g.transactionId = text("transaction_id");
        g.orderId = text("order_id");
        g.customerVaultId = text("customer_vault_id");
        // An amount that does not parse becomes zero.
        g.amount = Currency::parse(text("amount")).value_or(Currency());
        g.response = text("response").toInt();
        g.responseCode = text("response_code").toInt();
        g.responseText = text("response_text");
        g.authCode = text("authorization_code");
        g.condition = text("condition");
        out.append(g);
    }
    return out;
}
