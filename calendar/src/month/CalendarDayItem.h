#pragma once
// A cell of the mini calendar ("CalendarDayItem"): underlines days that
// have activities, and turns a press on a greyed day of the neighbouring
// month into a click, which the grid reads as "previous" or "next month".

#include "month/DayItem.h"

class CalendarDayItem : public DayItem {
    Q_OBJECT
public:
    explicit CalendarDayItem(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
};
