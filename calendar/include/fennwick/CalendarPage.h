#pragma once
// The calendar page, the library's entry: a host window builds one with its
// own title bar once the core's calendar facade can be used.

#include "fennwick/FennwickGlobal.h"

#include "basewidgets/QssWidget.h"

class TitleBar;

class FENNWICK_EXPORT CalendarPage : public QssWidget {
    Q_OBJECT
public:
    CalendarPage(TitleBar &titleBar, QWidget *parent = nullptr);
    ~CalendarPage() override;

    // The page built last; null until a page is built and after it is gone.
    // The day list and the activity card keep themselves inside it.
    static CalendarPage *instance() { return s_instance; }

    static CalendarPage *s_instance;

private:
    TitleBar *m_titleBar;
};
