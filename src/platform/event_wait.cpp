#include "platform/event_wait.h"

#include <QTimer>

void waitWithEvents(int ms, QEventLoop::ProcessEventsFlags flags)
{
    QEventLoop wait;
    QTimer::singleShot(ms, &wait, &QEventLoop::quit);
    wait.exec(flags);
}
