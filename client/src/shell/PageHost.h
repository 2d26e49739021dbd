#pragma once
// The main window's three pages in one stack: mail, address book and
// calendar, in the order of the page bars' buttons, with the window's title
// bar and every page bar following the page shown. The calendar page is
// built when first asked for, by the window just after its first paint so
// that the start does not wait for it, or at once for a reminder due before
// then. GUI thread, except the bus callback.

#include "basewidgets/PageNavigation.h"

#include <QStackedWidget>

#include <atomic>

class CalendarPage;
class TitleBar;

class PageHost : public QStackedWidget {
    Q_OBJECT
public:
    // The pages' parts of `titleBar` follow the page shown; the mail page
    // and the address book are added by the window, in that order.
    explicit PageHost(TitleBar &titleBar, QWidget *parent = nullptr);
    ~PageHost() override;

    // Switches pages when a button of `navigation` is clicked.
    void connectPageNavigation(PageNavigation *navigation);
    // Shows one of the three pages with its title bar, in every page bar.
    void showPage(PageNavigation::Page page);
    CalendarPage *calendarPage();
    // The window painted for the first time: the calendar page is built
    // once the event loop is past that paint.
    void windowPainted();

signals:
    void pageShown(PageNavigation::Page page);

private:
    // A reminder due before the calendar page is built builds it and shows
    // the reminder manager, as the page does once it is there.
    static void calendarNotice(int code, void *data, void *context);

    TitleBar &m_titleBar;
    CalendarPage *m_calendarPage = nullptr;
    bool m_calendarPageQueued = false;
    // Read by the bus callback, which may run on another thread.
    std::atomic<bool> m_calendarPageBuilt{false};
};
