// Events: changes, the day lists of the month view, and reminders.
#include "CalendarStore.h"

#include <QMap>
#include <QVector>

#include <algorithm>
#include <cstdint>
#include <mutex>

using calstore::database;

namespace {

// Both dates start out invalid, so until a range is set each day is queried on its own.
struct Range {
    std::mutex mutex;
    QDate from;
    QDate to;
};

// The month view's range laid out once: every day of a six-week view asks
// for its list, and laying out the range costs a query over all its events.
// Kept until the store changes (its write version) or the range moves.
struct LaidOut {
    std::mutex mutex;
    // Set only by a layout whose query succeeded, so a failed one is tried again on the next call.
    bool valid = false;
    QDate from;
    QDate to;
    std::uint64_t version = 0;
    // Index 0 is the day `from`; within a day the list index is the row, and a null entry is a
    // free row.
    QVector<QList<QSharedPointer<CalendarActionData>>> days;
};

LaidOut &laidOutRange()
{
    static LaidOut cache;
    return cache;
}

Range &monthRange()
{
    static Range r;
    return r;
}

qint64 nowSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

// Refuses a missing calendar as well as groups, account nodes and the container, so events cannot
// end up where no day list or check state expects them.
bool calendarAccepts(sqlstore::Transaction &tx, int calendarId)
{
    CalendarData c;
    return calstore::loadNode(tx, calendarId, c) && (c.type == LocalCalendar || c.type == SyncCalendar);
}

// The defaults describe an event without a reminder: due -1 stands for NULL in the table, and done
// means nothing is pending.
struct Stored {
    qint64 due = -1;
    bool done = true;
    int remindAgain = 0;
    int againUnit = -1;
    int againCount = 0;
};

bool loadReminder(sqlstore::Transaction &tx, int actionId, Stored &out)
{
    auto st = tx.query("SELECT remindDue, remindDone, remindAgain, remindAgainUnit, remindAgainCount"
                       " FROM CalendarAction WHERE actionId=?",
                       actionId);
    if (!st.next())
        return false;
    out.due = st.isNull(0) ? -1 : st.get<qint64>(0);
    st.get(1, out.done);
    st.get(2, out.remindAgain);
    st.get(3, out.againUnit);
    st.get(4, out.againCount);
    return true;
}

// The days an event covers: from its start's day to its end's day, where an
// end at midnight closes the day before.
struct Span {
    QDate first;
    QDate last;
};

Span spanOf(const CalendarActionData &a)
{
    Span s{a.startTime.date(), a.startTime.date()};
    // An event with no end, or one that does not lie after its start, covers its start day only.
    if (a.endTime.isValid() && a.endTime > a.startTime) {
        QDate end = a.endTime.date();
        // Monday 22:00 to Tuesday 00:00 thus covers Monday alone, and an all-day Monday that ends
        // at Tuesday 00:00 does not spill over.
        if (a.endTime.time() == QTime(0, 0) && end > s.first)
            end = end.addDays(-1);
        s.last = end;
    }
    return s;
}

// 0 is an event of one day, 2 its first day, 1 its last and 3 a day between. Monday to Wednesday
// gives 2, 3, 1. The day must lie inside the span, since any other day would also answer 3.
int positionOn(const Span &s, const QDate &day)
{
    if (s.first == s.last)
        return 0;
    if (day == s.first)
        return 2;
    if (day == s.last)
        return 1;
    return 3;
}

// Shown events touching [from, to], in start order.
bool shownEvents(const QDate &from, const QDate &to, QList<QSharedPointer<CalendarActionData>> &out)
{
    auto db = database();
    if (!db)
        return false;
    auto tx = db->read();
    const qint64 begin = calstore::dayStart(from);
    // The start of the day after `to`, used as an exclusive bound so that the whole last day is
    // included.
    const qint64 end = calstore::dayStart(to.addDays(1));
    auto st = tx.query("SELECT " + calstore::actionColumns() + " FROM CalendarAction a"
                       " JOIN CalendarNode n ON n.nodeId=a.calendarId"
                       " WHERE n.checkState<>0 AND a.startTime IS NOT NULL AND a.startTime<?"
                       " AND COALESCE(a.endTime, a.startTime)>=?"
                       " ORDER BY a.startTime, a.actionId",
                       end, begin);
    while (st.next()) {
        auto a = QSharedPointer<CalendarActionData>::create();
        calstore::readAction(st, *a);
        const Span s = spanOf(*a);
        // The query's >= keeps an event without length at exactly midnight, but it also lets in
        // one that ended at that moment. With `from` on Tuesday, Monday 22:00 to Tuesday 00:00
        // passes the query, yet its last day is Monday, so it is dropped here.
        if (s.last >= from && s.first <= to)
            out.append(a);
    }
    calstore::logError("day list", st.error());
    return st.ok();
}

// One row per event over the whole range: events that start earlier (and,
// on the same day, last longer) take the upper rows; each keeps the lowest
// row free on all its days in the range. Answers the rows of every day of
// the range; the records are shared between the days.
QVector<QList<QSharedPointer<CalendarActionData>>> layOutRange(const QDate &from, const QDate &to, bool &ok)
{
    QList<QSharedPointer<CalendarActionData>> events;
    ok = shownEvents(from, to, events);
    // By first day, then longer events first, so a three-day event starting at 15:00 goes above a
    // one-hour one at 09:00. Ties rely on the stable sort to keep the query's order.
    std::stable_sort(events.begin(), events.end(), [](const auto &a, const auto &b) {
        const Span sa = spanOf(*a);
        const Span sb = spanOf(*b);
        if (sa.first != sb.first)
            return sa.first < sb.first;
        const qint64 la = sa.first.daysTo(sa.last);
        const qint64 lb = sb.first.daysTo(sb.last);
        if (la != lb)
            return la > lb;
        return false;  // keep start-time order
    });
    // Both ends count: a range whose ends lie 41 days apart has 42 days.
    const qint64 days = from.daysTo(to) + 1;
    std::vector<std::vector<bool>> used(static_cast<size_t>(days));
    QVector<QList<QSharedPointer<CalendarActionData>>> rows(static_cast<int>(days));
    for (const auto &e : events) {
        const Span s = spanOf(*e);
        // Days outside the range are cut off. An event from two days before `from` to one day
        // after it has offsets -2 and 1, and takes indexes 0 to 1. shownEvents returned only
        // events that touch the range, so a never exceeds b.
        const qint64 a = std::max<qint64>(0, from.daysTo(s.first));
        const qint64 b = std::min<qint64>(days - 1, from.daysTo(s.last));
        size_t row = 0;
        for (;; ++row) {
            bool free = true;
            // A row beyond a day's used list is free, so the search always ends. If A holds row 0
            // on days 0 to 2 and B row 1 on day 1, then C on days 2 to 3 finds row 0 taken on day
            // 2 and gets row 1 on both days.
            for (qint64 d = a; d <= b && free; ++d)
                free = used[d].size() <= row || !used[d][row];
            if (free)
                break;
        }
        for (qint64 d = a; d <= b; ++d) {
            if (used[d].size() <= row)
                used[d].resize(row + 1, false);
            used[d][row] = true;
            QList<QSharedPointer<CalendarActionData>> &day = rows[static_cast<int>(d)];
            // Pads with nulls up to the event's row, so that list index and row stay equal. In the
            // example above, day 3 has a null at 0 and C at 1.
            while (day.size() <= static_cast<int>(row))
                day.append(QSharedPointer<CalendarActionData>());
            day[static_cast<int>(row)] = e;
        }
    }
    return rows;
}

// The rows of `day` from the laid-out range (laid out again when the store
// or the range changed), as new records with the day's position.
QList<QSharedPointer<CalendarActionData>> laidOutDay(const QDate &from, const QDate &to, const QDate &day, bool &ok)
{
    LaidOut &cache = laidOutRange();
    // Held during the layout too, so when several threads ask at once one does the work and the
    // others find it ready.
    std::lock_guard<std::mutex> lock(cache.mutex);
    ok = true;
    // Read before the query runs: if the version moves on during the layout, the cache keeps the
    // older number and the next call lays out again. Reading it afterwards could mark old rows as
    // current.
    const std::uint64_t version = calstore::writeVersion();
    if (!cache.valid || cache.from != from || cache.to != to || cache.version != version) {
        cache.days = layOutRange(from, to, ok);
        cache.valid = ok;
        cache.from = from;
        cache.to = to;
        cache.version = version;
    }
    QList<QSharedPointer<CalendarActionData>> out;
    const qint64 index = from.daysTo(day);
    if (index < 0 || index >= cache.days.size())
        return out;
    for (const auto &e : cache.days.at(static_cast<int>(index))) {
        // Free rows are passed on as nulls; dropping them would move the events below to another
        // row on this day.
        if (!e) {
            out.append(QSharedPointer<CalendarActionData>());
            continue;
        }
        // The cached record is shared by all days of the event and by later calls, while
        // dayPosition differs from day to day, so each caller gets a copy of its own.
        auto copy = QSharedPointer<CalendarActionData>::create(*e);
        copy->dayPosition = positionOn(spanOf(*e), day);
        out.append(copy);
    }
    return out;
}

} // namespace

bool CalendarDB::createAction(const QSharedPointer<CalendarActionData> &action, bool notify)
{
    if (!action)
        return false;
    auto db = database();
    if (!db)
        return false;
    int id = 0;
    {
        calstore::WriteScope written; // after the transaction below has ended
        auto tx = db->write();
        if (!calendarAccepts(tx, action->calendarId))
            return false;
        qint64 due = -1;
        bool done = true;
        // Turns the event's lead time into the moment it is due, and decides whether it starts as
        // handled; both are stored beside the event's own fields.
        calstore::reminderOnCreate(*action, nowSeconds(), due, done);
        id = calstore::insertAction(tx, *action, due, done);
        if (id <= 0 || !tx.commit())
            return false;
    }
    // Set only after the commit, so a failed call leaves the caller's id as it was.
    action->actionId = id;
    if (notify)
        calstore::postEventsChanged();
    return true;
}

bool CalendarDB::modifyAction(const QSharedPointer<CalendarActionData> &action, bool notify)
{
    if (!action)
        return false;
    auto db = database();
    if (!db)
        return false;
    {
        calstore::WriteScope written; // after the transaction below has ended
        auto tx = db->write();
        Stored old;
        // The old reminder must be read before updateAction overwrites it, and in the same
        // transaction. A missing event and a target that is not a calendar both end here with
        // nothing changed.
        if (!loadReminder(tx, action->actionId, old) || !calendarAccepts(tx, action->calendarId))
            return false;
        qint64 due = -1;
        bool done = true;
        // Needs the old due time, handled mark and again-lead beside the new event, because a
        // reminder that did not move keeps its state while one that moved becomes pending again.
        calstore::reminderOnModify(*action, nowSeconds(), old.due, old.done, old.remindAgain, old.againUnit,
                                   old.againCount, due, done);
        if (!calstore::updateAction(tx, *action, due, done) || !tx.commit())
            return false;
    }
    if (notify)
        calstore::postEventsChanged();
    return true;
}

bool CalendarDB::delAction(const QSharedPointer<CalendarActionData> &action)
{
    if (!action)
        return false;
    auto db = database();
    if (!db)
        return false;
    {
        calstore::WriteScope written; // after the transaction below has ended
        auto tx = db->write();
        // An unknown id deletes no row, which counts as failure, and no notice goes out.
        if (!tx.exec("DELETE FROM CalendarAction WHERE actionId=?", action->actionId) || tx.changes() != 1)
            return false;
        if (!tx.commit())
            return false;
    }
    calstore::postEventsChanged();
    return true;
}

bool CalendarDB::getAllCalendarActionByDate(const QDate &day, QList<QSharedPointer<CalendarActionData>> &actions)
{
    actions.clear();
    if (!day.isValid())
        return false;
    QDate from;
    QDate to;
    {
        // Both dates are copied under one lock, so they belong to the same range. The lock is
        // released before the slow layout, so a view that changes its range need not wait for it.
        Range &r = monthRange();
        std::lock_guard<std::mutex> lock(r.mutex);
        from = r.from;
        to = r.to;
    }
    bool ok = true;
    if (from.isValid() && from <= day && day <= to) {
        // This list may hold nulls for free rows, so callers must check each entry; the list built
        // below has none, which is why its loop can use every record directly.
        actions = laidOutDay(from, to, day, ok);
        return ok;
    }
    ok = shownEvents(day, day, actions);
    for (auto &a : actions)
        a->dayPosition = positionOn(spanOf(*a), day);
    return ok;
}

bool CalendarDB::hasAction(const QDate &day)
{
    if (!day.isValid())
        return false;
    QList<QSharedPointer<CalendarActionData>> events;
    // A failed query also answers false, just like a day without events.
    return shownEvents(day, day, events) && !events.isEmpty();
}

bool CalendarDB::setMonthViewRange(const QDate &from, const QDate &to)
{
    // A month view shows six weeks; anything far wider is not a month view
    // and would only make every day query slow.
    if (!from.isValid() || !to.isValid() || to < from || from.daysTo(to) > 366)
        return false;
    // A refused range leaves the former one in force. The laid-out days need no clearing here,
    // since laidOutDay compares the dates on its next call.
    Range &r = monthRange();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.from = from;
    r.to = to;
    return true;
}

bool CalendarDB::getCalendarByAction(const QSharedPointer<CalendarActionData> &action, QSharedPointer<CalendarData> &calendar)
{
    // Cleared first, so a caller's old calendar does not survive a failed lookup.
    calendar.reset();
    if (!action)
        return false;
    auto c = QSharedPointer<CalendarData>::create();
    if (!getCalendarByGroupID(action->calendarId, *c))
        return false;
    calendar = c;
    return true;
}

bool CalendarDB::gatRecentActionRemind(const QDateTime &from, QDateTime &next)
{
    if (!from.isValid())
        return false;
    auto db = database();
    if (!db)
        return false;
    auto tx = db->read();
    // Strictly later than `from`, while getAllActionRemindByTime includes its own time; passing
    // both the same moment therefore covers each pending reminder once.
    auto st = tx.query("SELECT MIN(remindDue) FROM CalendarAction WHERE remindDone=0 AND remindDue>?",
                       static_cast<qint64>(from.toSecsSinceEpoch()));
    // MIN over no rows still yields one row holding NULL, so the null check is what detects that
    // nothing is pending.
    if (!st.next() || st.isNull(0))
        return false;
    next = QDateTime::fromSecsSinceEpoch(st.get<qint64>(0));
    return true;
}

bool CalendarDB::getAllActionRemindByTime(const QDateTime &time, QList<QSharedPointer<CalendarActionData>> &due,
                                          QList<QSharedPointer<CalendarActionData>> &other)
{
    due.clear();
    other.clear();
    if (!time.isValid())
        return false;
    auto db = database();
    if (!db)
        return false;
    auto tx = db->read();
    // There is no lower bound, so reminders missed earlier keep coming back until
    // clearActionRemind marks them.
    auto st = tx.query("SELECT " + calstore::actionColumns() + " FROM CalendarAction"
                       " WHERE remindDone=0 AND remindDue IS NOT NULL AND remindDue<=? ORDER BY remindDue, actionId",
                       static_cast<qint64>(time.toSecsSinceEpoch()));
    while (st.next()) {
        auto a = QSharedPointer<CalendarActionData>::create();
        calstore::readAction(st, *a);
        due.append(a);
    }
    return st.ok();
}

bool CalendarDB::clearActionRemind(const QVector<unsigned int> &actionIds)
{
    auto db = database();
    if (!db)
        return false;
    {
        calstore::WriteScope written; // after the transaction below has ended
        auto tx = db->write();
        // Ids without an event update nothing and are no error. Clearing remindAgain with the mark
        // keeps a handled reminder from still asking for a repeat.
        for (unsigned int id : actionIds)
            tx.exec("UPDATE CalendarAction SET remindDone=1, remindAgain=0 WHERE actionId=?", id);
        if (!tx.commit())
            return false;
    }
    calstore::postEventsChanged();
    return true;
}
