// The mini calendar's grid.
#include "month/CalendarMonthView.h"
#include "month/CalendarDayItem.h"

CalendarMonthView::CalendarMonthView(QWidget *parent)
    : MonthView(parent)
{
    build();
    // An enabled cell is already selected when this runs (its toggle came
    // first); only a greyed cell, never selected and always outside the
    // month, differs from the selected index.
    for (int i = 0; i < m_items.size(); ++i) {
        connect(m_items.at(i), &DayItem::clicked, this, [this, i] {
            if (m_selectedIndex < i)
                emit sigNextMonthClicked();
            else if (i < m_selectedIndex)
                emit sigPreviousMonthClicked();
        });
    }
}

DayItem *CalendarMonthView::createItem()
{
    return new CalendarDayItem;
}
