/*
 * The scripted service logs every request and answers from queues the test fills, falling back to
 * declining answers when a queue is empty.
 */
#include "platform/dialog_service.h"

#include <cstdio>

MsgResult ScriptedDialogService::messageBox(const MessageRequest &request)
{
    messages.append(request);
    if (echoToStderr)
        std::fprintf(stderr, "%s\n", qPrintable(request.text));
    // A scripted answer is returned as it is, even when it is not one of the request's buttons.
    if (!answers.isEmpty())
        return answers.takeFirst();
    switch (request.buttons) {
    case MsgButtons::Ok: return MsgResult::Ok;
    case MsgButtons::OkCancel: return MsgResult::Cancel;
    case MsgButtons::YesNo: return MsgResult::No;
    case MsgButtons::YesNoCancel: return MsgResult::Cancel;
    case MsgButtons::YesNoNoToAll: return MsgResult::No;
    }
    // Reached only for a value outside the enum.
    return MsgResult::Cancel;
}

QString ScriptedDialogService::saveFileName(const QString &caption, const QString &, const QString &)
{
    fileCaptions.append(caption);
    // An empty name is the cancel result that DialogService callers expect.
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

QString ScriptedDialogService::openFileName(const QString &caption, const QString &, const QString &)
{
    fileCaptions.append(caption);
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

QStringList ScriptedDialogService::texts() const
{
    QStringList out;
    for (const auto &m : messages)
        out.append(m.text);
    return out;
}

bool ScriptedDialogService::choosePrinter(QPrinter &printer, const QString &caption)
{
    printCaptions.append(caption);
    if (printerAnswers.isEmpty())
        return false;
    const auto answer = printerAnswers.takeFirst();
    // An empty function still counts as confirming the dialog and leaves the printer unchanged.
    if (answer)
        answer(printer);
    return true;
}
