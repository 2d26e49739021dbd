// A day cell: its date, its number and the current day's frame.
#include "month/DayItem.h"

#include <QPainter>

DayItem::DayItem(QWidget *parent)
    : QPushButton(parent)
{
}

void DayItem::setDate(const QDate &date)
{
    m_date = date;
    setText(QString::number(date.day()));
}

void DayItem::paintToday(QPainter *painter)
{
    const int w = width();
    const int h = height();
    painter->setPen(QColor(QStringLiteral("#2f93d1")));
    // The fill comes first, as it would cover the frame; the lines then run along the outermost
    // pixels, x 0 and 39 and y 0 and 29 in a 40 by 30 cell.
    painter->fillRect(0, 0, w, h, QColor(QStringLiteral("#c0daee")));
    painter->drawLine(0, 0, 0, h - 1);
    painter->drawLine(0, 0, w - 1, 0);
    painter->drawLine(w - 1, h - 1, 0, h - 1);
    painter->drawLine(w - 1, h - 1, w - 1, 0);
}
