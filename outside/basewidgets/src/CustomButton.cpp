/*
 * Draws an ordinary 26-pixel button and then a 4-pixel colour bar over its lower part; setColor
 * ignores invalid colours and repaints only on a change.
 */
#include "basewidgets/CustomButton.h"

#include <QPainter>

CustomButton::CustomButton(QWidget *parent)
    : QPushButton(parent)
{
    setFixedSize(26, 26);
    setFocusPolicy(Qt::NoFocus);
}

void CustomButton::setColor(const QColor &color)
{
    if (!color.isValid() || color == m_color)
        return;
    m_color = color;
    update();
}

void CustomButton::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(QRect(4, height() - 7, width() - 8, 4), m_color);
}
