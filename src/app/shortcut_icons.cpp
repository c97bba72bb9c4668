/*
 * Paints the main window's shortcut glyphs with QPainter instead of loading image files. render()
 * paints one glyph into a transparent square pixmap and scales the fixed 32 by 32 drawing grid to
 * the requested size. ShortcutIcon() gathers five such sizes into one QIcon, so QIcon can pick the
 * closest size wherever the icon is shown.
 */
#include "app/shortcut_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace {

const QColor kInk(38, 64, 112);
const QColor kAccent(46, 125, 50);
const QColor kPaper(255, 255, 255);

// Everything is drawn on a 32 by 32 grid.
void drawGlyph(QPainter &p, ShortcutGlyph glyph)
{
    // Every glyph starts from this outline pen with no fill. Each case then changes pen and brush
    // as it goes, and later shapes are painted over earlier ones.
    QPen pen(kInk, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (glyph) {
    case ShortcutGlyph::Welcome: { // a house
        QPainterPath roof;
        roof.moveTo(4, 16);
        roof.lineTo(16, 5);
        roof.lineTo(28, 16);
        p.setBrush(kPaper);
        // The body is drawn before the roof, so the roof's white fill and outline cover the body's
        // top edge.
        p.drawRect(QRectF(8, 14, 16, 13));
        p.drawPath(roof);
        p.setBrush(kAccent);
        p.setPen(QPen(kAccent.darker(130), 1.2));
        // The door is filled with the accent colour and gets a thinner, darker outline.
        p.drawRect(QRectF(14, 19, 5, 8));
        break;
    }
    case ShortcutGlyph::BuildReport: { // a page with lines and a tick
        p.setBrush(kPaper);
        QPainterPath page;
        page.moveTo(7, 3);
        page.lineTo(20, 3);
        page.lineTo(26, 9);
        page.lineTo(26, 29);
        page.lineTo(7, 29);
        page.closeSubpath();
        p.drawPath(page);
        // The text lines use a thinner pen. The tick is drawn last, so it sits over the page and
        // its lines.
        p.setPen(QPen(kInk, 1.6, Qt::SolidLine, Qt::RoundCap));
        for (int y : {12, 16, 20})
            p.drawLine(QPointF(11, y), QPointF(22, y));
        p.setPen(QPen(kAccent, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(11, 24), QPointF(14, 27), QPointF(21, 22)}));
        break;
    }
    case ShortcutGlyph::ImportInvoices: { // an arrow into a tray
        p.setBrush(kPaper);
        QPainterPath tray;
        tray.moveTo(4, 18);
        tray.lineTo(4, 28);
        tray.lineTo(28, 28);
        tray.lineTo(28, 18);
        // The path stays open, so the tray's top edge is never stroked, but QPainter still fills
        // it as though it were closed.
        p.drawPath(tray);
        p.setPen(QPen(kAccent, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The shaft ends at (16,21), where the head's point is, inside the tray.
        p.drawLine(QPointF(16, 3), QPointF(16, 21));
        p.drawPolyline(QPolygonF({QPointF(10, 15), QPointF(16, 21), QPointF(22, 15)}));
        break;
    }
    case ShortcutGlyph::PastTransactions: { // a clock face
        p.setBrush(kPaper);
        p.drawEllipse(QPointF(16, 16), 12, 12);
        p.setPen(QPen(kInk, 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(16, 16), QPointF(16, 9));
        p.setPen(QPen(kAccent, 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(16, 16), QPointF(21, 19));
        break;
    }
    case ShortcutGlyph::Updates: { // two arrows in a circle
        p.setPen(QPen(kAccent, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QRectF r(6, 6, 20, 20);
        // Qt measures arc angles in sixteenths of a degree, counterclockwise from three o'clock.
        // The two arcs cover 30 to 180 and 210 to 360 degrees and leave two 30-degree gaps. The
        // triangles drawn next are the arrowheads beside those gaps.
        p.drawArc(r, 30 * 16, 150 * 16);
        p.drawArc(r, 210 * 16, 150 * 16);
        p.setBrush(kAccent);
        p.drawPolygon(QPolygonF({QPointF(25, 5), QPointF(26, 13), QPointF(18.5, 11)}));
        p.drawPolygon(QPolygonF({QPointF(7, 27), QPointF(6, 19), QPointF(13.5, 21)}));
        break;
    }
    case ShortcutGlyph::Settings: { // a cog wheel
        QPainterPath cog;
        const int teeth = 8;
        // There are 16 steps of pi/8 (22.5 degrees), and the radius alternates between 13 for
        // tooth tops and 10 for gaps. Each step's lineTo(from) draws the radial flank from the
        // previous radius, then lineTo(to) draws the chord. For example, step 0 runs from (29,16)
        // to about (28.0,21.0), and step 1 drops to about (25.2,19.8).
        for (int i = 0; i < teeth * 2; ++i) {
            const double a0 = (i * M_PI) / teeth;
            const double a1 = ((i + 1) * M_PI) / teeth;
            const double radius = (i % 2 == 0) ? 13.0 : 10.0;
            const QPointF from(16 + radius * std::cos(a0), 16 + radius * std::sin(a0));
            const QPointF to(16 + radius * std::cos(a1), 16 + radius * std::sin(a1));
            if (i == 0)
                cog.moveTo(from);
            else
                cog.lineTo(from);
            cog.lineTo(to);
        }
        // Closing adds the last flank, from radius 10 at angle 0 back to the starting tip at
        // (29,16).
        cog.closeSubpath();
        p.setPen(QPen(kInk, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(QColor(120, 144, 180));
        p.drawPath(cog);
        p.setBrush(kPaper);
        // The white hub is painted over the cog's fill.
        p.drawEllipse(QPointF(16, 16), 4.5, 4.5);
        break;
    }
    case ShortcutGlyph::Exit: { // an open door and an arrow leaving
        p.setBrush(kPaper);
        p.drawRect(QRectF(5, 4, 13, 24));
        p.setBrush(QColor(180, 120, 70));
        p.setPen(QPen(QColor(120, 70, 30), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The door leaf shares the frame's left edge and widens downward to (13,30), below the
        // frame's bottom at 28, so it reads as swung open.
        p.drawPolygon(QPolygonF({QPointF(5, 4), QPointF(13, 7), QPointF(13, 30), QPointF(5, 28)}));
        p.setPen(QPen(QColor(176, 32, 32), 2.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(17, 16), QPointF(29, 16));
        p.drawPolyline(QPolygonF({QPointF(24, 11), QPointF(29, 16), QPointF(24, 21)}));
        break;
    }
    }
}

QPixmap render(ShortcutGlyph glyph, int size)
{
    QPixmap pixmap(size, size);
    // A new QPixmap's contents are undefined, so it is cleared to transparent before painting.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen widths scale too: at size 16 the factor is 0.5, so a 2.2 pen is 1.1 pixels wide.
    p.scale(size / 32.0, size / 32.0);
    drawGlyph(p, glyph);
    return pixmap;
}

} // namespace

QIcon ShortcutIcon(ShortcutGlyph glyph)
{
    QIcon icon;
    // Each size is rendered from the same vector drawing, so small icons are redrawn rather than
    // shrunk from a larger bitmap.
    for (int size : {16, 24, 32, 48, 64})
        icon.addPixmap(render(glyph, size));
    return icon;
}
