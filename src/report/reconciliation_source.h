#pragma once

#include "platform/currency.h"

#include <QList>
#include <QString>

#include <optional>

// The six totals of the reconciliation report, in report order.
enum class SummaryQuery { Process, Previous, Terminated, New, ChangedTo, ChangedFrom };
// The five detail lists, in report order.
enum class DetailQuery { Terminated, New, ChangedTo, ChangedFrom, Process };

struct SummaryAnswer
{
    Currency billTotal;
    int totalBilled = 0;
};

struct DetailRecord
{
    QString firstName;
    QString lastName;
    int agreementId = 0;
    int locationId = 0;
    Currency billAmount;
    QString nextBilling; // already in the display format; empty when absent
};

// Where the report's numbers come from: the SW21 server in the program,
// fixed data in tests. Each call either answers, answers nothing (an empty
// server answer: the line or section is left out), or throws.
class ReconciliationSource
{
public:
    virtual ~ReconciliationSource() = default;
    virtual std::optional<SummaryAnswer> summary(SummaryQuery query) = 0;
    // The records the answer announces (its TotalRows), in order.
    virtual std::optional<QList<DetailRecord>> detail(DetailQuery query) = 0;
};
