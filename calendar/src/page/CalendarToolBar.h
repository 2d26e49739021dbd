#pragma once
// The calendar page's tool bar: two stacked pages that follow the host
// title bar's start and view tabs. Its buttons mirror and fire the shared
// actions 21 (new activity), 22 (new calendar) and 23 (new calendar group,
// never shown); "Tip Window" shows the reminder manager. The month-view
// buttons only show that the month view is on: it is the only view.

#include <QStackedWidget>

class QPushButton;
class TitleBar;

class CalendarToolBar : public QStackedWidget {
    Q_OBJECT
public:
    explicit CalendarToolBar(TitleBar *titleBar, QWidget *parent = nullptr);
    ~CalendarToolBar() override;

private:
    QPushButton *m_newActionButton = nullptr;
    QPushButton *m_newCalendarButton = nullptr;
    QPushButton *m_newCalendarGroupButton = nullptr;
    QPushButton *m_startMonthViewButton = nullptr;
    QPushButton *m_viewMonthViewButton = nullptr;
    QPushButton *m_tipWindowButton = nullptr;
};
