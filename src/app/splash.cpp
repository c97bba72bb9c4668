/*
 * Shows a borderless, always-on-top start-up window that paints a picture built once in its
 * constructor. Picture() draws that 544 by 163 image: a gradient background, a drop mark with a
 * tick, the title, the version and a status line. The window takes the picture's exact size and is
 * centred on the primary screen.
 */
#include "app/splash.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScreen>

TSplash::TSplash(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_picture(Picture())
{
    setObjectName(QStringLiteral("Splash"));
    setAccessibleName(QStringLiteral("Pellucan v4"));
    // m_picture is set in the initialiser list before this body runs, so its size is already known
    // here.
    setFixedSize(m_picture.size());
    // Subtracting the two centres puts the window's middle on the screen's middle. Without a
    // primary screen, the window keeps its default position.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void TSplash::paintEvent(QPaintEvent *)
{
    // The whole widget is the prebuilt picture, so each repaint only copies it.
    QPainter(this).drawPixmap(0, 0, m_picture);
}

QPixmap TSplash::Picture()
{
    const int w = 544;
    const int h = 163;
    QPixmap pixmap(w, h);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient sky(0, 0, w, h);
    sky.setColorAt(0, QColor(22, 44, 92));
    sky.setColorAt(1, QColor(54, 104, 170));
    // A new QPixmap's contents are undefined. This fill covers every pixel, running diagonally
    // from dark at the top left to lighter at the bottom right, before anything else is painted.
    p.fillRect(0, 0, w, h, sky);

    // A soft light behind the mark.
    QRadialGradient glow(QPointF(86, 82), 90);
    glow.setColorAt(0, QColor(255, 255, 255, 70));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    // The glow is centred on the drop (x 86 is the middle of its 50 to 122 span) and fades to
    // transparent 90 pixels out.
    p.fillRect(0, 0, w, h, glow);

    // The mark: a clear drop with a tick, for "pellucid" billing.
    QPainterPath drop;
    // The drop starts at its tip (86,26) and curves down the right side to (122,94). The arcTo on
    // the 72-pixel square centred at (86,94) then sweeps -180 degrees, which is clockwise, under
    // the bottom at (86,130) to (50,94). A mirrored curve returns to the tip.
    drop.moveTo(86, 26);
    drop.cubicTo(112, 58, 122, 76, 122, 94);
    drop.arcTo(QRectF(50, 58, 72, 72), 0, -180);
    drop.cubicTo(50, 76, 60, 58, 86, 26);
    // The gradient spans the drop's bounding box, from the tip at the top left to the bottom at
    // the lower right.
    QLinearGradient water(50, 26, 122, 130);
    water.setColorAt(0, QColor(200, 232, 255));
    water.setColorAt(1, QColor(90, 170, 230));
    p.setPen(QPen(QColor(255, 255, 255, 200), 2.5));
    p.setBrush(water);
    p.drawPath(drop);
    p.setPen(QPen(QColor(46, 125, 50), 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The tick is drawn after the drop, so it sits on top of the water fill.
    p.drawPolyline(QPolygonF({QPointF(68, 96), QPointF(82, 110), QPointF(106, 80)}));

    p.setPen(Qt::white);
    // If this family is not installed, Qt's font matching substitutes another one.
    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(54);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRectF(150, 28, 330, 66), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Pellucan"));

    // The version font copies the title font, so it stays bold and only gets smaller.
    QFont version = title;
    version.setPixelSize(30);
    p.setPen(QColor(160, 220, 140));
    p.setFont(version);
    p.drawText(QRectF(430, 38, 100, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("v4"));

    QFont line(QStringLiteral("DejaVu Sans"));
    line.setPixelSize(15);
    p.setFont(line);
    p.setPen(QColor(220, 232, 248));
    p.drawText(QRectF(152, 96, 380, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Agreement billing for SuccessWare21"));
    line.setPixelSize(12);
    p.setFont(line);
    p.setPen(QColor(180, 200, 228));
    p.drawText(QRectF(152, 124, 380, 20), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Starting..."));

    p.setPen(QPen(QColor(255, 255, 255, 90), 1));
    p.setBrush(Qt::NoBrush);
    // The half-pixel offsets put the 1-pixel pen on pixel centres, so the border fills exactly the
    // outermost row and column.
    p.drawRect(QRectF(0.5, 0.5, w - 1, h - 1));
    return pixmap;
}
