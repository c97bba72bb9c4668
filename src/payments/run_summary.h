#pragma once

#include "platform/currency.h"

#include <QString>

// What a processing run did, by outcome: how many invoices and how much.
struct RunSummary
{
    struct Tally
    {
        int count = 0;
        Currency amount;
        void add(Currency value)
        {
            ++count;
            amount += value;
        }
    };

    Tally approved; // the gateway approved the charge
    Tally declined; // the gateway declined it
    Tally failed;   // an error: raised, a vault error, an error answer, an unknown outcome
    Tally skipped;  // not charged: paid already, nothing to charge with, held back
    bool testMode = false;

    // For the window, amounts in the regional currency format.
    QString Text() const;
    // One traffic log line.
    QString LogLine() const;
};
