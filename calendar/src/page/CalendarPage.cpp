// The calendar page.
#include "fennwick/CalendarPage.h"

CalendarPage *CalendarPage::s_instance = nullptr;

CalendarPage::CalendarPage(TitleBar &titleBar, QWidget *parent)
    : QssWidget(parent)
    , m_titleBar(&titleBar)
{
    s_instance = this;
}

CalendarPage::~CalendarPage()
{
    // The pop-ups read the page's geometry through instance().
    if (s_instance == this)
        s_instance = nullptr;
}
