// The reminder timer with a running event loop: a due reminder is announced
// once and listed, a cleared one never, a far one waits at most a day.

#include "CalendarCoreFixture.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

using CalendarCoreReminders = CalendarCoreFixture;

// How far ahead a reminder that must still lie ahead once its event is saved
// is set: on a loaded machine a save can take more than a second.
constexpr qint64 kLeadSeconds = 3;
// Long enough for a due reminder to ring on a loaded machine.
constexpr int kRingMs = int(kLeadSeconds) * 1000 + 10000;

// An event in `calendarId` whose one-minute reminder falls `seconds` from
// now (whole seconds, as the store keeps them).
QSharedPointer<CalendarActionData> remindedIn(int calendarId, qint64 seconds)
{
    const qint64 due = QDateTime::currentSecsSinceEpoch() + seconds;
    auto a = QSharedPointer<CalendarActionData>::create();
    a->calendarId = calendarId;
    a->subject = QStringLiteral("stand-up");
    a->startTime = QDateTime::fromSecsSinceEpoch(due + 60);
    a->endTime = a->startTime.addSecs(900);
    a->remindUnit = 0;
    a->remindCount = 1;
    return a;
}

QDateTime reminderOf(const QSharedPointer<CalendarActionData> &event)
{
    return event->startTime.addSecs(-60);
}

// Milliseconds from now until a little after the event's reminder.
int pastTheReminderMs(const QSharedPointer<CalendarActionData> &event)
{
    return int(std::max<qint64>(0, QDateTime::currentDateTime().msecsTo(reminderOf(event)))) + 300;
}

TEST_F(CalendarCoreReminders, DueReminderIsAnnouncedOnceAndListedUntilCleared)
{
    const int local = localCalendar();
    EXPECT_EQ(-1, manager->reminderTimerInterval()); // nothing to wait for
    auto event = remindedIn(local, kLeadSeconds);
    ASSERT_EQ(1, calendar->addAction(event));
    EXPECT_TRUE(manager->nextReminderTime().isValid());
    EXPECT_GE(manager->reminderTimerInterval(), 0);
    EXPECT_LE(manager->reminderTimerInterval(), kLeadSeconds * 1000);
    EXPECT_TRUE(calendar->allRemindActions().isEmpty()); // not due yet

    ASSERT_TRUE(waitUntil([this] { return count(kCalendarReminderDue) > 0; }, kRingMs));
    spin(1500);
    EXPECT_EQ(1, count(kCalendarReminderDue));
    for (const Posted &p : posts) {
        if (p.code == kCalendarReminderDue) {
            EXPECT_EQ(1, p.remindersListed); // as the calendar page asks at once
        }
    }
    EXPECT_EQ(-1, manager->reminderTimerInterval());
    EXPECT_FALSE(manager->nextReminderTime().isValid());

    const auto due = calendar->allRemindActions();
    ASSERT_EQ(1, due.size());
    EXPECT_EQ(event->actionId, due[0]->actionId);
    QVector<unsigned int> ids{static_cast<unsigned int>(event->actionId)};
    EXPECT_TRUE(calendar->clearActionRemind(ids));
    EXPECT_TRUE(calendar->allRemindActions().isEmpty());
}

TEST_F(CalendarCoreReminders, ClearedReminderStopsTheTimer)
{
    const int local = localCalendar();
    auto event = remindedIn(local, kLeadSeconds);
    ASSERT_EQ(1, calendar->addAction(event));
    ASSERT_GE(manager->reminderTimerInterval(), 0);

    QVector<unsigned int> ids{static_cast<unsigned int>(event->actionId)};
    EXPECT_TRUE(calendar->clearActionRemind(ids));
    EXPECT_EQ(-1, manager->reminderTimerInterval());
    EXPECT_FALSE(manager->nextReminderTime().isValid());
    spin(pastTheReminderMs(event));
    EXPECT_EQ(0, count(kCalendarReminderDue));
}

TEST_F(CalendarCoreReminders, FarReminderWaitsAtMostADay)
{
    const int local = localCalendar();
    const qint64 fortyDays = 40LL * 24 * 3600;
    auto far = remindedIn(local, fortyDays);
    ASSERT_EQ(1, calendar->addAction(far));
    EXPECT_EQ(CalendarMgr::kMaxTimerMs, manager->reminderTimerInterval());
    const QDateTime expected = far->startTime.addSecs(-60);
    EXPECT_EQ(expected, manager->nextReminderTime());

    // A manager made now arms the same way.
    CalendarMgr fresh;
    EXPECT_EQ(CalendarMgr::kMaxTimerMs, fresh.reminderTimerInterval());
    EXPECT_EQ(expected, fresh.nextReminderTime());

    spin(300);
    EXPECT_EQ(0, count(kCalendarReminderDue));
}

TEST_F(CalendarCoreReminders, EarlierReminderTakesTheTimerAndTheFarOneComesBack)
{
    const int local = localCalendar();
    auto far = remindedIn(local, 40LL * 24 * 3600);
    ASSERT_EQ(1, calendar->addAction(far));
    auto soon = remindedIn(local, kLeadSeconds);
    ASSERT_EQ(1, calendar->addAction(soon));
    EXPECT_LE(manager->reminderTimerInterval(), kLeadSeconds * 1000);

    ASSERT_TRUE(waitUntil([this] { return count(kCalendarReminderDue) > 0; }, kRingMs));
    EXPECT_EQ(CalendarMgr::kMaxTimerMs, manager->reminderTimerInterval());
    EXPECT_EQ(far->startTime.addSecs(-60), manager->nextReminderTime());
    const auto due = calendar->allRemindActions();
    ASSERT_EQ(1, due.size());
    EXPECT_EQ(soon->actionId, due[0]->actionId);
}

TEST_F(CalendarCoreReminders, OverdueReminderKeepsItsTurnWhenOthersChange)
{
    const int local = localCalendar();
    auto event = remindedIn(local, kLeadSeconds);
    ASSERT_EQ(1, calendar->addAction(event));
    ASSERT_GE(manager->reminderTimerInterval(), 0);
    // The loop is busy past the reminder; then another event changes.
    std::this_thread::sleep_for(std::chrono::milliseconds(pastTheReminderMs(event)));
    auto other = remindedIn(local, 3600);
    ASSERT_EQ(1, calendar->addAction(other));
    EXPECT_EQ(0, count(kCalendarReminderDue));

    ASSERT_TRUE(waitUntil([this] { return count(kCalendarReminderDue) > 0; }, kRingMs));
    EXPECT_EQ(1, count(kCalendarReminderDue));
    EXPECT_EQ(reminderOf(other), manager->nextReminderTime());
    const auto due = calendar->allRemindActions();
    ASSERT_EQ(1, due.size());
    EXPECT_EQ(event->actionId, due[0]->actionId);
}

} // namespace
