/*
 * Declares the desktop implementation of the dialog service, which answers message boxes, save and
 * open file choices and printer selection with Qt widget dialogs.
 */
#pragma once

#include "platform/dialog_service.h"

// Message boxes and file dialogs of the desktop.
class WidgetDialogService final : public DialogService
{
public:
    MsgResult messageBox(const MessageRequest &request) override;
    QString saveFileName(const QString &caption, const QString &suggested,
                         const QString &filter) override;
    QString openFileName(const QString &caption, const QString &folder,
                         const QString &filter) override;
    bool choosePrinter(QPrinter &printer, const QString &caption) override;
};
