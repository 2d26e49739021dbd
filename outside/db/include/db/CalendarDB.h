#pragma once
// The calendar store: calendar nodes (the local container, groups, calendars,
// accounts' nodes), their events with reminders, sync tokens and the members
// of leader calendars. Used by the calendar core (manager and web sessions)
// through static operations; any thread may call them.
//
// File: "CalendarStore.db" in the program folder, an SQLite database of its
// own (not the notes library's "CalendarDb.fdb"), opened on first use.
// Tables, one column per record field under the field's own name (see
// visitCalendarFields / visitActionFields in message/CalendarData.h):
//   CalendarNode(nodeId INTEGER PRIMARY KEY AUTOINCREMENT, labelId, type,
//       name, ..., syncToken)
//   CalendarAction(actionId INTEGER PRIMARY KEY AUTOINCREMENT, calendarId
//       REFERENCES CalendarNode ON DELETE CASCADE, ... the other fields ...,
//       remindDue INTEGER, remindDone INTEGER)
//   CalendarLeaderMember(nodeId REFERENCES CalendarNode ON DELETE CASCADE,
//       position, uin, name, memberType)
// Date-times are whole seconds since 1970 UTC (NULL for a null one); a null
// text stays NULL, so every field, named or not, comes back as stored. Ids
// are never reused.
//
// Each operation is one transaction: it happens whole or not at all. A fresh
// store holds one local container (type 1) with one local calendar (type 4).
// Deleting a node deletes its subtree, their events and reminders with it.
//
// After each committed change the store itself posts on the bus, on the
// caller's thread, type 13 with:
//   39 calendars added, 40 calendars removed, 41 calendars changed: data a
//      CalendarNodeChanges* listing {calendar id, parent id} of each node;
//   38 events or reminders changed: no data.
// The `notify` flags below turn that off for one call.
//
// Check states: a calendar answers its stored state; a group answers 2 when
// all calendars below it are on, 0 when none is, else 1 (its stored state
// when it has none). Setting a group's state sets every node below it.
//
// Reminders: an event is due at startTime minus remindCount units
// (remindUnit -1: none). Stored with remindAgain 1, it is due again one
// again-lead (remindAgainUnit, remindAgainCount) after it was stored.
// A reminder stays pending until clearActionRemind marks it handled; a
// reminder whose time and event both lie in the past when it is stored
// starts handled. A changed event whose reminder time moved is pending again.
//
// Day lists: inside the range of setMonthViewRange every shown event keeps
// one row over all its days, so a day's list may hold null entries for free
// rows above used ones; outside it a day lists its events in start order.
// Events of calendars whose check state is 0 are not shown.

#include "message/CalendarData.h"

#include <QDate>
#include <QList>
#include <QStringList>
#include <QVector>

#include <string>
#include <vector>

// One node in the data of (13, 39), (13, 40) and (13, 41).
struct CalendarNodeChange {
    int calendarId = 0;
    int parentId = 0;
};
using CalendarNodeChanges = QVector<QSharedPointer<CalendarNodeChange>>;

class CalendarDB {
public:
    // The store's file name in the program folder.
    static const char *const kFileName;
    // The names (UTF-8) a new store gives its local container and the
    // calendar in it.
    static const char *const kSeededContainerName;
    static const char *const kSeededCalendarName;

    // Opens the store at `path` (empty: the program folder's file), closing
    // the one open before. Every operation opens the default store when none
    // is open. False when the file cannot be made or read as this store.
    static bool open(const std::string &path = std::string());
    static void close();

    // ---- Tree. Node id 0 is the root; children come in id order.
    static bool getCalendarNode_subNode(int id, std::vector<QSharedPointer<CalendarData>> &children);
    // parentId -1 when the node is not found.
    static bool getCalendarParentid(int id, int &parentId);
    // The node's type, 0 when it is not found.
    static int getCalendarType(int id);
    static bool getCalendarByGroupID(int id, CalendarData &record);
    static bool getCalendarDataByNodeID(int id, CalendarData &record);
    // The top node above `id` (an account's node or the local container).
    static bool getCalendarRootDataByNodeID(int id, CalendarData &root);
    static bool getAccountIDByCalendarID(int id, int &accountId);
    // The account's node (type 2), parent of its synchronised calendars;
    // 0 when the account has none.
    static int getFixedCalendarByAccountId(int accountId);
    // The same node's id; -1 and false when there is none.
    static bool getCalendarIDByAccountID(int accountId, int &id);
    // 0, 1 or 2 as above; 0 for a null record.
    static int groupCheckState(const QSharedPointer<CalendarData> &record);
    // State 0 or 2 (1 only for a group, which then changes alone).
    static bool updateCalendarCheckState(int id, int state);
    // True when a calendar of that name (compared trimmed) other than `id`
    // itself lies under the same top node as `id`: pass the parent group
    // when creating, the calendar when renaming.
    static bool hasSameNameCalendar(int id, const QString &name);
    static bool leaderCalendarMembers(int id, QVector<QSharedPointer<CalendarLeaderMember>> &members);
    // Replaces the members of a leader calendar.
    static bool setLeaderCalendarMembers(int id, const QVector<QSharedPointer<CalendarLeaderMember>> &members);

    // ---- Calendars.
    // Stores a new node under its parentId (0 or an existing node) and
    // writes its new id into nodeId.
    static bool createCalendar(const QSharedPointer<CalendarData> &record, bool notify = true);
    // Updates every field of the node `nodeId` but its id, parent and type.
    static bool modifyCalendar(const QSharedPointer<CalendarData> &record, bool notify = true);
    // Renames the node `record.nodeId` to `record.name`; nothing else of it
    // changes.
    static bool modifyCalendar(CalendarData &record);
    // Deletes the node and its subtree; the local container is never deleted.
    static bool delCalendar(int id);
    // Deletes every node whose labelId is `gid`, with their subtrees.
    static bool delCalendar(const QString &gid, bool notify = true);
    // Deletes the account's synchronised nodes (types 2, 5, 6); local nodes
    // stay. True also when there was nothing to delete.
    static bool delCalendarByAccountID(int accountId);

    // ---- Events. Events belong to a calendar (type 4 or 6).
    // Writes the new id into actionId.
    static bool createAction(const QSharedPointer<CalendarActionData> &action, bool notify = true);
    // Updates the event `actionId`.
    static bool modifyAction(const QSharedPointer<CalendarActionData> &action, bool notify = true);
    static bool delAction(const QSharedPointer<CalendarActionData> &action);
    // New records of the events shown on `day`, dayPosition set for it.
    static bool getAllCalendarActionByDate(const QDate &day, QList<QSharedPointer<CalendarActionData>> &actions);
    static bool hasAction(const QDate &day);
    // The first and last day the month view shows; false for an empty range.
    static bool setMonthViewRange(const QDate &from, const QDate &to);
    // The calendar of the event; false (and `calendar` null) when none.
    static bool getCalendarByAction(const QSharedPointer<CalendarActionData> &action, QSharedPointer<CalendarData> &calendar);

    // ---- Reminders.
    // The earliest pending reminder time strictly after `from`.
    static bool gatRecentActionRemind(const QDateTime &from, QDateTime &next);
    // `due`: every event whose pending reminder is due at or before `time`,
    // earliest first (also one missed while the client was closed).
    // `other` is always left empty.
    static bool getAllActionRemindByTime(const QDateTime &time, QList<QSharedPointer<CalendarActionData>> &due,
                                         QList<QSharedPointer<CalendarActionData>> &other);
    // Marks the events' reminders handled and clears their remindAgain.
    static bool clearActionRemind(const QVector<unsigned int> &actionIds);

    // ---- Synchronisation with the service.
    // Makes the account's synchronised calendars (type 6) those of the list,
    // matched by labelId: new ones are added, known ones updated (their
    // check state and sync token stay), missing ones deleted with their
    // events. Each goes under its parentId when that is the account's node
    // or one of its groups (type 5), else under the account's node, which is
    // made (type 2, named by the first record's `account` text) when missing.
    // Records with an empty labelId are skipped. `stored` receives the
    // account's calendars as stored.
    static bool syncCalendar(int accountId, const QList<QSharedPointer<CalendarData>> &calendars,
                             QList<QSharedPointer<CalendarData>> &stored);
    static bool getSyncCalendar(int accountId, QVector<QSharedPointer<CalendarData>> &calendars);
    // Delete events of synchronised calendars by actionGid, and by sequence
    // number (serverNumber, decimal text; 0 and non-numbers match nothing).
    static bool delActionByGid(const QStringList &gids);
    static bool delActionBySeqNo(const QStringList &seqNos);
    // Stores each event into the synchronised calendar whose labelId is its
    // calendarGid, replacing the one with the same actionGid there. Events
    // without a calendar or a gid are skipped and the answer is false; the
    // others are stored. Each stored event's actionId and calendarId are
    // written back into its record.
    static bool updateOrInsertAction(const QList<QSharedPointer<CalendarActionData>> &actions);
    // Sets the sync token of the synchronised calendars whose labelId is
    // `calendarGid`; false when there is none. Posts nothing.
    static bool modifySyncTokenByLabelGid(const QString &calendarGid, const QString &token);
};
