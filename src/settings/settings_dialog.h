#pragma once

#include "settings/settings_page_stack.h"

#include <QDialog>

#include <memory>

class QAbstractButton;

// What the settings window and the profile editor share: a page area with
// its page stack, page buttons, and a busy state during which the window
// neither closes nor changes pages.
class TPelSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    TPelSettingsDialog(QWidget *parent, const SettingsPageContext &context);
    ~TPelSettingsDialog() override;

    SettingsPageStack &Pages() { return *m_stack; }
    const SettingsPageContext &Context() const { return m_context; }
    bool Busy() const { return m_busy > 0; }

    void reject() override;

protected:
    // Call once the form's controls exist. `area` receives the pages;
    // `pageButtons` are disabled while a page is busy, as is `controls`.
    void setUpPages(QWidget *area, const QList<QAbstractButton *> &controls);
    // Shows the page; re-checks the button of the page in front when the
    // current page refused to be left.
    void showPage(QAbstractButton *button, const QString &className, TPelProfile *profile = nullptr);
    // Runs `action` and shows a PelError it raises in an error box.
    void reportErrors(const std::function<void()> &action);
    void closeEvent(QCloseEvent *event) override;

private:
    void setBusy(bool busy);

    SettingsPageContext m_context;
    std::unique_ptr<SettingsPageStack> m_stack;
    QList<QAbstractButton *> m_controls;
    QAbstractButton *m_currentButton = nullptr;
    int m_busy = 0;
};
