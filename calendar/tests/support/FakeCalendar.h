/*
 * Answers calendar queries from plain maps held in memory. Lookups go through QMap::value(), so an
 * unknown id or day gives a default and never grows a table. Most calls that would change data
 * only leave a line in the log; deleting an activity, toggling a check state and setting the
 * current group do change what later queries return. The mutex covers the log alone, so a test
 * should fill the tables before another thread reads them.
 */
#pragma once
// A calendar facade for the widget tests and the benchmark: days, calendars
// and tree nodes come from tables the test fills, and every call the widgets
// make is recorded ("allActionsByDate 2025-06-01"). Installed as
// ICalendar::instance() for its lifetime.

#include "kelvane/ICalendar.h"

#include <QDate>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QThread>

#include <atomic>

class FakeCalendar : public ICalendar {
public:
    FakeCalendar() : ICalendar(nullptr) { setInstanceForTesting(this); }
    // Passes null rather than an earlier instance, so fakes with overlapping lifetimes do not
    // restore one another.
    ~FakeCalendar() override { setInstanceForTesting(nullptr); }

    // ---- Tables.
    QMap<QDate, QList<QSharedPointer<CalendarActionData>>> days;
    QMap<int, QSharedPointer<CalendarData>> calendars; // by nodeId; also the tree's nodes
    // A child id needs its own entry in `calendars` to have a name, type or colour;
    // addCalendar(id, ...) fills only that table, so the test links the node here itself.
    QMap<int, QList<int>> children;                    // tree: parent id -> child ids
    QMap<QDate, QString> holidays;
    QList<QSharedPointer<CalendarActionData>> reminders;
    QString lunar = QStringLiteral("初五");
    int current = -1;
    int addResult = 1;
    bool sameName = false;
    // Set it before other threads make calls: it is read outside the mutex.
    bool recording = true;
    // The thread of the last setMonthViewRange call.
    std::atomic<QThread *> rangeThread{nullptr};

    // A calendar of id `id` with `color`.
    QSharedPointer<CalendarData> addCalendar(int id, const QString &color, int type = LocalCalendar,
                                             const QString &name = QStringLiteral("Work"))
    {
        auto calendar = QSharedPointer<CalendarData>::create();
        calendar->nodeId = id;
        calendar->type = type;
        calendar->color = color;
        calendar->name = name;
        // The table and the caller share one object, so a test can still set flags, checkState or
        // accountId through the returned pointer. An id used twice replaces the earlier entry.
        calendars[id] = calendar;
        return calendar;
    }
    // An activity from `start` to `end` in calendar `calendarId`, listed on
    // each of its days.
    QSharedPointer<CalendarActionData> addAction(const QDateTime &start, const QDateTime &end,
                                                 const QString &subject, int calendarId = 1)
    {
        auto action = QSharedPointer<CalendarActionData>::create();
        action->startTime = start;
        action->endTime = end;
        action->subject = subject;
        action->calendarId = calendarId;
        // Both end days count: 1 June 23:00 to 2 June 01:00 is listed under both dates, as the
        // same object. An end at exactly 00:00 still lists that last day, and an end date before
        // the start lists nothing.
        for (QDate day = start.date(); day <= end.date(); day = day.addDays(1))
            days[day].append(action);
        return action;
    }

    QStringList calls() const
    {
        QMutexLocker lock(&m_mutex);
        // A copy made under the lock, so the caller can go through it while other threads go on
        // recording.
        return m_calls;
    }
    int count(const QString &prefix) const
    {
        int n = 0;
        // Matches by prefix, so "setCurrentGroup 1" also counts "setCurrentGroup 12".
        for (const QString &call : calls())
            n += call.startsWith(prefix);
        return n;
    }
    void clearCalls()
    {
        QMutexLocker lock(&m_mutex);
        m_calls.clear();
    }

    // ---- Days and activities.
    void setMonthViewRange(const QDate &from, const QDate &to) override
    {
        // Stored even when recording is off; atomic because the mutex does not cover it.
        rangeThread = QThread::currentThread();
        record(QStringLiteral("setMonthViewRange %1 %2").arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate)));
    }
    QList<QSharedPointer<CalendarActionData>> allActionsByDate(const QDate &day) override
    {
        record(QStringLiteral("allActionsByDate ") + day.toString(Qt::ISODate));
        return days.value(day);
    }
    bool hasAction(const QDate &day) override
    {
        // Null entries do not count, so a day holding only null pointers has no activity here
        // although allActionsByDate still returns them.
        for (const auto &action : days.value(day))
            if (action)
                return true;
        return false;
    }
    QString holiday(const QDate &date) override { return holidays.value(date); }
    QString lunarCalendar(const QDate &) override { return lunar; }
    QSharedPointer<CalendarData> actionCalendar(QSharedPointer<CalendarActionData> action) override
    {
        return action ? calendars.value(action->calendarId) : QSharedPointer<CalendarData>();
    }
    int addAction(QSharedPointer<CalendarActionData> action) override
    {
        // Unlike the overload that takes times, this leaves the day tables alone; the activity
        // does not show up in later queries.
        record(QStringLiteral("addAction ") + (action ? action->subject : QString()));
        return addResult;
    }
    void modifyAction(QSharedPointer<CalendarActionData> action) override
    {
        record(QStringLiteral("modifyAction ") + (action ? action->subject : QString()));
    }
    // Recorded, and the activity leaves the day tables.
    void deleteAction(QSharedPointer<CalendarActionData> action) override
    {
        record(QStringLiteral("deleteAction ") + (action ? action->subject : QString()));
        // Shared pointers compare by address: the same object goes from every day it spans, while
        // an equal copy stays. `reminders` is not touched.
        for (auto &list : days)
            list.removeAll(action);
    }
    void setCurrentGroup(int id) override
    {
        record(QStringLiteral("setCurrentGroup %1").arg(id));
        current = id;
    }
    int currentGroup() override { return current; }

    // ---- Reminders.
    QList<QSharedPointer<CalendarActionData>> allRemindActions() override
    {
        record(QStringLiteral("allRemindActions"));
        return reminders;
    }
    bool clearActionRemind(QVector<unsigned int> &ids) override
    {
        QStringList texts;
        for (unsigned int id : ids)
            texts << QString::number(id);
        // Ids 3 and 7 give "clearActionRemind 3,7". `reminders` stays as it was, so
        // allRemindActions() goes on returning the same list.
        record(QStringLiteral("clearActionRemind ") + texts.join(QLatin1Char(',')));
        return true;
    }

    // ---- The tree and calendars.
    int groupChildNumber(int id) override { return children.value(id).size(); }
    // An index out of range gives 0, not -1.
    int groupChildAt(int id, int index) override { return children.value(id).value(index, 0); }
    int groupParent(int id) override
    {
        // Searches the child lists in ascending parent id, so the lowest parent wins if an id is
        // listed twice. A child of node 0 gives 0, which differs from the -1 of an unlisted id.
        for (auto it = children.cbegin(); it != children.cend(); ++it)
            if (it.value().contains(id))
                return it.key();
        return -1;
    }
    int groupIndex(int id) override
    {
        // With children[0] = {10, 20}, id 20 gives 1; an id without a parent gives -1.
        const int parent = groupParent(id);
        return parent < 0 ? -1 : children.value(parent).indexOf(id);
    }
    int groupType(int id) override { return node(id) ? node(id)->type : 0; }
    int groupFlags(int id) override { return node(id) ? node(id)->flags : 0; }
    QString groupName(int id) override { return node(id) ? node(id)->name : QString(); }
    QString groupColor(int id) override { return node(id) ? node(id)->color : QStringLiteral("#"); }
    int groupCheckState(int id) override { return node(id) ? node(id)->checkState : 0; }
    void toggleGroupCheckState(int id) override
    {
        record(QStringLiteral("toggleGroupCheckState %1").arg(id));
        // State 2 becomes 0 and every other state, 1 included, becomes 2. The change is made in
        // the shared object, so groupCheckState() sees it at once.
        if (auto n = node(id))
            n->checkState = n->checkState == 2 ? 0 : 2;
    }
    bool calendarIsSync(int id) override { return isSyncType(groupType(id)); }
    bool calendarActionIsSync(int id) override { return isSyncType(groupType(id)); }
    bool groupIsSync(int id) override { return isSyncType(groupType(id)); }
    QString getAccountNameBygroupid(int id) override
    {
        int top = id;
        // Climbs until the parent is 0 or missing: with children[0] = {5} and children[5] = {8},
        // id 8 ends at 5, whose name is returned if it is an account node. The child tables must
        // hold no cycle, or the climb does not end.
        while (groupParent(top) > 0)
            top = groupParent(top);
        return node(top) && node(top)->type == AccountCalendarNode ? node(top)->name : QString();
    }
    int getAccountIdByGroupid(int id) override { return node(id) ? node(id)->accountId : 0; }
    QSharedPointer<CalendarData> getCalendarDataByGroupId(int &id) override
    {
        // A copy, so a widget's edits do not reach the table; modifyCalendar() only records them.
        return node(id) ? QSharedPointer<CalendarData>::create(*node(id)) : QSharedPointer<CalendarData>();
    }
    int addCalendar(QSharedPointer<CalendarData> calendar) override
    {
        // Logs name and colour, as in "addCalendar Work #ff0000", and adds no entry to
        // `calendars`.
        record(QStringLiteral("addCalendar ") + (calendar ? calendar->name + QLatin1Char(' ') + calendar->color : QString()));
        return 1;
    }
    int modifyCalendar(QSharedPointer<CalendarData> calendar) override
    {
        record(QStringLiteral("modifyCalendar ") + (calendar ? calendar->name + QLatin1Char(' ') + calendar->color : QString()));
        return 1;
    }
    int deleteGroup(int id) override
    {
        // The node stays in both tree tables, unlike an activity passed to deleteAction().
        record(QStringLiteral("deleteGroup %1").arg(id));
        return 1;
    }
    int syncGroup(int id) override
    {
        record(QStringLiteral("syncGroup %1").arg(id));
        return 0;
    }
    bool hasSameNameCalendar(const int &, const QString &) override { return sameName; }

private:
    // An unknown id has type 0 through groupType(), so it counts as not synced.
    static bool isSyncType(int type) { return type == 2 || type == 5 || type == 6; }
    QSharedPointer<CalendarData> node(int id) const { return calendars.value(id); }
    void record(const QString &call)
    {
        // Checked before locking, so calls made with recording off neither wait for the mutex nor
        // grow the log.
        if (!recording)
            return;
        QMutexLocker lock(&m_mutex);
        m_calls << call;
    }

    // Mutable so that the const calls() can lock it.
    mutable QMutex m_mutex;
    QStringList m_calls;
};
