// The calendar page: its children, their layout and the links that keep
// the two calendars together.
#include "fennwick/CalendarPage.h"

#include "fennwick/CalendarWidget.h"
#include "month/Month.h"
#include "month/ActionMonthView.h"
#include "page/CalendarToolBar.h"
#include "remind/RemindManageDialog.h"
#include "tree/GroupNavigation.h"
#include "util/CalendarStyle.h"
#include "util/PageGeometry.h"
#include "util/TightLayout.h"

#include "base/Notify.h"
#include "basewidgets/PageNavigation.h"
#include "kelvane/NotifyCodes.h"

#include <QApplication>
#include <QSplitter>
#include <QThread>

namespace {
constexpr int kLeftWidth = 200;
} // namespace

CalendarPage *CalendarPage::s_instance = nullptr;

CalendarPage::CalendarPage(TitleBar &titleBar, QWidget *parent)
    : QssWidget(parent)
    , m_titleBar(&titleBar)
{
    init();
    setupUI();
    setupConnection();
    m_calendarWidget->setDate(QDate::currentDate());
}

CalendarPage::~CalendarPage()
{
    // No due reminder reaches a page that is gone, and the pop-ups stop
    // reading its geometry.
    DeleteNotify(&CalendarPage::notify, this);
    if (s_instance == this) {
        s_instance = nullptr;
        registerCalendarPage(nullptr);
    }
}

void CalendarPage::init()
{
    m_toolBar = new CalendarToolBar(m_titleBar, nullptr);
    m_calendarWidget = new CalendarWidget(nullptr);
    m_calendarWidget->setObjectName(QStringLiteral("m_calendarWidget"));
    m_pageNavigation = new PageNavigation(nullptr);
    s_instance = this;
    registerCalendarPage(this);
    m_month = new Month(nullptr);
    m_groupNavigation = new GroupNavigation(nullptr);
    m_leftWidget = new QssWidget(nullptr);
    m_splitter = new QSplitter(nullptr);
}

void CalendarPage::setupUI()
{
    setStyleSheet(calendarStyleSheet("CalendarPage"));
    QVBoxLayout *layout = tightColumn(this);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_splitter);

    m_splitter->setObjectName(QStringLiteral("m_splitter"));
    m_leftWidget->setObjectName(QStringLiteral("leftWidget"));
    QVBoxLayout *left = tightColumn(m_leftWidget);
    left->setContentsMargins(0, 8, 0, 8);
    QVBoxLayout *mini = tightColumn();
    mini->setContentsMargins(6, 0, 5, 0);
    mini->addWidget(m_calendarWidget);
    left->addLayout(mini);
    left->addSpacing(20);
    left->addWidget(m_groupNavigation);
    left->addWidget(m_pageNavigation);

    m_splitter->addWidget(m_leftWidget);
    m_splitter->addWidget(m_month);
    // A page not yet laid out may be narrower than its left column; the
    // month page then starts at its own width instead of none, which the
    // splitter would keep.
    m_splitter->setSizes({kLeftWidth, qMax(width() - kLeftWidth, m_month->sizeHint().width())});
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setChildrenCollapsible(false);
}

void CalendarPage::setupConnection()
{
    connect(m_calendarWidget, &CalendarWidget::sigDateChanged, m_month,
            [this] { m_month->setDate(m_calendarWidget->date()); });
    connect(m_month, &Month::sigDateChanged, m_calendarWidget,
            [this] { m_calendarWidget->setDate(m_month->date()); });
    // Both grids lay out 42 cells from the same first day, so once they show
    // one month equal cells are equal dates.
    connect(m_calendarWidget->view(), &MonthView::sigDayClicked, m_month,
            [this] { m_month->view()->selectIndex(m_calendarWidget->view()->selectedIndex()); });
    connect(m_month->view(), &MonthView::sigDayClicked, m_calendarWidget,
            [this] { m_calendarWidget->view()->selectIndex(m_month->view()->selectedIndex()); });
    AddNotify(kNotifyCalendar, &CalendarPage::notify, this);
}

void CalendarPage::notify(int code, void *, void *)
{
    if (code != kCalendarReminderDue)
        return;
    auto show = [] { RemindManageDialog::instance()->show(); };
    // The core's reminder timer runs on the application thread; a post from
    // elsewhere is handed over to it.
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread())
        QMetaObject::invokeMethod(app, show, Qt::QueuedConnection);
    else
        show();
}
