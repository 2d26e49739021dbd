// The month page: year-month navigation and its lists, "today", the wheel,
// and the grid's range hand-over and reloads from the bus.
#include "FakeCalendar.h"

#include "month/ActionMonthView.h"
#include "month/Month.h"
#include "month/YearMonthNavigation.h"

#include "kelvane/NotifyCodes.h"

#include "base/Notify.h"
#include "basewidgets/Dialog.h"
#include "basewidgets/ListDialog.h"

#include "testsupport/EventLoop.h"

#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using testsupport::spin;
using testsupport::waitUntil;

namespace {

// Drives the month widgets by clicks, wheel events and notifications over a FakeCalendar that
// records what it is asked. The results are read back as dates, signal counts and recorded calls,
// so a widget that looks right but asks the core too often still fails. A list opened by a click
// is answered by the dialog hook, which has to be installed before that click.
class FennwickMonthPage : public ::testing::Test {
protected:
    // The hook captures the fixture, so it must not outlive it: a dialog of a later test would
    // write into a destroyed object.
    void TearDown() override { SetDialogHook({}); }

    // Answers the next list with the item of `text`; records the items.
    void chooseInList(const QString &text)
    {
        // The text is captured by value because the hook runs only when a list opens, after
        // chooseInList() has returned.
        SetDialogHook([this, text](QDialog *dialog) {
            auto *list = qobject_cast<ListDialog *>(dialog);
            // A failed ASSERT leaves only this lambda; the test body itself goes on.
            ASSERT_NE(nullptr, list);
            listName = list->objectName();
            listItems.clear();
            for (int i = 0; i < list->listWidget()->count(); ++i)
                listItems << list->listWidget()->item(i)->text();
            const auto found = list->listWidget()->findItems(text, Qt::MatchExactly);
            // A text that no item has closes the list with 0, which is how a test plays a user who
            // chooses nothing.
            if (found.isEmpty()) {
                list->done(0);
                return;
            }
            // The item has to be current before done(1) ends the dialog, as the choice is read
            // from the list.
            list->listWidget()->setCurrentItem(found.first());
            list->done(1);
        });
    }

    FakeCalendar calendar;
    QString listName;
    QStringList listItems;
};

QPushButton *button(QWidget *parent, const char *name)
{
    return parent->findChild<QPushButton *>(QString::fromLatin1(name));
}

void wheel(QWidget *target, int delta)
{
    const QPoint at(target->width() / 2, target->height() / 2);
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // sendEvent() delivers at once and takes no ownership, so the event can live on the stack and
    // its effect is visible when wheel() returns.
    QApplication::sendEvent(target, &event);
}

} // namespace

TEST_F(FennwickMonthPage, NavigationListsAndArrows)
{
    YearMonthNavigation navigation(1);
    navigation.setDate(QDate(2025, 1, 31));
    // Made after setDate(), so the initial date is not among the counted signals.
    QSignalSpy changed(&navigation, &YearMonthNavigation::sigDateChanged);

    chooseInList(QStringLiteral("2030"));
    // This answer replaces the one for "2030"; no year matches it, so the list closes without a
    // choice.
    chooseInList(QStringLiteral("none"));
    QTest::mouseClick(button(&navigation, "m_yearButtonBIG"), Qt::LeftButton);
    EXPECT_EQ(QStringLiteral("yearsList"), listName);
    QStringList years;
    for (int year = 2020; year <= 2030; ++year)
        years << QString::number(year);
    EXPECT_EQ(years, listItems);
    EXPECT_EQ(0, changed.count()) << "a list closed without a choice changes nothing";

    // The source texts' formats (no translation here): "2025Year", "4Month".
    chooseInList(QStringLiteral("4Month"));
    QTest::mouseClick(button(&navigation, "m_monthButtonBIG"), Qt::LeftButton);
    EXPECT_EQ(QStringLiteral("monthsList"), listName);
    EXPECT_EQ(12, listItems.size());
    // 31 January moved to April is cut to the month's last day, 30, and does not spill over into
    // May.
    EXPECT_EQ(QDate(2025, 4, 30), navigation.date());
    EXPECT_EQ(QStringLiteral("2025Year"), button(&navigation, "m_yearButtonBIG")->text());
    EXPECT_EQ(QStringLiteral("4Month"), button(&navigation, "m_monthButtonBIG")->text());
    EXPECT_EQ(1, changed.count());

    // Only the day differs from the stored 30 April, so nothing is stored and the signal count
    // stays at 1.
    navigation.setDate(QDate(2025, 4, 2));
    EXPECT_EQ(QDate(2025, 4, 30), navigation.date()) << "a date of the stored month is not stored";
    EXPECT_EQ(1, changed.count());

    YearMonthNavigation small(0);
    small.setDate(QDate(2025, 1, 31));
    QTest::mouseClick(button(&small, "m_nextMonthButton"), Qt::LeftButton);
    EXPECT_EQ(QDate(2025, 2, 28), small.date());
    QTest::mouseClick(button(&small, "m_previousMonthButton"), Qt::LeftButton);
    // The cut is not undone: January 31 became February 28, and going back keeps day 28.
    EXPECT_EQ(QDate(2025, 1, 28), small.date());
}

TEST_F(FennwickMonthPage, WheelTurnsMonths)
{
    Month page;
    page.setDate(QDate(2025, 3, 12));
    const QDate march = page.date();
    // A delta of 120 is one notch of a common wheel; turned up it goes one month back, from March
    // to February.
    wheel(&page, 120);
    EXPECT_EQ(2, page.date().month());
    page.setDate(march);
    // Three notches down in a single event count as three months: 3 + 3 = 6.
    wheel(&page, -360);
    EXPECT_EQ(6, page.date().month());
    EXPECT_EQ(2025, page.date().year());
}

TEST_F(FennwickMonthPage, TodayBringsTheCurrentMonthBackAtTheSamePosition)
{
    Month page;
    const QDate today = QDate::currentDate();
    const QDate first(today.year(), today.month(), 1);
    EXPECT_EQ(first, page.date());
    // Cells before the first number first.dayOfWeek(), 1 for Monday to 7 for Sunday, so that value
    // is also the index of the first. In a month starting on Wednesday the first is cell 3 and the
    // second cell 4.
    page.view()->selectIndex(first.dayOfWeek() + 1); // the second of the month
    const int position = page.view()->selectedIndex();
    QPushButton *todayButton = button(&page, "todayButton");
    ASSERT_NE(nullptr, todayButton);
    EXPECT_TRUE(todayButton->property("common").toBool());

    QSignalSpy changed(&page, &Month::sigDateChanged);
    const QDate selected = page.date();
    QTest::mouseClick(todayButton, Qt::LeftButton);
    EXPECT_EQ(position, page.view()->selectedIndex()) << "the current month keeps its selection";
    EXPECT_EQ(selected, page.date());
    // One signal is expected although the date ends where it was; on the second of a month the
    // selected day is today itself and there is none.
    EXPECT_EQ(selected == today ? 0 : 1, changed.count());

    page.setDate(today.addMonths(-5));
    const int elsewhere = page.view()->selectedIndex();
    QTest::mouseClick(todayButton, Qt::LeftButton);
    EXPECT_EQ(today.month(), page.date().month());
    EXPECT_EQ(today.year(), page.date().year());
    const int lead = first.dayOfWeek();
    // The cell index is carried over but held within the current month. With a lead of 1 and 30
    // days the range is 1 to 30, so index 33 would become 30.
    EXPECT_EQ(qBound(lead, elsewhere, lead + first.daysInMonth() - 1), page.view()->selectedIndex());
}

TEST_F(FennwickMonthPage, RangeGoesToTheCoreBeforeAnyDayIsAsked)
{
    ActionMonthView grid;
    calendar.clearCalls();
    grid.setDate(QDate(2025, 6, 15));
    const QStringList calls = calendar.calls();
    ASSERT_FALSE(calls.isEmpty());
    // 1 June 2025 is a Sunday, so seven days of May lead and the grid starts on 25 May; 42 cells
    // from there end on 5 July.
    EXPECT_EQ(QStringLiteral("setMonthViewRange 2025-05-25 2025-07-05"), calls.first());
    EXPECT_EQ(1, calendar.count(QStringLiteral("setMonthViewRange")));
    EXPECT_EQ(42, calendar.count(QStringLiteral("allActionsByDate")));
}

TEST_F(FennwickMonthPage, ReloadsOncePerNotificationOnTheGuiThread)
{
    ActionMonthView grid;
    grid.setDate(QDate(2025, 6, 15));
    // Lets events left over from setDate() run first, so they are not counted as part of the
    // reload.
    spin(20);
    const QDate selected = grid.date();
    calendar.clearCalls();

    std::thread worker([] { ExecNotify(kNotifyCalendar, kCalendarReload, nullptr); });
    worker.join();
    ASSERT_TRUE(waitUntil([&] { return calendar.count(QStringLiteral("setMonthViewRange")) >= 1; }));
    // The wait ends at the first reload; this extra time would let a wrong second one show up
    // before the exact count.
    spin(50);
    EXPECT_EQ(1, calendar.count(QStringLiteral("setMonthViewRange")));
    EXPECT_EQ(QThread::currentThread(), calendar.rangeThread.load());
    EXPECT_EQ(selected, grid.date());

    calendar.clearCalls();
    ExecNotify(kNotifyCalendar, kCalendarGroupsChanged, nullptr);
    ExecNotify(kNotifyCalendar, kCalendarReminderDue, nullptr);
    spin(50);
    EXPECT_TRUE(calendar.calls().isEmpty()) << calendar.calls().join(QLatin1Char('\n')).toStdString();
}

TEST_F(FennwickMonthPage, GridDestroyedWhileAThreadKeepsPosting)
{
    calendar.recording = false;
    std::atomic<bool> stop{false};
    // Posts without pause, so a notification can fall into the construction, life or destruction
    // of a grid.
    std::thread poster([&] {
        while (!stop)
            ExecNotify(kNotifyCalendar, kCalendarReload, nullptr);
    });
    // Events run once with the grid alive and once after it is gone, when a queued reload may have
    // lost its receiver. Nothing is asserted: the test passes by reaching its end.
    for (int round = 0; round < 20; ++round) {
        auto grid = std::make_unique<ActionMonthView>();
        QCoreApplication::processEvents();
        grid.reset();
        QCoreApplication::processEvents();
    }
    stop = true;
    // The thread uses `stop` by reference and must be joined before it is destroyed, or
    // std::terminate() is called.
    poster.join();
    QCoreApplication::processEvents();
}
