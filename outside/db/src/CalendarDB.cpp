// The calendar tree: queries, check states, and changes of calendar nodes.
#include "CalendarStore.h"

#include <algorithm>

using calstore::database;
using calstore::Notices;

namespace {

// Only these two types hold events and count towards a group's check state; groups, account nodes
// and the container do not.
bool isCalendar(int type)
{
    return type == LocalCalendar || type == SyncCalendar;
}

// The top node above `id` (or `id` itself), walking at most a tree's
// depth so that a damaged tree cannot loop.
bool rootOf(sqlstore::Transaction &tx, int id, CalendarData &root)
{
    CalendarData node;
    if (!calstore::loadNode(tx, id, node))
        return false;
    // A top node has parentId 0. For calendar 7 in group 3 under account node 2, the first step
    // moves to 3, the second to 2, and the loop stops there.
    for (int depth = 0; node.parentId != 0 && depth < 64; ++depth) {
        CalendarData parent;
        // When a parent's row cannot be loaded, the climb ends and the last node reached counts as
        // the top.
        if (!calstore::loadNode(tx, node.parentId, parent))
            break;
        node = parent;
    }
    root = node;
    return true;
}

bool deleteSubtrees(sqlstore::Transaction &tx, const std::vector<int> &ids, Notices &notices)
{
    for (int id : ids) {
        // The subtree is listed before anything is deleted, because the notice needs each node's
        // parent id and the rows that hold it are about to go.
        const CalendarNodeChanges nodes = calstore::subtree(tx, id);
        if (!calstore::deleteNodes(tx, nodes, notices.actions))
            return false;
        notices.removed += nodes;
    }
    return tx.ok();
}

// Deletes, in one transaction, the subtrees of the nodes a query selects
// (ids in its first column); false when it fails, or selects none while
// `needAny`. A node already gone with an earlier subtree is skipped.
template <class... A>
bool deleteSelected(bool needAny, bool notify, const char *sql, const A &...args)
{
    auto db = database();
    if (!db)
        return false;
    Notices notices;
    {
        // Locals are destroyed in reverse order, so this must stay declared before tx to outlive
        // it, on the early returns as well.
        calstore::WriteScope written; // after the transaction below has ended
        auto tx = db->write();
        // All ids are collected first, and the inner block ends the query before the deletes start
        // on the same table.
        std::vector<int> ids;
        {
            sqlstore::Statement st = tx.query(sql, args...);
            while (st.next())
                ids.push_back(st.get<int>(0));
        }
        // The conditions run from left to right, so commit is reached only when the selection and
        // every delete succeeded.
        if ((needAny && ids.empty()) || !deleteSubtrees(tx, ids, notices) || !tx.commit())
            return false;
    }
    // Posted after the block has closed, so listeners, which run on this thread, are told when the
    // transaction is over and may call the store again.
    if (notify)
        notices.post();
    return true;
}

} // namespace

bool CalendarDB::getCalendarNode_subNode(int id, std::vector<QSharedPointer<CalendarData>> &children)
{
    children.clear();
    auto db = database();
    if (!db)
        return false;
    auto tx = db->read();
    auto st = tx.query("SELECT " + calstore::nodeColumns() + " FROM CalendarNode WHERE parentId=? ORDER BY nodeId", id);
    while (st.next()) {
        auto c = QSharedPointer<CalendarData>::create();
        calstore::readNode(st, *c);
        children.push_back(c);
    }
    calstore::logError("getCalendarNode_subNode", st.error());
    // The loop ends at the last row as well as on an error, and this tells the two apart; after a
    // failure the list may hold only some of the children.
    return st.ok();
}

bool CalendarDB::getCalendarParentid(int id, int &parentId)
{
    CalendarData node;
    if (!getCalendarByGroupID(id, node)) {
        parentId = -1;
        return false;
    }
    parentId = node.parentId;
    return true;
}

int CalendarDB::getCalendarType(int id)
{
    CalendarData node;
    // Also 0 when the store cannot be opened, so 0 does not prove that the node is gone.
    return getCalendarByGroupID(id, node) ? node.type : 0;
}

bool CalendarDB::getCalendarByGroupID(int id, CalendarData &record)
{
    auto db = database();
    if (!db)
        return false;
    auto tx = db->read();
    return calstore::loadNode(tx, id, record);
}

bool CalendarDB::getCalendarDataByNodeID(int id, CalendarData &record)
{
    return getCalendarByGroupID(id, record);
}

bool CalendarDB::getCalendarRootDataByNodeID(int id, CalendarData &root)
{
    auto db = database();
    if (!db)
        return false;
    auto tx = db->read();
    return rootOf(tx, id, root);
}

bool CalendarDB::getAccountIDByCalendarID(int id, int &accountId)
{
    CalendarData node;
    // On failure accountId keeps the caller's value.
    if (!getCalendarByGroupID(id, node))
        return false;
    accountId = node.accountId;
    return true;
}

int CalendarDB::getFixedCalendarByAccountId(int accountId)
{
    auto db = database();
    if (!db || accountId <= 0)
        return 0;
    auto tx = db->read();
    return calstore::accountNode(tx, accountId);
}

bool CalendarDB::getCalendarIDByAccountID(int accountId, int &id)
{
    const int node = getFixedCalendarByAccountId(accountId);
    id = node > 0 ? node : -1;
    return node > 0;
}

int CalendarDB::groupCheckState(const QSharedPointer<CalendarData> &record)
{
    if (!record)
        return 0;
    auto db = database();
    // Without a store, or when the node is gone, the caller's own copy is the best answer left.
    // Otherwise the stored state wins over the record's, which may be out of date.
    if (!db)
        return record->checkState;
    auto tx = db->read();
    CalendarData node;
    if (!calstore::loadNode(tx, record->nodeId, node))
        return record->checkState;
    if (isCalendar(node.type))
        return node.checkState;
    const std::vector<CalendarData> calendars = calstore::calendarsBelow(tx, node.nodeId);
    const auto total = static_cast<std::ptrdiff_t>(calendars.size());
    // Any state but 0 counts as on. Calendars with states 2, 2 and 0 give total 3 and on 2, so the
    // group answers 1; with 2, 2 and 2 it answers 2.
    const auto on = std::count_if(calendars.begin(), calendars.end(), [](const CalendarData &c) { return c.checkState != 0; });
    if (total == 0)
        return node.checkState;
    return on == total ? 2 : on == 0 ? 0 : 1;
}

bool CalendarDB::updateCalendarCheckState(int id, int state)
{
    if (state < 0 || state > 2)
        return false;
    auto db = database();
    if (!db)
        return false;
    Notices notices;
    {
        calstore::WriteScope written; // after the transaction below has ended
        auto tx = db->write();
        CalendarData node;
        if (!calstore::loadNode(tx, id, node))
            return false;
        // A single calendar is either on or off; "partly on" makes sense only for a node with
        // others below it.
        if (isCalendar(node.type) && state == 1)
            return false;
        // A group's 1 ("partly on") is its own; 0 and 2 go down to every node.
        const CalendarNodeChanges nodes = state == 1 ? CalendarNodeChanges{} : calstore::subtree(tx, id);
        // State 1 leaves the list empty, so only the group's own row is written and its calendars
        // keep their states. groupCheckState reads that stored value only while no calendar lies
        // below the group.
        if (nodes.isEmpty()) {
            tx.exec("UPDATE CalendarNode SET checkState=? WHERE nodeId=?", state, id);
            notices.add(notices.changed, id, node.parentId);
        }
        for (const auto &n : nodes) {
            tx.exec("UPDATE CalendarNode SET checkState=? WHERE nodeId=?", state, n->calendarId);
            notices.add(notices.changed, n->calendarId, n->parentId);
        }
        if (!tx.commit())
            return false;
    }
    notices.post();
    return true;
}

bool CalendarDB::hasSameNameCalendar(int id, const QString &name)
{
    auto db = database();
    if (!db)
        return false;
    auto tx = db->read();
    CalendarData root;
    // False also comes back when the store or the node cannot be read, not only when the name is
    // free.
    if (!rootOf(tx, id, root))
        return false;
    const QString wanted = name.trimmed();
    // Skipping `id` lets a calendar keep its own name on a rename. Both names are trimmed but case
    // counts: " Team " clashes with "Team", while "team" does not.
    for (const CalendarData &c : calstore::calendarsBelow(tx, root.nodeId))
        if (c.nodeId != id && c.name.trimmed() == wanted)
            return true;
    return false;
}

bool CalendarDB::leaderCalendarMembers(int id, QVector<QSharedPointer<CalendarLeaderMember>> &members)
{
    members.clear();
    auto db = database();
    if (!db)
        return false;
    auto tx = db->read();
    // The positions are those setLeaderCalendarMembers wrote, so members come back in the order
    // they were given.
    auto st = tx.query("SELECT uin, name, memberType FROM CalendarLeaderMember WHERE nodeId=? ORDER BY position", id);
    while (st.next()) {
        auto m = QSharedPointer<CalendarLeaderMember>::create();
        std::string uin, name;
        st.row(uin, name, m->memberType);
        m->uin = QString::fromStdString(uin);
        m->name = QString::fromStdString(name);
        members.append(m);
    }
    return st.ok();
}

bool CalendarDB::setLeaderCalendarMembers(int id, const QVector<QSharedPointer<CalendarLeaderMember>> &members)
{
    auto db = database();
    if (!db)
        return false;
    calstore::WriteScope written; // after the transaction below has ended
    auto tx = db->write();
    CalendarData node;
    if (!calstore::loadNode(tx, id, node))
        return false;
    // The old list goes in the same transaction that writes the new one, so readers do not meet a
    // calendar with half its members. No notice is posted for this change.
    tx.exec("DELETE FROM CalendarLeaderMember WHERE nodeId=?", id);
    int position = 0;
    // The position advances only for members that are stored: the list A, null, B gets positions 0
    // and 1, without a gap.
    for (const auto &m : members)
        if (m)
            tx.exec("INSERT INTO CalendarLeaderMember(nodeId, position, uin, name, memberType) VALUES(?, ?, ?, ?, ?)",
                    id, position++, m->uin.toStdString(), m->name.toStdString(), m->memberType);
    return tx.commit();
}

bool CalendarDB::createCalendar(const QSharedPointer<CalendarData> &record, bool notify)
{
    if (!record)
        return false;
    auto db = database();
    if (!db)
        return false;
    Notices notices;
    int id = 0;
    {
        calstore::WriteScope written; // after the transaction below has ended
        auto tx = db->write();
        CalendarData parent;
        // Parent 0 is the root, which has no row to look up. Any other parent must exist, and
        // checking inside the write transaction keeps it from vanishing before the insert.
        if (record->parentId != 0 && !calstore::loadNode(tx, record->parentId, parent))
            return false;
        id = calstore::insertNode(tx, *record);
        if (id <= 0 || !tx.commit())
            return false;
    }
    // Set only after the commit, so the id never names a node that was not stored.
    record->nodeId = id;
    notices.add(notices.added, id, record->parentId);
    if (notify)
        notices.post();
    return true;
}

bool CalendarDB::modifyCalendar(const QSharedPointer<CalendarData> &record, bool notify)
{
    if (!record)
        return false;
    auto db = database();
    if (!db)
        return false;
    Notices notices;
    {
        calstore::WriteScope written; // after the transaction below has ended
        auto tx = db->write();
        CalendarData stored;
        // Loading the stored node rejects an unknown id and gives the true parent for the notice;
        // the record's parentId is not written and may differ.
        if (!calstore::loadNode(tx, record->nodeId, stored))
            return false;
        if (!calstore::updateNode(tx, *record, {"parentId", "type"}) || !tx.commit())
            return false;
        notices.add(notices.changed, stored.nodeId, stored.parentId);
    }
    if (notify)
        notices.post();
    return true;
}

bool CalendarDB::modifyCalendar(CalendarData &record)
{
    auto db = database();
    if (!db)
        return false;
    Notices notices;
    {
        calstore::WriteScope written; // after the transaction below has ended
        auto tx = db->write();
        CalendarData stored;
        if (!calstore::loadNode(tx, record.nodeId, stored))
            return false;
        // Only the name column is touched, so a caller may pass a record with just nodeId and name
        // filled in. Commit runs only if the update succeeded.
        if (!tx.exec("UPDATE CalendarNode SET name=? WHERE nodeId=?", record.name.toStdString(), record.nodeId)
            || !tx.commit())
            return false;
        notices.add(notices.changed, stored.nodeId, stored.parentId);
    }
    notices.post();
    return true;
}

bool CalendarDB::delCalendar(int id)
{
    // The type condition makes the local container select nothing, and with needAny set that turns
    // into false.
    return deleteSelected(true, true, "SELECT nodeId FROM CalendarNode WHERE nodeId=? AND type<>?", id,
                          static_cast<int>(LocalCalendarContainer));
}

bool CalendarDB::delCalendar(const QString &gid, bool notify)
{
    // An empty gid would otherwise select every node stored with an empty labelId.
    if (gid.isEmpty())
        return false;
    return deleteSelected(true, notify, "SELECT nodeId FROM CalendarNode WHERE labelId=? AND type<>?",
                          gid.toStdString(), static_cast<int>(LocalCalendarContainer));
}

bool CalendarDB::delCalendarByAccountID(int accountId)
{
    // needAny is false, so an account without nodes still succeeds. Ids grow with each insert, so
    // a parent made before its children comes first, and children that went with its subtree are
    // then skipped.
    return deleteSelected(false, true,
                          "SELECT nodeId FROM CalendarNode WHERE accountId=? AND type IN (?, ?, ?) ORDER BY nodeId",
                          accountId, static_cast<int>(AccountCalendarNode), static_cast<int>(SyncCalendarGroup),
                          static_cast<int>(SyncCalendar));
}
