// Synchronised calendars and events as the service reports them.
#include "CalendarStore.h"

#include <QMap>
#include <QSet>

using calstore::database;
using calstore::Notices;

namespace {

// The synchronised calendar an event from the service belongs to: the one
// its calendarId names when that calendar's labelId is the event's
// calendarGid, else the first with that labelId.
int syncCalendarOf(sqlstore::Transaction &tx, const CalendarActionData &a)
{
    if (a.calendarGid.isEmpty())
        return 0;
    // The comparison nodeId <> ? is 0 for the wanted calendar and 1 for others, so the wanted one
    // sorts first. If nodes 7 and 9 share the label and calendarId is 9, node 9 wins; if
    // calendarId is 3, both compare as 1 and the lower id, 7, is taken.
    auto st = tx.query("SELECT nodeId FROM CalendarNode WHERE type=? AND labelId=? ORDER BY nodeId <> ?, nodeId LIMIT 1",
                       static_cast<int>(SyncCalendar), a.calendarGid.toStdString(), a.calendarId);
    return st.next() ? st.get<int>(0) : 0;
}

// Runs `sql` (key, synchronised-calendar type) once per key in one
// transaction; posts (13, 38) when any event went.
template <class Key>
bool deleteSyncEvents(const char *sql, const std::vector<Key> &keys)
{
    auto db = database();
    if (!db)
        return false;
    bool any = false;
    {
        calstore::WriteScope written; // after the transaction below has ended
        auto tx = db->write();
        for (const Key &key : keys) {
            tx.exec(sql, key, static_cast<int>(SyncCalendar));
            // The change count belongs to the statement just run, so it is looked at inside the
            // loop, before the next key's delete replaces it.
            any = any || tx.changes() > 0;
        }
        if (!tx.commit())
            return false;
    }
    // Posted outside the block, so a listener that reads back finds the deletion committed and the
    // write version already raised.
    if (any)
        calstore::postEventsChanged();
    return true;
}

} // namespace

// Makes the account's stored calendars match the given list in one transaction: known labels are
// updated, new ones inserted, and the rest deleted with everything below them. Each early return
// leaves before the commit and before any notice is posted.
bool CalendarDB::syncCalendar(int accountId, const QList<QSharedPointer<CalendarData>> &calendars,
                              QList<QSharedPointer<CalendarData>> &stored)
{
    stored.clear();
    if (accountId <= 0)
        return false;
    auto db = database();
    if (!db)
        return false;
    Notices notices;
    {
        calstore::WriteScope written; // after the transaction below has ended
        auto tx = db->write();
        int accountNode = calstore::accountNode(tx, accountId);
        if (accountNode == 0) {
            CalendarData node;
            node.type = AccountCalendarNode;
            node.accountId = accountId;
            node.flags = 1;
            // The new account node takes its name from the first calendar that carries an account;
            // without one the name stays at the record's default.
            for (const auto &c : calendars)
                if (c && !c->account.isEmpty()) {
                    node.name = c->account;
                    node.account = c->account;
                    break;
                }
            accountNode = calstore::insertNode(tx, node);
            if (accountNode <= 0)
                return false;
            notices.add(notices.added, accountNode, 0);
        }

        // The account's calendars and groups as stored now.
        QMap<QString, int> known;  // labelId -> node id of a type 6 calendar
        // The account node counts as a valid parent beside the groups, so a calendar directly
        // under the account keeps its parent.
        QSet<int> groups{accountNode};
        {
            auto st = tx.query("SELECT nodeId, type, labelId FROM CalendarNode WHERE accountId=? AND type IN (?, ?)",
                               accountId, static_cast<int>(SyncCalendarGroup), static_cast<int>(SyncCalendar));
            while (st.next()) {
                int id = 0;
                int type = 0;
                std::string label;
                st.row(id, type, label);
                if (type == SyncCalendar)
                    known.insert(QString::fromStdString(label), id);
                else
                    groups.insert(id);
            }
        }

        // Node ids matched or inserted by this call. A known calendar that is not in here at the
        // end was not in the list and gets deleted.
        QSet<int> kept;
        for (const auto &c : calendars) {
            // The label is the only key for matching stored calendars, so an entry without one is
            // passed over.
            if (!c || c->labelId.isEmpty())
                continue;
            CalendarData record = *c;
            record.type = SyncCalendar;
            record.accountId = accountId;
            // A parent that is neither the account node nor one of this account's groups is
            // replaced. With account node 5 and group 8, a parentId of 12 becomes 5, so the
            // calendar stays inside the account's tree.
            if (!groups.contains(record.parentId))
                record.parentId = accountNode;
            const auto it = known.constFind(record.labelId);
            if (it != known.constEnd()) {
                record.nodeId = it.value();
                // The stored checkState and syncToken survive the update; the token has its own
                // writer, modifySyncTokenByLabelGid.
                if (!calstore::updateNode(tx, record, {"checkState", "syncToken"}))
                    return false;
                // A label listed twice is updated twice but announced once, and one inserted
                // earlier in this call stays announced as added only.
                if (!kept.contains(record.nodeId))
                    notices.add(notices.changed, record.nodeId, record.parentId);
                kept.insert(record.nodeId);
            } else {
                const int id = calstore::insertNode(tx, record);
                if (id <= 0)
                    return false;
                // Remembered at once, so that a second entry with the same label updates this row
                // and does not insert another.
                known.insert(record.labelId, id);
                kept.insert(id);
                notices.add(notices.added, id, record.parentId);
            }
        }

        for (auto it = known.constBegin(); it != known.constEnd(); ++it) {
            if (kept.contains(it.value()))
                continue;
            // Collected before the delete, because the ids and parents for the removal notice come
            // from the rows about to go.
            const CalendarNodeChanges nodes = calstore::subtree(tx, it.value());
            if (!calstore::deleteNodes(tx, nodes, notices.actions))
                return false;
            notices.removed += nodes;
        }
        // Read back inside the transaction, so the caller gets the assigned ids and the kept
        // checkState and syncToken. The result goes to stored only after the commit, which leaves
        // stored empty on failure.
        QVector<QSharedPointer<CalendarData>> now;
        if (!calstore::loadSyncCalendars(tx, accountId, now) || !tx.commit())
            return false;
        for (const auto &c : now)
            stored.append(c);
    }
    notices.post();
    return true;
}

// An account without synchronised calendars gives true with an empty list; false means the store
// could not be opened or the read failed.
bool CalendarDB::getSyncCalendar(int accountId, QVector<QSharedPointer<CalendarData>> &calendars)
{
    calendars.clear();
    auto db = database();
    if (!db)
        return false;
    auto tx = db->read();
    return calstore::loadSyncCalendars(tx, accountId, calendars);
}

// Only events in synchronised calendars go; a local event with the same gid stays. Gids that match
// nothing do not make the result false.
bool CalendarDB::delActionByGid(const QStringList &gids)
{
    std::vector<std::string> keys;
    for (const QString &gid : gids)
        if (!gid.isEmpty())
            keys.push_back(gid.toStdString());
    return deleteSyncEvents("DELETE FROM CalendarAction WHERE actionGid=?"
                            " AND calendarId IN (SELECT nodeId FROM CalendarNode WHERE type=?)",
                            keys);
}

bool CalendarDB::delActionBySeqNo(const QStringList &seqNos)
{
    std::vector<int> keys;
    for (const QString &text : seqNos) {
        bool ok = false;
        // Surrounding blanks are accepted and the base is fixed at ten: " 42 " gives 42, while
        // "0x2A" fails and is dropped without affecting the result.
        const int seqNo = text.trimmed().toInt(&ok, 10);
        // Local events all carry sequence number 0: it names none.
        if (ok && seqNo != 0)
            keys.push_back(seqNo);
    }
    return deleteSyncEvents("DELETE FROM CalendarAction WHERE serverNumber=?"
                            " AND calendarId IN (SELECT nodeId FROM CalendarNode WHERE type=?)",
                            keys);
}

// Stores each event it can place and skips the others. Given three events of which one has a bad
// gid, two are stored, the notice is posted and the answer is still false.
bool CalendarDB::updateOrInsertAction(const QList<QSharedPointer<CalendarActionData>> &actions)
{
    auto db = database();
    if (!db)
        return false;
    bool all = true;
    bool any = false;
    {
        calstore::WriteScope written; // after the transaction below has ended
        auto tx = db->write();
        // One clock reading serves the whole batch, so all its reminders are judged against the
        // same moment.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        for (const auto &in : actions) {
            if (!in || !isCalendarGid(in->actionGid)) {
                all = false;
                continue;
            }
            CalendarActionData a = *in;
            // The incoming calendarId is only a preference between calendars that share the label;
            // the id found in the store replaces it.
            a.calendarId = syncCalendarOf(tx, a);
            if (a.calendarId == 0) {
                all = false;
                continue;
            }
            int existing = 0;
            qint64 oldDue = -1;
            bool oldDone = true;
            int oldAgain = 0, oldAgainUnit = -1, oldAgainCount = 0;
            {
                // An event is identified by gid within its calendar, so the same gid in another
                // calendar is a separate event. The old reminder state is read here because the
                // update overwrites it.
                auto st = tx.query("SELECT actionId, remindDue, remindDone, remindAgain, remindAgainUnit, remindAgainCount"
                                   " FROM CalendarAction WHERE actionGid=? AND calendarId=? ORDER BY actionId LIMIT 1",
                                   a.actionGid.toStdString(), a.calendarId);
                if (st.next()) {
                    existing = st.get<int>(0);
                    // A stored NULL means no reminder and becomes -1, the form in which
                    // reminderOnModify compares times.
                    oldDue = st.isNull(1) ? -1 : st.get<qint64>(1);
                    st.get(2, oldDone);
                    st.get(3, oldAgain);
                    st.get(4, oldAgainUnit);
                    st.get(5, oldAgainCount);
                }
            }
            qint64 due = -1;
            bool done = true;
            if (existing) {
                a.actionId = existing;
                // The old values let a resend of an unchanged event keep its handled state, so the
                // user is not reminded again.
                calstore::reminderOnModify(a, now, oldDue, oldDone, oldAgain, oldAgainUnit, oldAgainCount, due, done);
                if (!calstore::updateAction(tx, a, due, done))
                    return false;
            } else {
                calstore::reminderOnCreate(a, now, due, done);
                a.actionId = calstore::insertAction(tx, a, due, done);
                if (a.actionId <= 0)
                    return false;
            }
            // The caller's record learns the ids under which the event is now stored.
            in->actionId = a.actionId;
            in->calendarId = a.calendarId;
            any = true;
        }
        if (!tx.commit())
            return false;
    }
    if (any)
        calstore::postEventsChanged();
    return all;
}

bool CalendarDB::modifySyncTokenByLabelGid(const QString &calendarGid, const QString &token)
{
    if (calendarGid.isEmpty())
        return false;
    auto db = database();
    if (!db)
        return false;
    calstore::WriteScope written; // after the transaction below has ended
    auto tx = db->write();
    // The account is not part of the condition, so each synchronised calendar with this label
    // receives the token.
    if (!tx.exec("UPDATE CalendarNode SET syncToken=? WHERE labelId=? AND type=?", token.toStdString(),
                 calendarGid.toStdString(), static_cast<int>(SyncCalendar)))
        return false;
    // Taken from the update before the commit runs. An unknown label still commits, but the answer
    // is false.
    const bool found = tx.changes() > 0;
    return tx.commit() && found;
}
