#include "settings/settings_dialog.h"

#include "platform/dialog_service.h"
#include "platform/errors.h"
#include "platform/platform.h"

#include <QAbstractButton>
#include <QCloseEvent>

TPelSettingsDialog::TPelSettingsDialog(QWidget *parent, const SettingsPageContext &context)
    : QDialog(parent), m_context(context)
{
}

TPelSettingsDialog::~TPelSettingsDialog() = default;

void TPelSettingsDialog::setUpPages(QWidget *area, const QList<QAbstractButton *> &controls)
{
    m_controls = controls;
    m_stack = std::make_unique<SettingsPageStack>(area, m_context, [this](TfBaseSettings *page) {
        connect(page, &TfBaseSettings::BusyChanged, this, &TPelSettingsDialog::setBusy);
    });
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
    // Closing while a page waits for the network would free the page under it.
    if (Busy())
        return;
    QDialog::reject();
}

void TPelSettingsDialog::closeEvent(QCloseEvent *event)
{
    if (Busy()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TPelSettingsDialog::setBusy(bool busy)
{
    m_busy += busy ? 1 : -1;
    for (QAbstractButton *b : std::as_const(m_controls))
        b->setEnabled(!Busy());
}
