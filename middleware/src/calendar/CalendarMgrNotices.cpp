// The calendar manager's reminder timer and its listener of the store's
// type-13 notices.
#include "calendar/CalendarMgr.h"

#include "kelvane/NotifyCodes.h"

#include "base/Notify.h"
#include "db/CalendarDB.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <utility>

CalendarMgr::CalendarMgr()
{
    m_timer.setParent(this); // moves with the manager
    m_timer.setSingleShot(true);
    // A coarse timer may fire up to 5% early, over an hour on a day's wait.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &CalendarMgr::onTimer);

    // Made by a worker (the account check may be the first to ask for the
    // facade), the manager still lives on the GUI thread, whose event loop
    // runs its timer and its handed-over notices.
    const QCoreApplication *app = QCoreApplication::instance();
    if (app && thread() != app->thread()) {
        moveToThread(app->thread());
        QMetaObject::invokeMethod(this, [this] { startReminders(); }, Qt::QueuedConnection);
    } else {
        startReminders();
    }
    AddNotify(kNotifyCalendarData, &CalendarMgr::notify, this);
}

void CalendarMgr::startReminders()
{
    m_now = now();
    QDateTime next;
    if (nextReminder(m_now, next))
        m_next = next;
    arm();
}

CalendarMgr::~CalendarMgr()
{
    // After DeleteNotify no notice runs on another thread; queued ones die
    // with this object.
    DeleteNotify(&CalendarMgr::notify, this);
    m_timer.stop();
}

// ---- Reminders.

CalendarMgr::Clock &CalendarMgr::currentClock()
{
    static Clock clock;
    return clock;
}

void CalendarMgr::setClockForTesting(Clock replacement)
{
    currentClock() = std::move(replacement);
}

QDateTime CalendarMgr::now()
{
    const Clock &clock = currentClock();
    return clock ? clock() : QDateTime::currentDateTime();
}

bool CalendarMgr::nextReminder(const QDateTime &from, QDateTime &next)
{
    const QDateTime start = from;
    return CalendarDB::gatRecentActionRemind(start, next);
}

QList<QSharedPointer<CalendarActionData>> CalendarMgr::remindActions()
{
    // Due now rather than by the next reminder: once the timer moved on to a
    // later reminder, that one would be listed before its time.
    QList<QSharedPointer<CalendarActionData>> due;
    QList<QSharedPointer<CalendarActionData>> other;
    if (!CalendarDB::getAllActionRemindByTime(now(), due, other))
        due.clear();
    return due;
}

int CalendarMgr::reminderTimerInterval() const
{
    return m_timer.isActive() ? m_timer.interval() : -1;
}

void CalendarMgr::arm()
{
    m_timer.stop();
    if (!m_next.isValid())
        return;
    m_now = now();
    // At most a day: the timer counts in 32-bit ms, and a far reminder is
    // looked up again anyway when the wait ends.
    const qint64 ms = std::clamp<qint64>(m_now.msecsTo(m_next), 0, kMaxTimerMs);
    m_timer.start(static_cast<int>(ms));
}

void CalendarMgr::onTimer()
{
    // One reading of the clock for both the check and the look-up: read
    // twice, the minute could pass between the two on a busy machine, and
    // the look-up of reminders after the second reading would skip the one
    // the check found not yet due, which would then never ring.
    const QDateTime current = now();
    if (m_next.isValid() && m_next <= current)
        ExecNotify(kNotifyCalendar, kCalendarReminderDue, nullptr);
    // Also after a wait cut at a day: the reminders may have changed since.
    m_now = current;
    QDateTime next;
    m_next = nextReminder(m_now, next) ? next : QDateTime();
    arm();
}

void CalendarMgr::onRemindersChanged()
{
    const QDateTime current = now();
    // A reminder already due keeps its turn: the timer fires on the next pass.
    if (m_next.isValid() && m_next <= current && m_timer.isActive())
        return;
    m_now = current;
    QDateTime next;
    // No reminder left (all cleared or deleted): nothing stays armed.
    m_next = nextReminder(m_now, next) ? next : QDateTime();
    arm();
}

// ---- Notices of the store.

void CalendarMgr::notify(int code, void *data, void *context)
{
    auto *self = static_cast<CalendarMgr *>(context);
    if (code < kCalendarRemindersChanged || code > kCalendarsChanged)
        return;
    Nodes nodes;
    if (code != kCalendarRemindersChanged) {
        if (!data)
            return;
        for (const auto &node : *static_cast<const CalendarNodeChanges *>(data))
            if (node)
                nodes.emplace_back(node->calendarId, node->parentId);
    }
    if (QThread::currentThread() == self->thread()) {
        self->onCalendarData(code, nodes);
        return;
    }
    // The caches belong to the manager's thread; the sender's record is gone
    // once this returns, so the copy travels.
    QMetaObject::invokeMethod(
        self, [self, code, nodes] { self->onCalendarData(code, nodes); }, Qt::QueuedConnection);
}

void CalendarMgr::onCalendarData(int code, const Nodes &nodes)
{
    NotifyIdList changed;
    switch (code) {
    case kCalendarRemindersChanged:
        onRemindersChanged();
        ExecNotify(kNotifyCalendar, kCalendarReload, nullptr);
        return;
    case kCalendarsAdded:
        for (const auto &node : nodes)
            m_children.erase(node.second);
        changed.operation = kIdsReload;
        ExecNotify(kNotifyCalendar, kCalendarGroupsChanged, &changed);
        return;
    case kCalendarsRemoved:
        for (const auto &[id, parent] : nodes) {
            // The notice names the parent: the store no longer knows the node.
            m_parents.erase(id);
            m_accounts.erase(id);
            m_children.erase(parent);
            m_children.erase(id);
            changed.ids.push_back(id);
        }
        changed.operation = kIdsReload;
        break;
    case kCalendarsChanged:
        for (const auto &[id, parent] : nodes) {
            m_children.erase(id);
            const auto siblings = m_children.find(parent);
            if (siblings != m_children.end()) {
                for (const auto &child : siblings->second) {
                    if (child && child->nodeId == id) {
                        CalendarData record;
                        if (CalendarDB::getCalendarByGroupID(id, record))
                            *child = record;
                        break;
                    }
                }
            }
            changed.ids.push_back(id);
        }
        changed.operation = kIdsChanged;
        break;
    default:
        return;
    }
    ExecNotify(kNotifyCalendar, kCalendarGroupsChanged, &changed);
    ExecNotify(kNotifyCalendar, kCalendarReload, nullptr);
}
