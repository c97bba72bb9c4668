#include "platform/pel_application.h"

#include "platform/busy_cursor.h"
#include "platform/crash_reporter.h"

PelApplication::PelApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    BusyCursor::SetHook([](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
}

bool PelApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        CrashReporter::instance().UnhandledException(e);
    } catch (...) {
        CrashReporter::instance().UnhandledException(QStringLiteral("Unknown exception"));
    }
    return false;
}
