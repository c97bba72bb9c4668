#pragma once

#include <QShowEvent>

// A window's FormShow runs once, on its first show by the program; shows
// from the window system (after being minimised) do not count.
//
//     void showEvent(QShowEvent *e) override { Base::showEvent(e); if (m_firstShow(e)) FormShow(); }
class FirstShow
{
public:
    bool operator()(const QShowEvent *event)
    {
        if (m_done || event->spontaneous())
            return false;
        m_done = true;
        return true;
    }

private:
    bool m_done = false;
};
