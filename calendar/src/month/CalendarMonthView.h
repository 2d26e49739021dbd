#pragma once
// The mini calendar's grid: CalendarDayItem cells; a click on a greyed day
// before the shown month asks for the previous month, after it for the next.

#include "month/MonthView.h"

class CalendarMonthView : public MonthView {
    Q_OBJECT
public:
    explicit CalendarMonthView(QWidget *parent = nullptr);

signals:
    void sigPreviousMonthClicked();
    void sigNextMonthClicked();

protected:
    DayItem *createItem() override;
};
