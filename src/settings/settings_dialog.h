#pragma once

#include "settings/settings_page_stack.h"

#include <QDialog>

#include <memory>

class QAbstractButton;

// What the settings window and the profile editor share: a page area with
// its page stack and page buttons. While the program is busy (a page waits
// for the network or the mail server) the window neither closes nor
// changes pages.
class TPelSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    TPelSettingsDialog(QWidget *parent, const SettingsPageContext &context);
    ~TPelSettingsDialog() override;

    SettingsPageStack &Pages() { return *m_stack; }
    const SettingsPageContext &Context() const { return m_context; }
    static bool Busy();

    void reject() override;

protected:
    // Call once the form's controls exist. `area` receives the pages;
    // `controls` (page buttons, Ok, Cancel) are disabled while busy.
    void setUpPages(QWidget *area, const QList<QAbstractButton *> &controls);
    // Shows the page; re-checks the button of the page in front when the
    // current page refused to be left.
    void showPage(QAbstractButton *button, const QString &className, TPelProfile *profile = nullptr);
    // Runs `action` and shows a PelError it raises in an error box.
    void reportErrors(const std::function<void()> &action);

private:
    SettingsPageContext m_context;
    std::unique_ptr<SettingsPageStack> m_stack;
    QAbstractButton *m_currentButton = nullptr;
};
