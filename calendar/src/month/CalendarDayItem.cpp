// The mini calendar's cell: today's frame, the activity bar, greyed presses.
#include "month/CalendarDayItem.h"

#include "kelvane/ICalendar.h"

#include <QEvent>
#include <QPainter>

CalendarDayItem::CalendarDayItem(QWidget *parent)
    : DayItem(parent)
{
    setObjectName(QStringLiteral("CalendarDayItem"));
}

void CalendarDayItem::paintEvent(QPaintEvent *event)
{
    if (m_date == QDate::currentDate()) {
        QPainter painter(this);
        paintToday(&painter);
        painter.drawText(rect(), Qt::AlignCenter, QString::number(m_date.day()));
    } else {
        DayItem::paintEvent(event);
    }
    // Greyed days of the neighbouring months get the bar too.
    if (m_date.isValid() && ICalendar::instance()->hasAction(m_date)) {
        QPainter painter(this);
        painter.fillRect(5, 20, width() - 10, 2, QColor(47, 147, 209));
    }
}

bool CalendarDayItem::event(QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && !isEnabled()) {
        emit clicked(false);
        event->accept();
        return true;
    }
    return DayItem::event(event);
}
