#include "report/reconciliation_answers.h"

#include "server/sw21_conversation.h"
#include "server/sw21_documents.h"

std::optional<SummaryAnswer> ReadSummaryAnswer(const QDomDocument &document, const QString &query)
{
    if (IsEmptyAnswer(document))
        return std::nullopt;
    const auto answer = GetSummaryQueryResponse(document, query);
    CheckSW21Result(answer);
    const auto record = answer.DataNode().FirstRecord();
    return SummaryAnswer{record.billTotal(), record.totalBilled()};
}

std::optional<QList<DetailRecord>> ReadDetailAnswer(const QDomDocument &document, const QString &query)
{
    if (IsEmptyAnswer(document))
        return std::nullopt;
    const auto answer = GetDetailQueryResponse(document, query);
    CheckSW21Result(answer);
    const auto data = answer.DataNode();
    // The answer's own count rules; a count above the records present is
    // an error when the first missing record is read.
    const int rows = data.TotalRows();
    QList<DetailRecord> records;
    // Walks the records once; reading them by position would be quadratic.
    QDomElement element = data.Element().firstChildElement(data.ItemName());
    for (int i = 0; i < rows; ++i) {
        if (element.isNull())
            data.RecordAt(i); // throws the index error
        const TXMLDetailRecordNode record(element);
        records.append({record.FirstName(), record.LastName(), record.AgreementID(), record.LocationID(),
                        record.BillAmount(), TPelSW21Conversation::DisplayDate(record.NextBilling())});
        element = element.nextSiblingElement(data.ItemName());
    }
    return records;
}
