#pragma once
// Where the pop-ups of the month page keep themselves: the calendar page's
// rectangle in screen coordinates, or, when no page exists (the exported
// widgets may live in another host), the available geometry of the screen
// that holds `anchor`.

#include <QPoint>
#include <QRect>

QRect calendarPageRect(const QPoint &anchor);
