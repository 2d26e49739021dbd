#pragma once
// Inside the calendar store: the open database, the column lists made from
// the records' field lists, row reading and binding, the bus notices of one
// operation, and the reminder rule.

#include "db/CalendarDB.h"

#include <sqlstore/Database.h>

#include <QDateTime>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace calstore {

// Raised after every write transaction of the store has ended (committed or
// not) and when a store is opened or closed: what was read under an older
// value may be stale. The month view's laid-out range is kept under it.
std::uint64_t writeVersion();
void bumpWriteVersion();
// Declared just before a write transaction in the same scope, so that it
// raises the version once the transaction has ended.
struct WriteScope {
    WriteScope() = default;
    ~WriteScope() { bumpWriteVersion(); }
    WriteScope(const WriteScope &) = delete;
    WriteScope &operator=(const WriteScope &) = delete;
};

// The open store (the default one opened on first use); null when it cannot
// be opened.
std::shared_ptr<sqlstore::Database> database();

// "labelId, type, ..." in field order, and the same for events.
const std::string &nodeColumns();
const std::string &actionColumns();
// Columns of CalendarNode / CalendarAction (fields only), for reads.
void readNode(const sqlstore::Statement &st, CalendarData &out);
void readAction(const sqlstore::Statement &st, CalendarActionData &out);

// Inserts a record with a new id; the id is answered, 0 on failure.
int insertNode(sqlstore::Transaction &tx, const CalendarData &record);
int insertAction(sqlstore::Transaction &tx, const CalendarActionData &action, qint64 remindDue, bool remindDone);
// Updates the stored fields, leaving out the named ones; false when the row
// does not exist or the statement fails.
bool updateNode(sqlstore::Transaction &tx, const CalendarData &record, const std::vector<std::string> &keep);
bool updateAction(sqlstore::Transaction &tx, const CalendarActionData &action, qint64 remindDue, bool remindDone);

bool loadNode(sqlstore::Transaction &tx, int id, CalendarData &out);
// The node and every node below it, the node first, as {id, parent}.
CalendarNodeChanges subtree(sqlstore::Transaction &tx, int id);
// The calendars (types 4 and 6) in the subtree of `id`, in id order.
std::vector<CalendarData> calendarsBelow(sqlstore::Transaction &tx, int id);
// The account's synchronised calendars (type 6), in id order.
bool loadSyncCalendars(sqlstore::Transaction &tx, int accountId, QVector<QSharedPointer<CalendarData>> &out);
// Deletes the nodes with their events; true when any event went with them.
bool deleteNodes(sqlstore::Transaction &tx, const CalendarNodeChanges &nodes, bool &eventsGone);

// The account's node (type 2), 0 when it has none.
int accountNode(sqlstore::Transaction &tx, int accountId);

// What one operation posts on the bus once it has committed.
struct Notices {
    CalendarNodeChanges added;
    CalendarNodeChanges removed;
    CalendarNodeChanges changed;
    bool actions = false;

    void add(CalendarNodeChanges &list, int id, int parent);
    void post() const;
};
// (13, 38) alone.
void postEventsChanged();

// The reminder time of an event (seconds), or -1 for none.
qint64 remindTime(const CalendarActionData &action, qint64 now);
// Reminder of a new event: its time and whether it starts handled.
void reminderOnCreate(const CalendarActionData &action, qint64 now, qint64 &due, bool &done);
// Reminder of a stored event being replaced by `action`.
void reminderOnModify(const CalendarActionData &action, qint64 now, qint64 oldDue, bool oldDone, int oldRemindAgain,
                      int oldAgainUnit, int oldAgainCount, qint64 &due, bool &done);

// Day bounds in seconds, local time.
qint64 dayStart(const QDate &day);

void logError(const char *where, const sqlstore::Error &error);

} // namespace calstore
