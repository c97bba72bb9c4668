/*
 * Copies the name, Address2, City and State from the first account record of an AccountInfoQuery
 * answer into an invoice record. It first checks that the account record has each element it
 * reads.
 */
#include "invoices/account_info.h"

#include "invoices/invoice_record.h"
#include "platform/errors.h"
#include "server/sw21_envelopes.h"
#include "server/sw21_invoice_documents.h"

void ApplyAccountInfo(InvoiceRecord &record, const QDomDocument &answer)
{
    // An empty answer or a different root element leaves the record as it is.
    if (IsEmptyAnswer(answer) || answer.documentElement().tagName() != QLatin1StringView("AccountInfoQueryResponse"))
        return;
    const TXMLAccountInfoQueryResponseType root(answer.documentElement());
    const QString dataName = QStringLiteral("AccountInfoQueryData");
    if (!root.HasChild(dataName))
        return;
    const TXMLAccountInfoQueryDataType data = root.AccountInfoQueryData();
    if (data.begin() == data.end())
        return;
    // Only the first account record is used; any further records are ignored.
    const TXMLAccountInfoQueryRecordType account = *data.begin();
    // All five elements are checked before any SetValue, so a throw leaves the record unchanged.
    for (const char *name : {"FirstName", "LastName", "Address2", "City", "State"}) {
        if (!account.HasChild(QLatin1StringView(name)))
            throw PelFormatError(QStringLiteral("The account details of location %1, customer %2 lack the element %3.")
                                     .arg(record.Value(QStringLiteral("LocationID")),
                                          record.Value(QStringLiteral("AR_BillingCustomerID")),
                                          QLatin1StringView(name)));
    }
    record.SetValue(QStringLiteral("Address2"), account.Address2());
    record.SetValue(QStringLiteral("City"), account.City());
    record.SetValue(QStringLiteral("State"), account.State());
    // Blanks are trimmed from each part: a first name " Ann " and a last name "Lee" give
    // "Ann|||Lee".
    record.SetValue(QStringLiteral("CustomerName"), SW21::TrimBlanks(account.FirstName()) + QStringLiteral("|||") +
                                                        SW21::TrimBlanks(account.LastName()));
    const QString company = SW21::TrimBlanks(account.CompanyName());
    // The company replaces the personal name only when the untrimmed first and last names are both
    // empty and the trimmed company is not. For example, " Blue Pipe " becomes "Blue Pipe|C".
    if (account.HasChild(QStringLiteral("CompanyName")) && account.FirstName().isEmpty() &&
        account.LastName().isEmpty() && !company.isEmpty())
        record.SetValue(QStringLiteral("CustomerName"), company + QStringLiteral("|C"));
}
