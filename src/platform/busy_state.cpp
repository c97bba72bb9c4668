/*
 * Counts nested busy scopes: only the first enter and the last leave emit busyChanged, and the
 * last leave also clears a pending cancel request.
 */
#include "platform/busy_state.h"

BusyState &BusyState::instance()
{
    static BusyState state;
    return state;
}

void BusyState::requestCancel()
{
    if (m_depth == 0 || m_cancel)
        return;
    m_cancel = true;
    emit cancelRequestedChanged();
}

void BusyState::enter()
{
    if (m_depth++ == 0)
        emit busyChanged(true);
}

void BusyState::leave()
{
    if (--m_depth > 0)
        return;
    m_cancel = false;
    emit busyChanged(false);
}
