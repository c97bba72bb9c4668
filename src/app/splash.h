#pragma once

#include <QPixmap>
#include <QWidget>

// The start-up picture: borderless, on top, centred on the primary screen.
class TSplash : public QWidget
{
    Q_OBJECT

public:
    explicit TSplash(QWidget *parent = nullptr);

    static QPixmap Picture(); // 544 by 163

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;
};
