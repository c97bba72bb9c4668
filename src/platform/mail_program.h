#pragma once

#include <QString>
#include <QStringList>

// Opens the desktop mail program's compose window with a prepared message
// (xdg-email or a program that takes the same arguments), started without a
// shell. The user then sends or discards the message there. Throws PelError
// when the program cannot be started or reports a failure.
void OpenMailComposer(const QString &program, const QString &recipient, const QString &subject,
                      const QString &body, const QStringList &attachments, int timeoutMs = 60000);
