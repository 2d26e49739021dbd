#pragma once
// The small calendar: a year-month bar over one-character weekday titles
// and a 42-cell month grid whose days with activities are underlined. A
// press on a greyed day of the neighbouring month turns to that month.
//
// The stored date is the one last set; date() is the grid's selected cell,
// which keeps its grid position across months and so may differ in the day.

#include "fennwick/FennwickGlobal.h"

#include "basewidgets/QssWidget.h"

#include <QDate>

class CalendarMonthView;
class MonthView;
class YearMonthNavigation;

class FENNWICK_EXPORT CalendarWidget : public QssWidget {
    Q_OBJECT
public:
    explicit CalendarWidget(QWidget *parent = nullptr);
    ~CalendarWidget() override;

    // Shows the month of `date`; nothing when it is the stored date.
    void setDate(const QDate &date);
    QDate date() const;
    // The grid; its sigDayClicked reports a day of the shown month.
    MonthView *view() const;

signals:
    void sigDateChanged();

protected:
    void init();
    void setupUI();
    void setupConnection();

private:
    YearMonthNavigation *m_navigation = nullptr;
    CalendarMonthView *m_view = nullptr;
    QDate m_date;
};
