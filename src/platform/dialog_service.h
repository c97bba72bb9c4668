#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QPrinter;

enum class MsgIcon { None, Error, Warning, Information, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, YesNoNoToAll };
enum class MsgResult { Ok, Cancel, Yes, No, NoToAll };

struct MessageRequest
{
    QString text;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::Ok;
    QString caption; // empty: the application's title
};

// Every modal question the program asks goes through here, so that tests
// can read each message and give each answer.
class DialogService
{
public:
    virtual ~DialogService() = default;

    virtual MsgResult messageBox(const MessageRequest &request) = 0;
    // Empty result: the user cancelled.
    virtual QString saveFileName(const QString &caption, const QString &suggested,
                                 const QString &filter) = 0;
    virtual QString openFileName(const QString &caption, const QString &folder,
                                 const QString &filter) = 0;
    // The print dialog over `printer`: everything the user and the printer
    // chose (printer or PDF file, page size, orientation, page range,
    // copies, duplex, colour) stays in `printer`. False when cancelled.
    virtual bool choosePrinter(QPrinter &printer, const QString &caption) = 0;

    void error(const QString &text) { messageBox({text, MsgIcon::Error, MsgButtons::Ok, {}}); }
    void warning(const QString &text) { messageBox({text, MsgIcon::Warning, MsgButtons::Ok, {}}); }
    void information(const QString &text) { messageBox({text, MsgIcon::Information, MsgButtons::Ok, {}}); }
    // True when the user answers Yes.
    bool askYesNo(const QString &text, MsgIcon icon = MsgIcon::Question)
    {
        return messageBox({text, icon, MsgButtons::YesNo, {}}) == MsgResult::Yes;
    }
};

// Answers from a script and remembers every message; for tests and for
// runs without a desktop.
class ScriptedDialogService : public DialogService
{
public:
    QList<MessageRequest> messages;     // every message box, in order
    QList<MsgResult> answers;           // consumed front first
    QStringList fileAnswers;            // for the file dialogs, front first
    QStringList fileCaptions;           // captions of the file dialogs asked
    // For the print dialog, front first: each one sets the printer up as
    // the user would in the dialog.
    QList<std::function<void(QPrinter &)>> printerAnswers;
    QStringList printCaptions;          // captions of the print dialogs asked
    bool echoToStderr = false;
    // With no answer left in the script, questions get the safe "No" or
    // "Cancel", plain messages "Ok" and the print dialog is cancelled.

    MsgResult messageBox(const MessageRequest &request) override;
    QString saveFileName(const QString &caption, const QString &suggested,
                         const QString &filter) override;
    QString openFileName(const QString &caption, const QString &folder,
                         const QString &filter) override;
    bool choosePrinter(QPrinter &printer, const QString &caption) override;

    QStringList texts() const;
    void clear() { messages.clear(); answers.clear(); fileAnswers.clear(); fileCaptions.clear();
                 printerAnswers.clear(); printCaptions.clear(); }
};
