#pragma once
// The calendar page, the library's entry: a host window builds one with its
// own title bar once the core's calendar facade can be used. It holds the
// calendar tool bar, a left column with the mini calendar, the calendar-group
// tree and a page navigation, and the month page beside it; it keeps both
// calendars on the same month and day, and shows the reminder manager when
// the core says a reminder is due (bus type 14, code 24).

#include "fennwick/FennwickGlobal.h"

#include "basewidgets/QssWidget.h"

class CalendarToolBar;
class CalendarWidget;
class GroupNavigation;
class Month;
class PageNavigation;
class QSplitter;
class TitleBar;

class FENNWICK_EXPORT CalendarPage : public QssWidget {
    Q_OBJECT
public:
    // The host keeps `titleBar` alive as long as the page.
    CalendarPage(TitleBar &titleBar, QWidget *parent = nullptr);
    ~CalendarPage() override;

    // The page built last; null until a page is built and after it is gone.
    // The day list and the activity card keep themselves inside it.
    static CalendarPage *instance() { return s_instance; }

    // The page's bus callback (type 14): code 24 shows the reminder manager,
    // on the GUI thread; other codes reach the tree and the month grid
    // through their own registrations.
    static void notify(int code, void *data, void *context);

    // The widget at the foot of the left column, for the host to use.
    PageNavigation *pageNavigation() const { return m_pageNavigation; }

    static CalendarPage *s_instance;

protected:
    void init();
    void setupUI();
    void setupConnection();

private:
    TitleBar *m_titleBar;
    CalendarToolBar *m_toolBar = nullptr;
    CalendarWidget *m_calendarWidget = nullptr;
    PageNavigation *m_pageNavigation = nullptr;
    Month *m_month = nullptr;
    GroupNavigation *m_groupNavigation = nullptr;
    QssWidget *m_leftWidget = nullptr;
    QSplitter *m_splitter = nullptr;
};
