#include "platform/launcher.h"

#include <QProcess>
#include <QStandardPaths>

bool Launcher::openInTextEditor(const QString &path)
{
    // xdg-open picks the user's editor for text files; plain text editors
    // are the fallback on a desktop without it.
    for (const char *program : {"xdg-open", "gnome-text-editor", "gedit", "mousepad", "kate"}) {
        const QString name = QString::fromLatin1(program);
        if (!QStandardPaths::findExecutable(name).isEmpty())
            return startDetached(name, {path});
    }
    return false;
}

bool SystemLauncher::startDetached(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(program, arguments);
}
