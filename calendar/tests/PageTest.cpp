// The calendar page: its two calendars kept together, the reminder manager
// on code 24, the tool bar's pages and buttons, and a destroyed page that
// nothing reads any more.
#include "FakeCalendar.h"

#include "fennwick/CalendarPage.h"
#include "dialog/NewCalendarDialog.h"
#include "fennwick/CalendarWidget.h"
#include "month/ActionMonthView.h"
#include "month/DayItem.h"
#include "month/Month.h"
#include "page/CalendarToolBar.h"
#include "util/PageGeometry.h"
#include "popup/ActivitiesList.h"
#include "remind/RemindManageDialog.h"
#include "tree/GroupNavigation.h"

#include "kelvane/NotifyCodes.h"

#include "base/Notify.h"
#include "basewidgets/Action.h"
#include "basewidgets/TitleBar.h"

#include "testsupport/EventLoop.h"

#include <QAction>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using testsupport::spin;

namespace {

// Builds a whole calendar page in a host window, with a title bar beside it and a FakeCalendar
// holding one local calendar. The tests act on one part, such as a grid cell, a shared action or a
// notification, and check that the other parts follow. The fake is filled before the page is
// built, and the host is destroyed before the fake, so the widgets have a core for their whole
// life. The reminder manager is not part of the page: it is shared, and is closed after each test.
class FennwickPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        calendar.addCalendar(10, QString(), LocalCalendarContainer, QStringLiteral("Local"));
        calendar.addCalendar(11, QStringLiteral("#50B74C"), LocalCalendar, QStringLiteral("Mine"));
        // Id 0 stands for the root, so the tree is 0, then container 10, then calendar 11.
        calendar.children[0] = {10};
        calendar.children[10] = {11};
        host = std::make_unique<QWidget>();
        bar = new TitleBar(host.get(), TitleBar::StartTab | TitleBar::ViewTab | TitleBar::CloseButton);
        page = new CalendarPage(*bar, host.get());
        // The page starts 40 pixels down and is 700 high, which fills the host's 740 exactly.
        page->setGeometry(0, 40, 1000, 700);
        host->resize(1000, 740);
        host->show();
        // Handles the pending show and layout events, as the tests read widths and click on cells
        // by position.
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The manager outlives a test, so one left open would make a later isVisible() check
        // meaningless.
        RemindManageDialog::instance()->close();
        host.reset();
        // Gives work left over from the destruction time to run while the fake still exists.
        spin(10);
    }

    CalendarWidget *mini() const { return page->findChild<CalendarWidget *>(QStringLiteral("m_calendarWidget")); }
    Month *month() const { return page->findChild<Month *>(); }
    QPushButton *toolButton(const char *name) const
    {
        return page->findChild<CalendarToolBar *>()->findChild<QPushButton *>(QString::fromLatin1(name));
    }
    static DayItem *cellOf(MonthView *grid, const QDate &day)
    {
        // Searches by date, since the cell of a day moves with the weekday the month starts on; a
        // date outside the grid gives nullptr, which a caller must check where it can happen.
        for (int i = 0; i < MonthView::kCells; ++i)
            if (grid->item(i)->date() == day)
                return grid->item(i);
        return nullptr;
    }

    FakeCalendar calendar;
    std::unique_ptr<QWidget> host;
    TitleBar *bar = nullptr;
    CalendarPage *page = nullptr;
};

} // namespace

TEST_F(FennwickPage, BothCalendarsStartOnTheFirstDayOfThisMonth)
{
    const QDate today = QDate::currentDate();
    const QDate first(today.year(), today.month(), 1);
    EXPECT_EQ(page, CalendarPage::instance());
    EXPECT_EQ(first, mini()->date());
    EXPECT_EQ(first, month()->date());
    EXPECT_EQ(mini()->view()->selectedIndex(), month()->view()->selectedIndex());
    EXPECT_NE(nullptr, page->pageNavigation());
    EXPECT_GT(month()->width(), 600); // the splitter gives the month page the rest
    // Built once more, the page's calendars say nothing of a change.
    QSignalSpy miniChanged(mini(), &CalendarWidget::sigDateChanged);
    QSignalSpy monthChanged(month(), &Month::sigDateChanged);
    // Today lies in the month that both calendars already show, so neither may report a change,
    // even if the day differs from the first.
    mini()->setDate(today);
    EXPECT_EQ(0, miniChanged.count());
    EXPECT_EQ(0, monthChanged.count());
}

TEST_F(FennwickPage, ADayClickedInOneCalendarIsSelectedInTheOther)
{
    const QDate today = QDate::currentDate();
    // Every month has a third and a fifth, and neither is the day selected at the start, so each
    // click is a real change.
    const QDate third(today.year(), today.month(), 3);
    QTest::mouseClick(cellOf(mini()->view(), third), Qt::LeftButton);
    EXPECT_EQ(third, month()->view()->date());

    const QDate fifth(today.year(), today.month(), 5);
    QTest::mouseClick(cellOf(month()->view(), fifth), Qt::LeftButton);
    EXPECT_EQ(fifth, mini()->view()->date());

    // A greyed cell of the month before changes nothing.
    const QDate before = QDate(today.year(), today.month(), 1).addDays(-1);
    // At least one cell precedes the first of the month, even when it is a Monday, so the last day
    // of the month before is found in any month.
    DayItem *greyed = cellOf(month()->view(), before);
    ASSERT_NE(nullptr, greyed);
    ASSERT_FALSE(greyed->isEnabled());
    // Both calendars keep the fifth from the step before, which proves that a disabled cell is
    // neither selected nor passed on.
    QTest::mouseClick(greyed, Qt::LeftButton);
    EXPECT_EQ(fifth, month()->date());
    EXPECT_EQ(fifth, mini()->date());
}

TEST_F(FennwickPage, ReminderDueShowsTheOneManagerReloaded)
{
    auto action = QSharedPointer<CalendarActionData>::create();
    action->subject = QStringLiteral("Standup");
    calendar.reminders = {action};
    // The other two codes come first, to show that they do not make the manager read the
    // reminders. instance() cannot be used for this check, as it reads them itself.
    for (int code : {kCalendarGroupsChanged, kCalendarReload}) {
        NotifyIdList ids;
        ExecNotify(kNotifyCalendar, code, code == kCalendarGroupsChanged ? &ids : nullptr);
    }
    spin(10);
    EXPECT_EQ(0, calendar.count(QStringLiteral("allRemindActions")));

    ExecNotify(kNotifyCalendar, kCalendarReminderDue, nullptr);
    RemindManageDialog *dialog = RemindManageDialog::instance();
    EXPECT_TRUE(dialog->isVisible());
    calendar.reminders << action;
    // Drops the reads made by the first notification and by instance(), so the count below covers
    // the second round alone.
    calendar.clearCalls();
    ExecNotify(kNotifyCalendar, kCalendarReminderDue, nullptr);
    EXPECT_EQ(dialog, RemindManageDialog::instance());
    EXPECT_EQ(2, calendar.count(QStringLiteral("allRemindActions"))); // the post and the line above
    EXPECT_EQ(2, dialog->reminders().size());
}

TEST_F(FennwickPage, ToolBarFollowsTheSharedActionsAndTheTitleBar)
{
    QPushButton *group = toolButton("m_newCalendarGroupButton");
    QPushButton *newAction = toolButton("m_newActionButton");
    EXPECT_FALSE(group->isVisible());
    // On, off and on again checks both directions and leaves the actions enabled; the group button
    // follows its action although it stays hidden.
    for (bool on : {true, false, true}) {
        Action(ActionNewGroup)->setEnabled(on);
        EXPECT_EQ(on, group->isEnabled());
        Action(ActionNewActivity)->setEnabled(on);
        EXPECT_EQ(on, newAction->isEnabled());
    }
    EXPECT_FALSE(group->isVisible());

    // A click fires the shared action (the tree's handler opens the editor).
    QSignalSpy fired(Action(ActionNewCalendar), &QAction::triggered);
    Action(ActionNewCalendar)->setEnabled(true);
    toolButton("m_newCalendarButton")->click();
    EXPECT_EQ(1, fired.count());
    ASSERT_EQ(1, NewCalendarDialog::dialogs().size());
    // Deleted by hand, so that the editor does not stay in the static list that other tests count.
    delete NewCalendarDialog::dialogs().first();

    auto *stack = page->findChild<CalendarToolBar *>();
    EXPECT_EQ(0, stack->currentIndex());
    emit bar->sigViewClicked();
    EXPECT_EQ(1, stack->currentIndex());
    emit bar->sigStartClicked();
    EXPECT_EQ(0, stack->currentIndex());
    // Each button of this name is checked already, and a click must not uncheck it: a page without
    // any view selected is not allowed.
    for (QPushButton *monthView : stack->findChildren<QPushButton *>(QStringLiteral("m_monthViewButton"))) {
        EXPECT_TRUE(monthView->isChecked());
        monthView->click();
        EXPECT_TRUE(monthView->isChecked());
    }

    calendar.reminders.clear();
    emit bar->sigViewClicked();
    toolButton("m_tipWindowButton")->click();
    // instance() reloads but does not show the dialog, so being visible is the work of the click.
    EXPECT_TRUE(RemindManageDialog::instance()->isVisible());
    EXPECT_TRUE(RemindManageDialog::instance()->reminders().isEmpty());
}

// The pop-ups read the page's geometry through instance(); once the page is
// gone they must not, and no due reminder reaches it.
TEST_F(FennwickPage, DestroyedPageIsNotReadAgain)
{
    // Destroys the page early. `page` and `bar` dangle from here on, and the reset in TearDown()
    // then finds an empty pointer.
    host.reset();
    EXPECT_EQ(nullptr, CalendarPage::instance());
    ExecNotify(kNotifyCalendar, kCalendarReminderDue, nullptr);
    EXPECT_EQ(0, calendar.count(QStringLiteral("allRemindActions")));

    const QPoint anchor(200, 200);
    // Without a page there must still be a usable rectangle for placing a pop-up.
    EXPECT_FALSE(calendarPageRect(anchor).isEmpty());
    auto *list = new ActivitiesList(QDate::currentDate());
    // The list may delete itself while events run; the guarded pointer then turns null and close()
    // is skipped.
    QPointer<ActivitiesList> guard(list);
    list->showAt(anchor);
    spin(10);
    if (guard)
        guard->close();
}
