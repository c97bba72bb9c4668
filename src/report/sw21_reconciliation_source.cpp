/*
 * Maps each summary and detail query to a request-building method of the server conversation and
 * to the name of the answer element. Both public methods then share one path: they build the
 * request, send it in the session, and hand the reply to ReadSummaryAnswer or ReadDetailAnswer.
 */
#include "report/sw21_reconciliation_source.h"

#include "report/reconciliation_answers.h"
#include "server/sw21_conversation.h"

namespace {

// Pairs a member-function pointer that builds the request text with the answer element name that
// the reader looks for.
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
    // Reached only for a value outside the enum, since each SummaryQuery has a case above.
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
    // The builder is called on the stored conversation through the member pointer. Its text is
    // sent in the open session, and the reply is read for the matching element.
    return ReadSummaryAnswer(m_conversation.SendSessionRequest((m_conversation.*q.build)()),
                             QString::fromLatin1(q.element));
}

std::optional<QList<DetailRecord>> SW21ReconciliationSource::detail(DetailQuery query)
{
    const Query q = detailQuery(query);
    return ReadDetailAnswer(m_conversation.SendSessionRequest((m_conversation.*q.build)()),
                            QString::fromLatin1(q.element));
}
