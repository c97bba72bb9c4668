#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

// Keeps a window whole while the program is busy: its close box and Escape
// do nothing, and the given controls (those that could start the work
// again, change its inputs or leave the window) are disabled until the
// work has ended, then given back the enabled state they had. The work
// itself must leave those controls' enabled state alone while it waits.
class BusyWindowGuard : public QObject
{
    Q_OBJECT

public:
    explicit BusyWindowGuard(QWidget *window, QList<QWidget *> controls = {});

    void addControls(const QList<QWidget *> &controls);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void busyChanged(bool busy);

    QPointer<QWidget> m_window;
    struct Control
    {
        QPointer<QWidget> widget;
        bool wasEnabled = true;
    };
    QList<Control> m_controls;
};
