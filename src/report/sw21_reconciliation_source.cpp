#include "report/sw21_reconciliation_source.h"

#include "server/sw21_conversation.h"
#include "server/sw21_documents.h"

namespace {

struct Query
{
    QString (TPelSW21Conversation::*build)();
    const char *element;
};

Query summaryQuery(SummaryQuery query)
{
    switch (query) {
    case SummaryQuery::Process: return {&TPelSW21Conversation::BuildProcessQuery, "swAgrProcessQuery"};
    case SummaryQuery::Previous: return {&TPelSW21Conversation::BuildPreviousQuery, "swAgrPreviousQuery"};
    case SummaryQuery::Terminated: return {&TPelSW21Conversation::BuildTermQuery, "swAgrTermQuery"};
    case SummaryQuery::New: return {&TPelSW21Conversation::BuildNewQuery, "swAgrNewQuery"};
    case SummaryQuery::ChangedTo: return {&TPelSW21Conversation::BuildChgToQuery, "swAgrChgToQuery"};
    case SummaryQuery::ChangedFrom: return {&TPelSW21Conversation::BuildChgFromQuery, "swAgrChgFromQuery"};
    }
    Q_UNREACHABLE();
}

Query detailQuery(DetailQuery query)
{
    switch (query) {
    case DetailQuery::Terminated: return {&TPelSW21Conversation::BuildTermDetQuery, "swAgrTermDetQuery"};
    case DetailQuery::New: return {&TPelSW21Conversation::BuildNewDetQuery, "swAgrNewDetQuery"};
    case DetailQuery::ChangedTo: return {&TPelSW21Conversation::BuildChgToDetQuery, "swAgrChgToDetQuery"};
    case DetailQuery::ChangedFrom: return {&TPelSW21Conversation::BuildChgFromDetQuery, "swAgrChgFromDetQuery"};
    case DetailQuery::Process: return {&TPelSW21Conversation::BuildProcessDetQuery, "swAgrProcessDetQuery"};
    }
    Q_UNREACHABLE();
}

} // namespace

std::optional<SummaryAnswer> SW21ReconciliationSource::summary(SummaryQuery query)
{
    const Query q = summaryQuery(query);
    const QDomDocument document = m_conversation.SendSessionRequest((m_conversation.*q.build)());
    if (IsEmptyAnswer(document))
        return std::nullopt;
    const auto answer = GetSummaryQueryResponse(document, QString::fromLatin1(q.element));
    CheckSW21Result(answer);
    const auto record = answer.DataNode().FirstRecord();
    return SummaryAnswer{record.billTotal(), record.totalBilled()};
}

std::optional<QList<DetailRecord>> SW21ReconciliationSource::detail(DetailQuery query)
{
    const Query q = detailQuery(query);
    const QDomDocument document = m_conversation.SendSessionRequest((m_conversation.*q.build)());
    if (IsEmptyAnswer(document))
        return std::nullopt;
    const auto answer = GetDetailQueryResponse(document, QString::fromLatin1(q.element));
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
