/*
 * Starts a mail composer without a shell, passing subject, body, attachments and recipient as
 * separate arguments. It then waits up to timeoutMs for the process to exit, while a local event
 * loop keeps the window painting. A process still running after that is handed off and deletes
 * itself when it ends. One that has exited is judged by its exit status and code, and a failure
 * throws PelError.
 */
#include "platform/mail_program.h"

#include "platform/errors.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <memory>

void OpenMailComposer(const QString &program, const QString &recipient, const QString &subject,
                      const QString &body, const QStringList &attachments, int timeoutMs)
{
    QStringList args = {QStringLiteral("--utf8"), QStringLiteral("--subject"), subject,
                        QStringLiteral("--body"), body};
    for (const QString &file : attachments)
        args << QStringLiteral("--attach") << file;
    args << recipient;

    auto owned = std::make_unique<QProcess>();
    QProcess &process = *owned;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, args);
    if (!process.waitForStarted(10000))
        throw PelError(QStringLiteral("The mail program \"%1\" could not be started: %2")
                           .arg(program, process.errorString()));
    // xdg-email returns once the compose window is open; the window keeps
    // painting meanwhile.
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    const auto finished = QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    // The loop is entered only while the process runs; if it has already ended, no finished signal
    // would arrive to quit the loop, and exec would wait the full timeout.
    if (process.state() != QProcess::NotRunning)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (process.state() != QProcess::NotRunning) {
        // Still running: the mail program took over; leave it to the user
        // and let the process object go when it ends.
        QObject::disconnect(finished);
        // The connection to the loop is dropped first because the loop goes out of scope on
        // return. Release hands the process to deleteLater, so the unique_ptr does not destroy a
        // running process.
        QProcess *running = owned.release();
        QObject::connect(running, &QProcess::finished, running, &QObject::deleteLater);
        return;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw PelError(QStringLiteral("The mail program \"%1\" failed (exit code %2).")
                           .arg(program)
                           .arg(process.exitCode()));
}
