#pragma once

#include <QObject>

// The program is busy while work waits inside the event loop (network,
// printing, pauses that keep the window painting). Input still arrives
// during such a wait, so whatever the user can reach must not free,
// replace or change what the work uses: windows watch this state and
// disable what could do so. One state for the whole program.
class BusyState : public QObject
{
    Q_OBJECT

public:
    static BusyState &instance();

    bool isBusy() const { return m_depth > 0; }
    // Asks the waiting work to stop at its next safe point; cleared when
    // the program is no longer busy.
    void requestCancel();
    bool cancelRequested() const { return m_cancel; }

signals:
    void busyChanged(bool busy);
    void cancelRequestedChanged();

private:
    friend class BusyScope;
    BusyState() = default;
    void enter();
    void leave();

    int m_depth = 0;
    bool m_cancel = false;
};

// Marks the program busy for the life of the object; scopes nest.
class BusyScope
{
public:
    BusyScope() { BusyState::instance().enter(); }
    ~BusyScope() { BusyState::instance().leave(); }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;
};
