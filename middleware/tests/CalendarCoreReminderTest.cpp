// The reminder timer with a running event loop: a due reminder is announced
// once and listed, a cleared one never, a far one waits at most a day.

#include "CalendarCoreFixture.h"

#include "testsupport/Polling.h"

#include <QElapsedTimer>

#include <atomic>
#include <memory>

namespace {

using CalendarCoreReminders = CalendarCoreFixture;

// How far ahead of the system clock a reminder is set: far enough that the
// store never takes it for past, however slow the machine. The managers'
// clock is held just before it (HeldClock) until the test lets it run.
constexpr qint64 kLeadSeconds = 600;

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

// The managers' clock held a second before `reminder` until run(), then
// going on from there: the reminder rings a second after run(), however long
// the test took to get there, and not a moment before.
class HeldClock {
public:
    explicit HeldClock(const QDateTime &reminder) : m_held(reminder.addSecs(-1))
    {
        CalendarMgr::setClockForTesting([held = m_held, since = m_runningSince] {
            return since->isValid() ? held.addMSecs(since->elapsed()) : held;
        });
    }
    ~HeldClock() { CalendarMgr::setClockForTesting({}); }
    HeldClock(const HeldClock &) = delete;
    HeldClock &operator=(const HeldClock &) = delete;

    // Called on the GUI thread, whose timer reads the clock.
    void run() const { m_runningSince->start(); }
    QDateTime now() const { return m_runningSince->isValid() ? m_held.addMSecs(m_runningSince->elapsed()) : m_held; }

private:
    QDateTime m_held;
    std::shared_ptr<QElapsedTimer> m_runningSince = std::make_shared<QElapsedTimer>();
};

TEST_F(CalendarCoreReminders, DueReminderIsAnnouncedOnceAndListedUntilCleared)
{
    const int local = localCalendar();
    EXPECT_EQ(-1, manager->reminderTimerInterval()); // nothing to wait for
    auto event = remindedIn(local, kLeadSeconds);
    const HeldClock clock(reminderOf(event));
    ASSERT_EQ(1, calendar->addAction(event));
    EXPECT_TRUE(manager->nextReminderTime().isValid());
    EXPECT_GE(manager->reminderTimerInterval(), 0);
    EXPECT_LE(manager->reminderTimerInterval(), 1000);
    EXPECT_TRUE(calendar->allRemindActions().isEmpty()); // not due yet

    clock.run();
    ASSERT_TRUE(waitUntil([this] { return count(kCalendarReminderDue) > 0; }));
    spin(1500);  // time for a second announcement, which must not come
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

// The timer's wake-up reads the clock a moment before the reminder, and the
// minute passes before anything else reads it (a busy machine): the reminder
// still rings, once.
TEST_F(CalendarCoreReminders, AReminderDueBetweenTwoReadingsOfTheClockStillRings)
{
    const int local = localCalendar();
    auto event = remindedIn(local, kLeadSeconds);
    const QDateTime reminder = reminderOf(event);
    // Below 0: held just before the reminder. From 0: the first reading is
    // the last before the reminder, every later one half a second after it.
    auto reads = std::make_shared<std::atomic<int>>(-1);
    CalendarMgr::setClockForTesting([reminder, reads] {
        if (reads->load() < 0 || reads->fetch_add(1) == 0)
            return reminder.addMSecs(-1);
        return reminder.addMSecs(500);
    });
    struct Restore {
        ~Restore() { CalendarMgr::setClockForTesting({}); }
    } restore;
    ASSERT_EQ(1, calendar->addAction(event));
    reads->store(0);
    ASSERT_TRUE(waitUntil([this] { return count(kCalendarReminderDue) > 0; }));
    EXPECT_EQ(1, count(kCalendarReminderDue));
}

TEST_F(CalendarCoreReminders, ClearedReminderStopsTheTimer)
{
    const int local = localCalendar();
    auto event = remindedIn(local, kLeadSeconds);
    const HeldClock clock(reminderOf(event));
    ASSERT_EQ(1, calendar->addAction(event));
    ASSERT_GE(manager->reminderTimerInterval(), 0);

    QVector<unsigned int> ids{static_cast<unsigned int>(event->actionId)};
    EXPECT_TRUE(calendar->clearActionRemind(ids));
    EXPECT_EQ(-1, manager->reminderTimerInterval());
    EXPECT_FALSE(manager->nextReminderTime().isValid());
    clock.run();
    // Past the reminder, in which time it must not ring.
    waitUntil([&] { return clock.now() > reminderOf(event).addMSecs(300); });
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
    const HeldClock clock(reminderOf(soon));
    ASSERT_EQ(1, calendar->addAction(soon));
    EXPECT_LE(manager->reminderTimerInterval(), 1000);

    clock.run();
    ASSERT_TRUE(waitUntil([this] { return count(kCalendarReminderDue) > 0; }));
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
    const HeldClock clock(reminderOf(event));
    ASSERT_EQ(1, calendar->addAction(event));
    ASSERT_GE(manager->reminderTimerInterval(), 0);
    // The loop is busy past the reminder; then another event changes.
    clock.run();
    testsupport::pollUntil([&] { return clock.now() > reminderOf(event).addMSecs(300); });
    auto other = remindedIn(local, 2 * kLeadSeconds);
    ASSERT_EQ(1, calendar->addAction(other));
    EXPECT_EQ(0, count(kCalendarReminderDue));

    ASSERT_TRUE(waitUntil([this] { return count(kCalendarReminderDue) > 0; }));
    EXPECT_EQ(1, count(kCalendarReminderDue));
    EXPECT_EQ(reminderOf(other), manager->nextReminderTime());
    const auto due = calendar->allRemindActions();
    ASSERT_EQ(1, due.size());
    EXPECT_EQ(event->actionId, due[0]->actionId);
}

} // namespace
