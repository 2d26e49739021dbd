/*
 * Draws the widget through the style, so that style sheet backgrounds and borders show on QWidget
 * subclasses too.
 */
#include "basewidgets/QssWidget.h"

#include <QPainter>
#include <QStyleOption>

QssWidget::QssWidget(QWidget *parent)
    : QWidget(parent)
{
}

void QssWidget::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
