/*
 * Base for the settings windows. It owns the page stack created by setUpPages, switches pages on
 * button clicks, and refuses page switches and closing while the global BusyState reports busy.
 * setUpPages must run before showPage or Pages, which both dereference the stack.
 */
#include "settings/settings_dialog.h"

#include "platform/busy_state.h"
#include "platform/busy_window_guard.h"
#include "platform/dialog_service.h"
#include "platform/errors.h"
#include "platform/platform.h"

#include <QAbstractButton>

TPelSettingsDialog::TPelSettingsDialog(QWidget *parent, const SettingsPageContext &context)
    : QDialog(parent), m_context(context)
{
}

TPelSettingsDialog::~TPelSettingsDialog() = default;

bool TPelSettingsDialog::Busy()
{
    return BusyState::instance().isBusy();
}

void TPelSettingsDialog::setUpPages(QWidget *area, const QList<QAbstractButton *> &controls)
{
    m_stack = std::make_unique<SettingsPageStack>(area, m_context);
    new BusyWindowGuard(this, QList<QWidget *>(controls.begin(), controls.end()));
}

void TPelSettingsDialog::showPage(QAbstractButton *button, const QString &className, TPelProfile *profile)
{
    if (Busy())
        return;
    if (m_stack->ShowPage(className, profile)) {
        m_currentButton = button;
        if (button)
            button->setChecked(true);
    } else if (m_currentButton) {
        m_currentButton->setChecked(true);
    }
}

void TPelSettingsDialog::reportErrors(const std::function<void()> &action)
{
    try {
        action();
    } catch (const PelError &e) {
        Platform::dialogs().error(e.message());
    }
}

void TPelSettingsDialog::reject()
{
    // Closing while a page waits would free the page under it.
    if (Busy())
        return;
    // Cancel and Escape both come through this override, so neither closes the window while busy.
    QDialog::reject();
}
