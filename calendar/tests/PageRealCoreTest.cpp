// The calendar page in the demo host over the real core: a calendar made
// through the editor appears in the tree, an activity saved in it appears in
// the month grid, and its reminder brings the reminder manager up; the
// page's picture. The reminder clock runs ahead to a whole minute, as the
// editor's times are.
#include "ActivityTimes.h"
#include "MinuteAhead.h"
#include "RealCalendar.h"

#include "DemoWindow.h"
#include "dialog/NewCalendarDialog.h"
#include "editor/NewActivitiesWindow.h"
#include "month/ActionItem.h"
#include "month/Month.h"
#include "remind/RemindManageDialog.h"
#include "tree/GroupModel.h"
#include "tree/GroupNavigation.h"

#include "fennwick/CalendarPage.h"

#include "testsupport/EventLoop.h"
#include "testsupport/Screenshot.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using testsupport::waitUntil;

namespace {

// The id of the child of `parent` named `name`, 0 when there is none.
int childNamed(ICalendar *calendar, int parent, const QString &name)
{
    for (int i = 0; i < calendar->groupChildNumber(parent); ++i)
        if (calendar->groupName(calendar->groupChildAt(parent, i)) == name)
            return calendar->groupChildAt(parent, i);
    return 0;
}

bool treeShows(GroupNavigation *tree, const QString &name)
{
    QAbstractItemModel *model = tree->model();
    const QModelIndex container = model->index(0, 0);
    for (int row = 0; row < model->rowCount(container); ++row)
        if (model->index(row, 0, container).data().toString() == name)
            return true;
    return false;
}

bool gridShows(Month *month, const QString &subject)
{
    for (ActionItem *item : month->findChildren<ActionItem *>())
        if (item->isVisible() && item->action() && item->action()->subject == subject)
            return true;
    return false;
}

} // namespace

TEST(FennwickPageRealCore, CalendarActivityAndReminderThroughThePage)
{
    RealCalendar real;
    ASSERT_TRUE(real.ok());
    ICalendar *calendar = real.facade();
    DemoWindow window;
    window.show();
    QCoreApplication::processEvents();
    auto *tree = window.page()->findChild<GroupNavigation *>();
    auto *month = window.page()->findChild<Month *>();
    ASSERT_NE(nullptr, tree);
    ASSERT_NE(nullptr, month);

    const int container = calendar->groupChildAt(0, 0);
    NewCalendarDialog *editor = NewCalendarDialog::open(container, NewCalendarDialog::NewMode);
    QTest::keyClicks(editor->findChild<QLineEdit *>(QStringLiteral("m_calendarNameLineEdit")), QStringLiteral("Trips"));
    editor->findChild<QPushButton *>(QStringLiteral("okBtn"))->click();
    EXPECT_TRUE(waitUntil([&] { return treeShows(tree, QStringLiteral("Trips")); }));
    const int trips = childNamed(calendar, container, QStringLiteral("Trips"));
    ASSERT_GT(trips, 0);
    EXPECT_EQ(LocalCalendar, calendar->groupType(trips));

    const MinuteAhead clock;
    const QDateTime start = clock.minute();
    NewActivitiesWindow *activity = NewActivitiesWindow::openNew(trips);
    activity->findChild<QLineEdit *>(QStringLiteral("m_subjectLineEdit"))->setText(QStringLiteral("Flight"));
    TypeActivityTimes(activity, start);
    activity->findChild<QPushButton *>(QStringLiteral("m_saveToolbarBtn"))->click();
    ASSERT_TRUE(NewActivitiesWindow::windows().isEmpty());
    clock.run();

    // The month page shows this month: on the first of the next it cannot.
    if (start.date().month() == QDate::currentDate().month()) {
        EXPECT_TRUE(waitUntil([&] { return gridShows(month, QStringLiteral("Flight")); }));
    }
    RemindManageDialog *reminders = nullptr;
    EXPECT_TRUE(waitUntil([&] {
        reminders = RemindManageDialog::instance();
        return reminders->isVisible();
    }));
    ASSERT_EQ(1, reminders->reminders().size());
    EXPECT_EQ(QStringLiteral("Flight"), reminders->reminders()[0]->subject);
    reminders->close();

    testsupport::shoot(&window, QStringLiteral("calendar-page"));
}
