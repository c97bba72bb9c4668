#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

// One report of an exception: what happened, the message the support hook
// chose for it and the files it attached.
struct CrashReport
{
    bool handled = false;
    QString exceptionMessage;
    QString mailMessage;
    QDateTime time;
};

// The program's own crash reporter. Exceptions the program catches and
// carries on after are logged as handled ones; an exception that no
// handler caught is shown in an error box and logged, and the program goes
// on. Each report is appended to "pellucan.elf" in the data folder, with
// the files the attachment hook names.
class CrashReporter
{
public:
    // Fills the report's mail message and the list of files to attach.
    using AttachHook = std::function<void(CrashReport &report, QStringList &attachments)>;

    static CrashReporter &instance();

    void setAttachHook(AttachHook hook) { m_hook = std::move(hook); }
    // Where pellucan.elf goes (with a trailing "/"); by default the
    // per-user data folder.
    void setLogFolder(std::function<QString()> folder) { m_folder = std::move(folder); }
    QString LogFileName() const;

    void HandledException(const QString &message);
    void HandledException(const std::exception &e);
    // Shows the message in an error box through the dialog service.
    void UnhandledException(const QString &message);
    void UnhandledException(const std::exception &e);

    // The text of a std::exception, a PelError's message where it is one.
    static QString MessageOf(const std::exception &e);

private:
    CrashReporter() = default;
    void Report(CrashReport report);

    AttachHook m_hook;
    std::function<QString()> m_folder;
    bool m_reporting = false;
};
