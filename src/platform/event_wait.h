#pragma once

#include <QEventLoop>

// Waits `ms` milliseconds while the window keeps painting (and, unless the
// flags exclude it, answering input). For short pauses the user should see.
void waitWithEvents(int ms, QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);
