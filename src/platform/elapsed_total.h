#pragma once

#include <QElapsedTimer>

// Adds the time from its making to its end, in nanoseconds, to `total`,
// however the scope is left.
class ElapsedTotal
{
public:
    explicit ElapsedTotal(qint64 &total) : m_total(total) { m_timer.start(); }
    ~ElapsedTotal() { m_total += m_timer.nsecsElapsed(); }
    ElapsedTotal(const ElapsedTotal &) = delete;
    ElapsedTotal &operator=(const ElapsedTotal &) = delete;

private:
    qint64 &m_total;
    QElapsedTimer m_timer;
};
