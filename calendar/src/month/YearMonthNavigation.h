#pragma once
// The bar that shows and changes the year and month of a calendar: arrows
// for the previous and next month, and pop-up lists of years and months.
// Look 1 is the month page's large bar, any other value the mini calendar's.
//
// The stored date is the last one that changed the year or month; a later
// date of the same month is not stored and emits nothing.

#include "basewidgets/QssWidget.h"

#include <QDate>

class QPushButton;

class YearMonthNavigation : public QssWidget {
    Q_OBJECT
public:
    explicit YearMonthNavigation(int look, QWidget *parent = nullptr);

    void setDate(const QDate &date);
    QDate date() const { return m_date; }

signals:
    void sigDateChanged();

private:
    void chooseYear();
    void chooseMonth();

    QPushButton *m_previousMonthButton;
    QPushButton *m_nextMonthButton;
    QPushButton *m_yearButton;
    QPushButton *m_monthButton;
    QDate m_date;
};
