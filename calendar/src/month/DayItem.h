#pragma once
// One day cell of a month grid: a checkable button that knows its date and
// can paint the frame that marks the current day. Base of the mini
// calendar's and the month page's cells.

#include <QDate>
#include <QPushButton>

class QPainter;

class DayItem : public QPushButton {
    Q_OBJECT
public:
    explicit DayItem(QWidget *parent = nullptr);

    // Stores the date and shows the day of the month (1 to 31).
    virtual void setDate(const QDate &date);
    QDate date() const { return m_date; }

    // Fills the cell light blue inside a blue frame; the pen stays blue, so
    // what the caller draws next with `painter` is blue too.
    void paintToday(QPainter *painter);

protected:
    QDate m_date;
};
