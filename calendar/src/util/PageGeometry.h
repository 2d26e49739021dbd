#pragma once
// Where the pop-ups of the month page keep themselves: the calendar page's
// rectangle in screen coordinates, or, when no page exists (the exported
// widgets may live in another host), the available geometry of the screen
// that holds `anchor`. The page sits floors above the pop-ups: it registers
// itself here while it lives.

#include <QPoint>
#include <QRect>

class QWidget;

QRect calendarPageRect(const QPoint &anchor);
// The page built last registers itself; null when it goes.
void registerCalendarPage(QWidget *page);
