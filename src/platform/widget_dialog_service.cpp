/*
 * Shows the program's message boxes, file dialogs and print dialog as Qt widget dialogs. Each one
 * is parented to the active window and run modally with exec. Each method turns the service's
 * request into Qt settings and maps the outcome back: a result enum, a chosen path or an empty
 * string, or whether printing was accepted.
 */
#include "platform/widget_dialog_service.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>

MsgResult WidgetDialogService::messageBox(const MessageRequest &request)
{
    // The box is parented to the active window; when there is none, the parent is null and the box
    // is top level.
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(request.caption.isEmpty() ? QApplication::applicationDisplayName() : request.caption);
    // Messages carry the servers' own texts: shown as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(request.text);
    switch (request.icon) {
    case MsgIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case MsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MsgIcon::None: break;
    }
    switch (request.buttons) {
    case MsgButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case MsgButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MsgButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case MsgButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case MsgButtons::YesNoNoToAll:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::NoToAll);
        break;
    }
    // Screen readers get the caption and the full message text.
    box.setAccessibleName(box.windowTitle());
    box.setAccessibleDescription(request.text);
    switch (box.exec()) {
    case QMessageBox::Ok: return MsgResult::Ok;
    case QMessageBox::Yes: return MsgResult::Yes;
    case QMessageBox::No: return MsgResult::No;
    case QMessageBox::NoToAll: return MsgResult::NoToAll;
    // Any other result, such as Cancel or a box closed by its window, reports Cancel.
    default: return MsgResult::Cancel;
    }
}

QString WidgetDialogService::saveFileName(const QString &caption, const QString &suggested, const QString &filter)
{
    QFileDialog dialog(QApplication::activeWindow(), caption, suggested, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name typed without an extension takes the first filter's, before
    // the dialog asks about replacing a file.
    static const QRegularExpression firstSuffix(QStringLiteral("\\*\\.(\\w+)"));
    if (const auto match = firstSuffix.match(filter); match.hasMatch())
        dialog.setDefaultSuffix(match.captured(1));
    dialog.setAccessibleName(caption);
    // Cancelling, or accepting with no file selected, returns an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString WidgetDialogService::openFileName(const QString &caption, const QString &folder, const QString &filter)
{
    // The static dialog returns an empty string when cancelled.
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, folder, filter);
}

bool WidgetDialogService::choosePrinter(QPrinter &printer, const QString &caption)
{
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    dialog.setWindowTitle(caption);
    dialog.setAccessibleName(caption);
    // Pages are numbered when the lines are laid out; there is no selection.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    // With selection and current page switched off, the dialog offers only all pages or a page
    // range, which the line layout can honour.
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    return dialog.exec() == QDialog::Accepted;
}
