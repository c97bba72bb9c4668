#include "platform/pel_application.h"

#include "platform/busy_cursor.h"
#include "platform/crash_reporter.h"

#include <csignal>

PelApplication::PelApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // A peer that closes a TLS connection while we write must give an error,
    // not end the program: libcurl leaves SIGPIPE to us (CURLOPT_NOSIGNAL),
    // and OpenSSL writes to the socket with write().
    std::signal(SIGPIPE, SIG_IGN);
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
