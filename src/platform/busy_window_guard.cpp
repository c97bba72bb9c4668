/*
 * Disables a window's listed controls while the program is busy and gives each back its own
 * earlier setting afterwards. While busy it also swallows the window's close requests and Escape
 * presses. The guard is a child of the window, so it lives as long as the window does.
 */
#include "platform/busy_window_guard.h"

#include "platform/busy_state.h"

#include <QCloseEvent>
#include <QKeyEvent>

namespace {

// The control's own setting: a control disabled only through its parent
// must come back enabled when the parent does.
bool ownEnabled(const QWidget *w)
{
    return !w->testAttribute(Qt::WA_ForceDisabled);
}

} // namespace

BusyWindowGuard::BusyWindowGuard(QWidget *window, QList<QWidget *> controls)
    : QObject(window)
    , m_window(window)
{
    window->installEventFilter(this);
    addControls(controls);
    connect(&BusyState::instance(), &BusyState::busyChanged, this, &BusyWindowGuard::busyChanged);
}

void BusyWindowGuard::addControls(const QList<QWidget *> &controls)
{
    const bool busy = BusyState::instance().isBusy();
    for (QWidget *w : controls) {
        // A control added while busy is recorded with its current setting, and that setting is
        // what the end of the busy state restores.
        m_controls.append({w, ownEnabled(w)});
        if (busy)
            w->setEnabled(false);
    }
}

void BusyWindowGuard::busyChanged(bool busy)
{
    for (Control &c : m_controls) {
        // An entry whose widget is null is skipped.
        if (!c.widget)
            continue;
        if (busy) {
            c.wasEnabled = ownEnabled(c.widget);
            c.widget->setEnabled(false);
        } else {
            c.widget->setEnabled(c.wasEnabled);
        }
    }
}

bool BusyWindowGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && BusyState::instance().isBusy()) {
        if (event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        // Escape is accepted and consumed, so a dialog does not close through it while the work
        // waits.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
