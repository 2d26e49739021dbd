// The main window's pages: switching them and building the calendar page late.
#include "shell/PageHost.h"

#include "fennwick/CalendarPage.h"

#include "basewidgets/TitleBar.h"

#include "base/Notify.h"
#include "base/NotifyCodes.h"

#include <QAbstractButton>
#include <QTimer>

namespace {

// The title bar of each page of the window.
const int kMailPageBar = TitleBar::MailPageParts;
const int kContactsPageBar = TitleBar::AddressBookParts;
const int kCalendarPageBar = TitleBar::Logo | TitleBar::StartTab | TitleBar::ViewTab | TitleBar::MaximizeButton
                             | TitleBar::CloseButton | TitleBar::MinimizeButton;

const int kMailPageIndex = 0;
const int kContactsPageIndex = 1;
const int kCalendarPageIndex = 2;

} // namespace

PageHost::PageHost(TitleBar &titleBar, QWidget *parent) : QStackedWidget(parent), m_titleBar(titleBar)
{
    setObjectName(QStringLiteral("m_clientWidget"));
    m_titleBar.setTitleBarFlag(kMailPageBar);
    AddNotify(kNotifyCalendar, &PageHost::calendarNotice, this);
}

PageHost::~PageHost()
{
    DeleteNotify(&PageHost::calendarNotice, this);
}

void PageHost::connectPageNavigation(PageNavigation *navigation)
{
    connect(navigation, &PageNavigation::sigMailClicked, this, [this] { showPage(PageNavigation::Page::Mail); });
    connect(navigation, &PageNavigation::sigAddressBookClicked, this,
            [this] { showPage(PageNavigation::Page::Contacts); });
    connect(navigation, &PageNavigation::sigCalendarClicked, this,
            [this] { showPage(PageNavigation::Page::Calendar); });
}

void PageHost::showPage(PageNavigation::Page page)
{
    switch (page) {
    case PageNavigation::Page::Mail:
        setCurrentIndex(kMailPageIndex);
        m_titleBar.setTitleBarFlag(kMailPageBar);
        break;
    case PageNavigation::Page::Contacts:
        setCurrentIndex(kContactsPageIndex);
        m_titleBar.setTitleBarFlag(kContactsPageBar);
        break;
    case PageNavigation::Page::Calendar: {
        calendarPage();
        setCurrentIndex(kCalendarPageIndex);
        m_titleBar.setTitleBarFlag(kCalendarPageBar);
        // The calendar has only the start and view tabs: a tab of the mail
        // page's that it lacks gives way to its start tab.
        auto *start = m_titleBar.findChild<QAbstractButton *>(QStringLiteral("startTab"));
        auto *view = m_titleBar.findChild<QAbstractButton *>(QStringLiteral("viewTab"));
        if (start && view && !view->isChecked())
            start->click();
        break;
    }
    }
    emit pageShown(page);
    // Every page holds a bar: a switch through one must show in the others
    // too, or the page reached next shows the button of the page left.
    for (PageNavigation *bar : findChildren<PageNavigation *>())
        bar->showCurrentPage(page);
}

void PageHost::windowPainted()
{
    if (m_calendarPageQueued || m_calendarPage)
        return;
    // Two hops: past this paint, and past what the paint's children queue.
    m_calendarPageQueued = true;
    QTimer::singleShot(0, this, [this] { QTimer::singleShot(0, this, [this] { calendarPage(); }); });
}

CalendarPage *PageHost::calendarPage()
{
    if (m_calendarPage)
        return m_calendarPage;
    // Built whatever page shows: the page registers for the calendar core's
    // notifications, so a due reminder raises the reminder manager while the
    // mail or the address book is shown too.
    m_calendarPage = new CalendarPage(m_titleBar);
    insertWidget(kCalendarPageIndex, m_calendarPage);
    connectPageNavigation(m_calendarPage->pageNavigation());
    // Its bar shows the page the others show (a switch to the calendar
    // itself marks every bar once the page is there).
    m_calendarPage->pageNavigation()->showCurrentPage(currentIndex() == kContactsPageIndex
                                                          ? PageNavigation::Page::Contacts
                                                          : PageNavigation::Page::Mail);
    m_calendarPageBuilt = true;
    return m_calendarPage;
}

void PageHost::calendarNotice(int code, void *, void *context)
{
    auto *host = static_cast<PageHost *>(context);
    if (code != kCalendarReminderDue || host->m_calendarPageBuilt)
        return;
    QMetaObject::invokeMethod(
        host,
        [host] {
            host->calendarPage();
            CalendarPage::notify(kCalendarReminderDue, nullptr, nullptr);
        },
        Qt::QueuedConnection);
}
