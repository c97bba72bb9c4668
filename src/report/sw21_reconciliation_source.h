#pragma once

#include "report/reconciliation_source.h"

class TPelSW21Conversation;

// The report's numbers from the SW21 server: one agreement query per call,
// sent in the open session; refused answers throw the server's message.
class SW21ReconciliationSource final : public ReconciliationSource
{
public:
    explicit SW21ReconciliationSource(TPelSW21Conversation &conversation) : m_conversation(conversation) {}

    std::optional<SummaryAnswer> summary(SummaryQuery query) override;
    std::optional<QList<DetailRecord>> detail(DetailQuery query) override;

private:
    TPelSW21Conversation &m_conversation;
};
