/*
 * A plain-text label that emits clicked() when released under the left button or on Space, Return,
 * Enter or the Copy shortcut. It takes strong focus and draws the style's focus frame while
 * focused, so it can be used from the keyboard.
 */
#include "payments/copy_label.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

CopyLabel::CopyLabel(QWidget *parent) : QLabel(parent)
{
    setToolTip(QStringLiteral("Click to Copy"));
    setAccessibleDescription(QStringLiteral("Click to Copy"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setTextFormat(Qt::PlainText);
}

void CopyLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // A release after dragging the pointer outside the label is not a click and goes to QLabel.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
        event->accept();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

void CopyLabel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
        || event->matches(QKeySequence::Copy)) {
        emit clicked();
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

void CopyLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    QStylePainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    // The focus frame is drawn over the window colour of the palette.
    option.backgroundColor = palette().color(QPalette::Window);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}
