#pragma once

#include <QString>
#include <QStringList>

// Starts other programs of the desktop, never through a shell: arguments
// go to the program as a list.
class Launcher
{
public:
    virtual ~Launcher() = default;
    // Starts the program and does not wait for it. False when it could not
    // be started.
    virtual bool startDetached(const QString &program, const QStringList &arguments) = 0;
    // Opens a text file in the desktop's text editor.
    bool openInTextEditor(const QString &path);
};

class SystemLauncher final : public Launcher
{
public:
    bool startDetached(const QString &program, const QStringList &arguments) override;
};

// Remembers what would have been started; for tests.
class RecordingLauncher final : public Launcher
{
public:
    struct Start
    {
        QString program;
        QStringList arguments;
    };
    QList<Start> started;
    bool succeed = true;

    bool startDetached(const QString &program, const QStringList &arguments) override
    {
        started.append({program, arguments});
        return succeed;
    }
};
