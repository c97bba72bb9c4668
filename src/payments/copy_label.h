#pragma once

#include <QLabel>

// A data label whose text the user copies with a click, or from the
// keyboard with Space, Enter or the copy shortcut once it has the focus.
class CopyLabel : public QLabel
{
    Q_OBJECT

public:
    explicit CopyLabel(QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Labels draw no focus of their own; keyboard users need to see it.
    void paintEvent(QPaintEvent *event) override;
};
