/*
 * Fills the whole widget with a vertical gradient running from white at the top to a warm grey.
 */
#include "platform/page_gradient.h"

#include <QLinearGradient>
#include <QPainter>
#include <QWidget>

void paintPageGradient(QWidget &widget)
{
    QPainter painter(&widget);
    QLinearGradient gradient(0, 0, 0, widget.height());
    gradient.setColorAt(0, Qt::white);
    gradient.setColorAt(1, QColor(242, 240, 227));
    painter.fillRect(widget.rect(), gradient);
}
