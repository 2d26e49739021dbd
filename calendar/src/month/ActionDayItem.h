#pragma once
// A day cell of the month page: the day number with its holiday or lunar
// day, as many of the day's activities as its height allows (26 px a row,
// an empty entry of the day's list keeps an empty row), and an overflow
// button that opens the day's full list. A double click or the context menu
// makes a new activity on the day while shared action 21 is enabled.

#include "month/DayItem.h"

#include <QMenu>

class QAction;
class QLabel;
class QVBoxLayout;

class ActionDayItem : public DayItem {
    Q_OBJECT
public:
    // Height of one activity row: a 24 px button and the layout's 2 px.
    static constexpr int kRowHeight = 26;

    explicit ActionDayItem(QWidget *parent = nullptr);

    // Lays the cell out for `date`, reading the day from the core.
    void setDate(const QDate &date) override;
    // Opens the editor on a new activity of the cell's day.
    void newAction();

protected:
    bool event(QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void showDayList();
    void showDayLine();
    int rowBudget() const;

    QVBoxLayout *m_layout = nullptr;
    QLabel *m_dayLabel = nullptr;
    QLabel *m_lunarCalendarLabel = nullptr;
    QPushButton *m_moreButton = nullptr;
    QMenu m_menu;
    QString m_dayLine; // the day number with its holiday or lunar day
    QAction *m_newAction = nullptr;
    // The row budget of the last layout: a resize that keeps it and the date
    // only moves the overflow button.
    int m_laidRows = -1;
    QDate m_laidDate;
};
