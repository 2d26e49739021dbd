#pragma once
// The demo host's window: a frameless window with a title bar (start and
// view tabs) over a calendar page, as a host program would build it.

#include "basewidgets/StretchWidget.h"

class CalendarPage;
class TitleBar;

class DemoWindow : public StretchWidget {
    Q_OBJECT
public:
    explicit DemoWindow(QWidget *parent = nullptr);
    ~DemoWindow() override;

    CalendarPage *page() const { return m_page; }
    TitleBar *titleBar() const { return m_titleBar; }

private:
    TitleBar *m_titleBar;
    CalendarPage *m_page;
};
