#include "platform/event_wait.h"

#include "platform/busy_state.h"

#include <QTimer>

void waitWithEvents(int ms, QEventLoop::ProcessEventsFlags flags)
{
    // Input arrives meanwhile: nothing may pull the caller away.
    const BusyScope busy;
    QEventLoop wait;
    QTimer::singleShot(ms, &wait, &QEventLoop::quit);
    wait.exec(flags);
}
