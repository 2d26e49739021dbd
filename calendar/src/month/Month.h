#pragma once
// The month page: a top bar with "today" and the year-month navigation, the
// weekday titles and the grid of activity cells. The wheel turns months.

#include "basewidgets/QssWidget.h"

#include <QDate>

class ActionMonthView;
class YearMonthNavigation;

class Month : public QssWidget {
    Q_OBJECT
public:
    explicit Month(QWidget *parent = nullptr);

    // Shows the month of `date`; nothing when the selected date already is
    // `date`. The selection keeps its grid position (see MonthView).
    void setDate(const QDate &date);
    QDate date() const;
    ActionMonthView *view() const { return m_view; }

signals:
    void sigDateChanged();

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    YearMonthNavigation *m_navigation;
    ActionMonthView *m_view;
};
