// The calendar store's file, schema, row mapping, notices and reminder rule.
#include "CalendarStore.h"

#include <base/LogInit.h>
#include <base/Notify.h>
#include <base/NotifyCodes.h>
#include <base/ProgramFolder.h>

#include <log4cpp/Category.hh>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <type_traits>

namespace calstore {

namespace {

// Picks the column type from the C++ type of a field. Numbers and flags are INTEGER, and so are
// dates, because bindField stores them as seconds since the epoch.
template <class T>
const char *sqlType()
{
    return std::is_same_v<T, QString> ? "TEXT" : "INTEGER";
}

// Writes one field by its C++ type. A null string becomes NULL while an empty one is stored as
// text, and readField restores that difference. The last branch takes dates, where an invalid one
// becomes NULL.
template <class T>
void bindField(sqlstore::Statement &st, int i, const T &v)
{
    if constexpr (std::is_same_v<T, QString>) {
        if (v.isNull())
            st.bindNull(i);
        else
            st.bind(i, v.toStdString());
    } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int>) {
        st.bind(i, v);
    } else {
        if (v.isValid())
            st.bind(i, static_cast<std::int64_t>(v.toSecsSinceEpoch()));
        else
            st.bindNull(i);
    }
}

// The counterpart of bindField: NULL comes back as a null string or an invalid date. A change to
// how one of them stores a type has to be made in both.
template <class T>
void readField(const sqlstore::Statement &st, int c, T &v)
{
    if constexpr (std::is_same_v<T, QString>) {
        v = st.isNull(c) ? QString() : QString::fromStdString(st.get<std::string>(c));
    } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int>) {
        st.get(c, v);
    } else {
        v = st.isNull(c) ? QDateTime() : QDateTime::fromSecsSinceEpoch(st.get<std::int64_t>(c));
    }
}

// Wraps the field visitor in an object, because a set of overloads or a template cannot be passed
// as an argument by itself. The helpers below can then serve both record types.
struct NodeFields {
    template <class R, class V>
    void operator()(R &r, V &&v) const { visitCalendarFields(r, v); }
};
struct ActionFields {
    template <class R, class V>
    void operator()(R &r, V &&v) const { visitActionFields(r, v); }
};

// Visits a default record just to collect the names. Their order is the visitor's order, on which
// the column lists, the placeholders and the positions used for reading all rely.
template <class Record, class Fields>
std::vector<std::string> fieldNames(Fields fields)
{
    std::vector<std::string> names;
    Record r;
    fields(r, [&names](const char *name, const auto &) { names.emplace_back(name); });
    return names;
}

// Puts the suffix after each name: a and b with "=?" give "a=?, b=?", and with an empty suffix "a,
// b".
std::string join(const std::vector<std::string> &names, const std::string &suffix)
{
    std::string s;
    for (const auto &n : names) {
        if (!s.empty())
            s += ", ";
        s += n + suffix;
    }
    return s;
}

// Builds the column part of CREATE TABLE from the record's fields. The field called idName becomes
// the key, and extra is appended as it stands, so it has to bring its own leading comma.
template <class Record, class Fields>
std::string columnDefinitions(Fields fields, const char *idName, const char *extra)
{
    std::string s;
    Record r;
    fields(r, [&](const char *name, const auto &value) {
        if (!s.empty())
            s += ", ";
        s += name;
        // AUTOINCREMENT keeps SQLite from giving the id of a deleted row to a later one, so an old
        // id cannot come to mean a different calendar or event.
        if (std::string(name) == idName)
            s += " INTEGER PRIMARY KEY AUTOINCREMENT";
        else
            s += std::string(" ") + sqlType<std::decay_t<decltype(value)>>();
        if (std::string(name) == "calendarId")
            s += " NOT NULL REFERENCES CalendarNode(nodeId) ON DELETE CASCADE";
    });
    return s + extra;
}

// IF NOT EXISTS lets the same text run on a file that already has the tables. It leaves such
// tables as they are, so a field added to a visitor does not by itself add a column to an existing
// file.
std::string schema()
{
    return "CREATE TABLE IF NOT EXISTS CalendarNode("
           + columnDefinitions<CalendarData>(NodeFields(), "nodeId", "")
           + ");"
             "CREATE INDEX IF NOT EXISTS CalendarNodeByParent ON CalendarNode(parentId);"
             "CREATE INDEX IF NOT EXISTS CalendarNodeByLabel ON CalendarNode(labelId);"
             "CREATE INDEX IF NOT EXISTS CalendarNodeByAccount ON CalendarNode(accountId);"
             "CREATE TABLE IF NOT EXISTS CalendarAction("
           + columnDefinitions<CalendarActionData>(ActionFields(), "actionId",
                                                   ", remindDue INTEGER, remindDone INTEGER NOT NULL DEFAULT 0")
           + ");"
             "CREATE INDEX IF NOT EXISTS CalendarActionByCalendar ON CalendarAction(calendarId);"
             "CREATE INDEX IF NOT EXISTS CalendarActionByStart ON CalendarAction(startTime);"
             "CREATE INDEX IF NOT EXISTS CalendarActionByGid ON CalendarAction(actionGid);"
             "CREATE INDEX IF NOT EXISTS CalendarActionBySeqNo ON CalendarAction(serverNumber);"
             "CREATE INDEX IF NOT EXISTS CalendarActionByRemind ON CalendarAction(remindDue);"
             "CREATE TABLE IF NOT EXISTS CalendarLeaderMember("
             "nodeId INTEGER NOT NULL REFERENCES CalendarNode(nodeId) ON DELETE CASCADE,"
             " position INTEGER NOT NULL, uin TEXT, name TEXT, memberType INTEGER);"
             "CREATE INDEX IF NOT EXISTS CalendarLeaderMemberByNode ON CalendarLeaderMember(nodeId);";
}

// The local container and its calendar, so that a new user can add events.
bool seed(sqlstore::Database &db)
{
    calstore::WriteScope written; // after the transaction below has ended
    auto tx = db.write();
    auto st = tx.query("SELECT COUNT(*) FROM CalendarNode WHERE type=?", static_cast<int>(LocalCalendarContainer));
    const bool seeded = st.next() && st.get<int>(0) > 0;
    // Lets go of the count query, so that it is not still open during the inserts and the commit.
    st = sqlstore::Statement();
    if (seeded)
        return tx.commit();
    CalendarData container;
    container.type = LocalCalendarContainer;
    container.name = QString::fromUtf8(CalendarDB::kSeededContainerName);
    container.color = QStringLiteral("#3f8ae0");
    // The container goes in first because the calendar needs its id as parent.
    const int containerId = insertNode(tx, container);
    CalendarData calendar;
    calendar.type = LocalCalendar;
    calendar.name = QString::fromUtf8(CalendarDB::kSeededCalendarName);
    calendar.color = QStringLiteral("#3f8ae0");
    calendar.parentId = containerId;
    insertNode(tx, calendar);
    return tx.commit();
}

// The mutex guards the pointer, not the work done through it. Callers hold their own shared
// reference, so a database in use outlives a close or a reopen.
struct State {
    std::mutex mutex;
    std::shared_ptr<sqlstore::Database> db;
};

State &state()
{
    // Built on first use, which C++ makes thread-safe and which does not depend on the order of
    // static initialisation between source files.
    static State s;
    return s;
}

// Runs with the state mutex held by database() or open(). Nothing called from here may call
// database(), since the mutex is not recursive and the thread would block itself.
std::shared_ptr<sqlstore::Database> openAt(const std::string &path)
{
    sqlstore::Options o(path);
    o.schema = schema();
    // SQLite does not enforce foreign keys unless told to, and without this the ON DELETE CASCADE
    // clauses in the schema would do nothing.
    o.foreignKeys = true;
    o.onError = [](int code, const std::string &message) {
        mail_storage_log.error("CalendarDB: SQLite error %d: %s", code, message.c_str());
    };
    auto db = std::make_shared<sqlstore::Database>(o);
    const sqlstore::OpenResult r = db->open();
    if (r != sqlstore::OpenResult::Opened && r != sqlstore::OpenResult::Created) {
        mail_storage_log.error("CalendarDB: cannot open %s", path.c_str());
        return nullptr;
    }
    // A store that opened but could not be seeded is dropped too, so callers do not get a half
    // prepared one.
    if (!seed(*db)) {
        mail_storage_log.error("CalendarDB: cannot set up %s", path.c_str());
        return nullptr;
    }
    return db;
}

} // namespace

namespace {
std::atomic<std::uint64_t> g_writeVersion{0};
} // namespace

std::uint64_t writeVersion()
{
    return g_writeVersion.load();
}

void bumpWriteVersion()
{
    ++g_writeVersion;
}

// A failed open leaves the pointer null, so the next call tries again. After close() the next call
// opens the default file, even if open() had been given another path.
std::shared_ptr<sqlstore::Database> database()
{
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.db)
        s.db = openAt(ProgramFolder() + "/" + CalendarDB::kFileName);
    return s.db;
}

const std::string &nodeColumns()
{
    // Joined once and then shared, as the field list is fixed at compile time.
    static const std::string s = join(fieldNames<CalendarData>(NodeFields()), "");
    return s;
}

const std::string &actionColumns()
{
    static const std::string s = join(fieldNames<CalendarActionData>(ActionFields()), "");
    return s;
}

// Reads by position from column 0, so the query has to select nodeColumns() first and in that
// order. Further columns may follow them.
void readNode(const sqlstore::Statement &st, CalendarData &out)
{
    int c = 0;
    visitCalendarFields(out, [&](const char *, auto &value) { readField(st, c++, value); });
}

void readAction(const sqlstore::Statement &st, CalendarActionData &out)
{
    int c = 0;
    visitActionFields(out, [&](const char *, auto &value) { readField(st, c++, value); });
}

int insertNode(sqlstore::Transaction &tx, const CalendarData &record)
{
    // One question mark per field: three fields would give "?, ?, ?". Columns and markers come
    // from the same visitor and therefore agree in number and order.
    static const std::string sql = "INSERT INTO CalendarNode(" + nodeColumns() + ") VALUES("
        + join(std::vector<std::string>(fieldNames<CalendarData>(NodeFields()).size(), "?"), "") + ")";
    auto st = tx.prepare(sql);
    int i = 0;
    visitCalendarFields(record, [&](const char *name, const auto &value) {
        // Parameters count from 1, unlike the result columns in readNode, which count from 0;
        // hence the increment before binding.
        ++i;
        // A NULL key makes SQLite assign the id, so whatever nodeId the record carries is ignored.
        if (std::string(name) == "nodeId")
            st.bindNull(i);
        else
            bindField(st, i, value);
    });
    if (!st.exec())
        return 0;
    return static_cast<int>(tx.lastInsertId());
}

namespace {

// "INSERT ... VALUES(?, ...)" for events, with the reminder columns.
const std::string &actionInsertSql()
{
    // The two extra markers are for remindDue and remindDone, which are columns of the table but
    // not fields of the record.
    static const std::string sql = "INSERT INTO CalendarAction(" + actionColumns() + ", remindDue, remindDone) VALUES("
        + join(std::vector<std::string>(fieldNames<CalendarActionData>(ActionFields()).size() + 2, "?"), "") + ")";
    return sql;
}

// Leaves i at the last parameter used, so that bindRemind can carry on from there. With skipId the
// id takes no position, as the UPDATE has no marker for it among its assignments; without it the
// id is bound as NULL for an insert.
void bindActionFields(sqlstore::Statement &st, const CalendarActionData &action, int &i, bool skipId)
{
    visitActionFields(action, [&](const char *name, const auto &value) {
        if (skipId && std::string(name) == "actionId")
            return;
        ++i;
        if (std::string(name) == "actionId")
            st.bindNull(i);
        else
            bindField(st, i, value);
    });
}

// A negative time means no reminder and is stored as NULL. The order, time and then flag, matches
// the end of both the INSERT and the UPDATE column lists.
void bindRemind(sqlstore::Statement &st, int &i, qint64 due, bool done)
{
    ++i;
    if (due < 0)
        st.bindNull(i);
    else
        st.bind(i, static_cast<std::int64_t>(due));
    st.bind(++i, done);
}

} // namespace

int insertAction(sqlstore::Transaction &tx, const CalendarActionData &action, qint64 remindDue, bool remindDone)
{
    auto st = tx.prepare(actionInsertSql());
    int i = 0;
    bindActionFields(st, action, i, false);
    bindRemind(st, i, remindDue, remindDone);
    if (!st.exec())
        return 0;
    return static_cast<int>(tx.lastInsertId());
}

bool updateNode(sqlstore::Transaction &tx, const CalendarData &record, const std::vector<std::string> &keep)
{
    // The key is left out of the assignments whatever the caller names; it is only used to find
    // the row.
    auto kept = [&keep](const std::string &name) {
        return name == "nodeId" || std::find(keep.begin(), keep.end(), name) != keep.end();
    };
    std::vector<std::string> set;
    for (const auto &n : fieldNames<CalendarData>(NodeFields()))
        if (!kept(n))
            set.push_back(n);
    // Prepared afresh on each call, because the assignments depend on which fields the caller
    // keeps.
    auto st = tx.prepare("UPDATE CalendarNode SET " + join(set, "=?") + " WHERE nodeId=?");
    int i = 0;
    // Applies the same test in the same field order as the loop that built the statement, so each
    // value meets its own marker.
    visitCalendarFields(record, [&](const char *name, const auto &value) {
        if (!kept(name))
            bindField(st, ++i, value);
    });
    st.bind(++i, record.nodeId);
    // SQLite counts a matched row even when its values stay the same, so a count of one means the
    // row exists, not that something differed.
    return st.exec() && tx.changes() == 1;
}

bool updateAction(sqlstore::Transaction &tx, const CalendarActionData &action, qint64 remindDue, bool remindDone)
{
    // Unlike updateNode there is no list of kept fields, so the text is the same for each call and
    // is built once.
    static const std::string sql = [] {
        std::vector<std::string> set;
        for (const auto &n : fieldNames<CalendarActionData>(ActionFields()))
            if (n != "actionId")
                set.push_back(n);
        set.emplace_back("remindDue");
        set.emplace_back("remindDone");
        return "UPDATE CalendarAction SET " + join(set, "=?") + " WHERE actionId=?";
    }();
    auto st = tx.prepare(sql);
    int i = 0;
    bindActionFields(st, action, i, true);
    bindRemind(st, i, remindDue, remindDone);
    // The id is the last marker, after the fields and both reminder values.
    st.bind(++i, action.actionId);
    return st.exec() && tx.changes() == 1;
}

bool loadNode(sqlstore::Transaction &tx, int id, CalendarData &out)
{
    auto st = tx.query("SELECT " + nodeColumns() + " FROM CalendarNode WHERE nodeId=?", id);
    // When there is no such row, out is left untouched.
    if (!st.next())
        return false;
    readNode(st, out);
    return true;
}

// Starts at the node and repeatedly adds the children of what it has found. If node 5 under 2 has
// children 7 and 8, the pairs are {5, 2}, {7, 5} and {8, 5}. An unknown id gives an empty list.
CalendarNodeChanges subtree(sqlstore::Transaction &tx, int id)
{
    CalendarNodeChanges nodes;
    // UNION (not UNION ALL) ends the walk even if a stored tree had a loop.
    auto st = tx.query("WITH RECURSIVE sub(id, parent) AS ("
                       " SELECT nodeId, parentId FROM CalendarNode WHERE nodeId=?"
                       " UNION SELECT n.nodeId, n.parentId FROM CalendarNode n JOIN sub ON n.parentId=sub.id)"
                       " SELECT id, parent FROM sub",
                       id);
    while (st.next()) {
        auto c = QSharedPointer<CalendarNodeChange>::create();
        st.row(c->calendarId, c->parentId);
        nodes.append(c);
    }
    return nodes;
}

std::vector<CalendarData> calendarsBelow(sqlstore::Transaction &tx, int id)
{
    std::vector<CalendarData> calendars;
    // The walk starts from the id itself, so a calendar passed in is part of its own result.
    // Containers and groups are walked through, but the type filter keeps them out of the answer.
    auto st = tx.query("WITH RECURSIVE sub(id) AS (SELECT ? UNION"
                       " SELECT n.nodeId FROM CalendarNode n JOIN sub ON n.parentId=sub.id)"
                       " SELECT " + nodeColumns() + " FROM CalendarNode"
                       " WHERE nodeId IN sub AND type IN (?, ?) ORDER BY nodeId",
                       id, static_cast<int>(LocalCalendar), static_cast<int>(SyncCalendar));
    while (st.next()) {
        calendars.emplace_back();
        readNode(st, calendars.back());
    }
    return calendars;
}

bool loadSyncCalendars(sqlstore::Transaction &tx, int accountId, QVector<QSharedPointer<CalendarData>> &out)
{
    out.clear();
    auto st = tx.query("SELECT " + nodeColumns() + " FROM CalendarNode WHERE accountId=? AND type=? ORDER BY nodeId",
                       accountId, static_cast<int>(SyncCalendar));
    while (st.next()) {
        auto c = QSharedPointer<CalendarData>::create();
        readNode(st, *c);
        out.append(c);
    }
    // The loop ends both at the last row and on an error; this tells the two apart.
    return st.ok();
}

// The flag is only ever set, not cleared, so a caller can pass the same one through several calls,
// as syncCalendar does for each calendar it drops.
bool deleteNodes(sqlstore::Transaction &tx, const CalendarNodeChanges &nodes, bool &eventsGone)
{
    for (const auto &n : nodes) {
        // Events are deleted by a statement of their own before the node. SQLite leaves rows
        // removed by a cascade out of the change count, so relying on the cascade would hide that
        // events went.
        if (!tx.exec("DELETE FROM CalendarAction WHERE calendarId=?", n->calendarId))
            return false;
        if (tx.changes() > 0)
            eventsGone = true;
        if (!tx.exec("DELETE FROM CalendarNode WHERE nodeId=?", n->calendarId))
            return false;
    }
    return tx.ok();
}

void Notices::add(CalendarNodeChanges &list, int id, int parent)
{
    auto c = QSharedPointer<CalendarNodeChange>::create();
    c->calendarId = id;
    c->parentId = parent;
    list.append(c);
}

// Meant to be called after the commit, as listeners may read the store at once. Empty lists post
// nothing, and the events notice comes last, when the calendar changes are already known.
void Notices::post() const
{
    // The listener may keep nothing past the call; it gets its own copy.
    if (!added.isEmpty()) {
        CalendarNodeChanges copy = added;
        ExecNotify(kNotifyCalendarData, kCalendarsAdded, &copy);
    }
    if (!changed.isEmpty()) {
        CalendarNodeChanges copy = changed;
        ExecNotify(kNotifyCalendarData, kCalendarsChanged, &copy);
    }
    if (!removed.isEmpty()) {
        CalendarNodeChanges copy = removed;
        ExecNotify(kNotifyCalendarData, kCalendarsRemoved, &copy);
    }
    if (actions)
        postEventsChanged();
}

void postEventsChanged()
{
    ExecNotify(kNotifyCalendarData, kCalendarRemindersChanged, nullptr);
}

int accountNode(sqlstore::Transaction &tx, int accountId)
{
    // The lowest id wins if an account should have more than one node, so repeated calls agree.
    auto st = tx.query("SELECT nodeId FROM CalendarNode WHERE type=? AND accountId=? ORDER BY nodeId LIMIT 1",
                       static_cast<int>(AccountCalendarNode), accountId);
    return st.next() ? st.get<int>(0) : 0;
}

namespace {

// Seconds of one reminder unit, or -1 for "no reminder" and unknown units.
qint64 unitSeconds(int unit)
{
    switch (unit) {
    case 0: return 60;
    case 1: return 3600;
    case 2: return 86400;
    default: return -1;
    }
}

// A negative count is treated as zero. Unit 1 with count 2 gives 7200 seconds, unit 0 with count
// -5 gives 0, and -1 is left to mean no reminder.
qint64 lead(int unit, int count)
{
    const qint64 u = unitSeconds(unit);
    return u < 0 ? -1 : u * std::max(count, 0);
}

} // namespace

// Counts back from the start: with a start of 100000 seconds, unit 0 and count 15, the result is
// 100000 - 900 = 99100. An event without a valid start has no reminder.
qint64 remindTime(const CalendarActionData &action, qint64)
{
    const qint64 l = lead(action.remindUnit, action.remindCount);
    if (l < 0 || !action.startTime.isValid())
        return -1;
    return action.startTime.toSecsSinceEpoch() - l;
}

namespace {

// Counts forward from now, whereas remindTime counts back from the event's start.
qint64 againTime(const CalendarActionData &action, qint64 now)
{
    if (action.remindAgain != 1)
        return -1;
    const qint64 l = lead(action.remindAgainUnit, action.remindAgainCount);
    return l < 0 ? -1 : now + l;
}

// A reminder is handled from the start when both it and its event are
// already past: nobody wants to be told about last week's meeting.
bool startsHandled(const CalendarActionData &action, qint64 due, qint64 now)
{
    // Both times have to be past. With now at 1000, due at 900 and a start of 1100, the reminder
    // is late but still useful, so it stays open. No due time counts as handled, since there is
    // nothing to show.
    return due < 0 || (due < now && action.startTime.isValid() && action.startTime.toSecsSinceEpoch() < now);
}

} // namespace

void reminderOnCreate(const CalendarActionData &action, qint64 now, qint64 &due, bool &done)
{
    // A "remind again" request takes precedence over the ordinary reminder and is never handled
    // from the start.
    const qint64 again = againTime(action, now);
    if (again >= 0) {
        due = again;
        done = false;
        return;
    }
    due = remindTime(action, now);
    done = startsHandled(action, due, now);
}

void reminderOnModify(const CalendarActionData &action, qint64 now, qint64 oldDue, bool oldDone, int oldRemindAgain,
                      int oldAgainUnit, int oldAgainCount, qint64 &due, bool &done)
{
    const qint64 again = againTime(action, now);
    if (again >= 0) {
        // A repeated "remind again" re-arms; an unrelated edit of an event
        // already waiting for its repeated reminder keeps that time.
        const bool sameRequest = oldRemindAgain == 1 && oldAgainUnit == action.remindAgainUnit
            && oldAgainCount == action.remindAgainCount && !oldDone && oldDue > now;
        // With now at 1000 and ten minutes asked for, the reminder is due at 1600. An edit at 1200
        // with the same request keeps 1600 and does not push it to 1800. Once 1600 has come or the
        // reminder is handled, the same request counts from now again.
        due = sameRequest ? oldDue : again;
        done = false;
        return;
    }
    due = remindTime(action, now);
    // An unchanged time keeps its state, so editing a title does not bring back a dismissed
    // reminder. A moved start or another lead time is judged like a new event.
    if (due == oldDue)
        done = oldDone;
    else
        done = startsHandled(action, due, now);
}

qint64 dayStart(const QDate &day)
{
    // Midnight is taken in the local time zone, so two neighbouring days are not 86400 seconds
    // apart where the clocks change between them.
    return QDateTime(day, QTime(0, 0)).toSecsSinceEpoch();
}

void logError(const char *where, const sqlstore::Error &error)
{
    // Does nothing when the error is unset, so callers can pass the last error without testing it
    // first.
    if (error)
        mail_storage_log.error("CalendarDB::%s failed: %s", where, error.message.c_str());
}

} // namespace calstore

// ---- Opening and closing

const char *const CalendarDB::kFileName = "CalendarStore.db";
// Written into the file when it is seeded. seed() looks for the container by type, not by name, so
// a changed text shows only in stores seeded afterwards.
const char *const CalendarDB::kSeededContainerName = "本地日历";
const char *const CalendarDB::kSeededCalendarName = "我的日历";

bool CalendarDB::open(const std::string &path)
{
    auto &s = calstore::state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Gives up the previous store before the new one is opened, so this state does not hold both
    // at once, even when the path is the same.
    s.db.reset();
    s.db = calstore::openAt(path.empty() ? ProgramFolder() + "/" + kFileName : path);
    // Raised on failure too: the previous store is gone either way, and what was read from it no
    // longer holds.
    calstore::bumpWriteVersion();
    return s.db != nullptr;
}

void CalendarDB::close()
{
    auto &s = calstore::state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Drops only this reference. An operation that already took the pointer from database() can
    // finish, and the database object goes away with its last holder.
    s.db.reset();
    calstore::bumpWriteVersion();
}
