// The calendar manager: the tree caches, the routing of changes and the
// reads it forwards to the store.
#include "calendar/CalendarMgr.h"

#include "calendar/CalendarSession.h"
#include "db/CalendarDB.h"

#include <QDebug>

namespace {

// Answers questions about the calendar tree from caches keyed by node id (child lists, parents,
// accounts), filled from CalendarDB on demand, and routes each change by the stored type of the
// node concerned. Changes to synchronised nodes are handed to the account's CalendarSession, and
// the methods that return a result then return false, because nothing was written locally. Changes
// to local nodes go straight to CalendarDB, whose answer is returned.
bool isSynchronised(int type)
{
    return type == AccountCalendarNode || type == SyncCalendarGroup || type == SyncCalendar;
}

bool isLocalGroup(int type)
{
    // The container and its groups take the same route for adding, modifying and renaming;
    // deleteNode() tests the types itself because the container must not be deleted.
    return type == LocalCalendarContainer || type == LocalCalendarGroup;
}

const std::vector<QSharedPointer<CalendarData>> &noChildren()
{
    // children() returns a reference, so its failure case needs a list that outlives the call.
    static const std::vector<QSharedPointer<CalendarData>> none;
    return none;
}

} // namespace

CalendarMgr *CalendarMgr::instance()
{
    static CalendarMgr *const manager = new CalendarMgr; // never freed
    return manager;
}

// ---- The tree.

const std::vector<QSharedPointer<CalendarData>> &CalendarMgr::children(int id)
{
    auto it = m_children.find(id);
    if (it != m_children.end())
        return it->second;
    std::vector<QSharedPointer<CalendarData>> list;
    // A failed read is not kept, so the next question asks the store again.
    if (!CalendarDB::getCalendarNode_subNode(id, list))
        return noChildren();
    // The reference points into m_children and is valid until that entry is erased, as
    // toggleCheckState() does; do not keep it across such a call.
    return m_children.emplace(id, std::move(list)).first->second;
}

int CalendarMgr::childCount(int id)
{
    return static_cast<int>(children(id).size());
}

int CalendarMgr::childAt(int id, int index) const
{
    // Being const, this does not load anything: ask childCount(id) or children(id) first, or the
    // answer is 0. With three children, indexes 0 to 2 give their ids and 3 gives 0.
    const auto it = m_children.find(id);
    if (it == m_children.end() || index < 0 || index >= static_cast<int>(it->second.size()))
        return 0;
    const auto &child = it->second[static_cast<size_t>(index)];
    return child ? child->nodeId : 0;
}

int CalendarMgr::parentOf(int id)
{
    const auto it = m_parents.find(id);
    // A cached -1 counts as unknown, so the store is asked again for a node whose parent was not
    // found earlier.
    if (it != m_parents.end() && it->second != -1)
        return it->second;
    int parent = -1;
    CalendarDB::getCalendarParentid(id, parent);
    m_parents[id] = parent;
    return parent;
}

int CalendarMgr::indexOf(int id)
{
    const int parent = parentOf(id);
    // Only negative values mean "no parent"; 0 passes as a parent id.
    if (parent < 0)
        return -1;
    const auto &list = children(parent);
    // Null entries are stepped over but still counted, so the index fits childAt() on the same
    // parent.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] && list[i]->nodeId == id)
            return static_cast<int>(i);
    return -1;
}

QSharedPointer<CalendarData> CalendarMgr::cachedRecord(int id)
{
    // A node's record is held in its parent's child list, so a node without a parent has none
    // here. The pointer returned is the cached object itself, not a copy.
    const int parent = parentOf(id);
    if (parent < 0)
        return {};
    for (const auto &child : children(parent))
        if (child && child->nodeId == id)
            return child;
    return {};
}

int CalendarMgr::groupNumber(int id, int kind)
{
    const QSharedPointer<CalendarData> record = cachedRecord(id);
    if (!record)
        return 0;
    switch (kind) {
    case KindType: return record->type;
    case KindFlags: return record->flags;
    // Type and flags come from the cached record, while the check state is worked out by the store
    // on each call.
    case KindCheckState: return CalendarDB::groupCheckState(record);
    default: return 0;
    }
}

QString CalendarMgr::groupText(int id, int kind)
{
    const QSharedPointer<CalendarData> record = cachedRecord(id);
    if (!record)
        return QString();
    switch (kind) {
    case KindName: return record->name;
    case KindColor: return record->color;
    default: return QString();
    }
}

int CalendarMgr::accountOfCalendar(int id)
{
    const auto it = m_accounts.find(id);
    if (it != m_accounts.end())
        return it->second;
    int account = -1;
    // A failed lookup is not cached, so an account that becomes known later is found by the next
    // call.
    if (!CalendarDB::getAccountIDByCalendarID(id, account))
        return -1;
    m_accounts[id] = account;
    return account;
}

void CalendarMgr::toggleCheckState(int id)
{
    // State and type are read before the erasing below, since both go through the parent's cached
    // child list.
    const int state = groupNumber(id, KindCheckState);
    const int type = groupNumber(id, KindType);
    if (type == LocalCalendar || type == SyncCalendar) {
        // The parent's partly-checked state is read again.
        m_children.erase(parentOf(id));
        m_children.erase(id);
    }
    // Only 2 goes to 0; every other state goes to 2, so 0 and 1 both end as 2. A node without a
    // record reads as 0 and is set to 2 as well.
    CalendarDB::updateCalendarCheckState(id, state == 2 ? 0 : 2);
}

// ---- Changes.

CalendarSession *CalendarMgr::sessionOf(int id, const char *where)
{
    // An unknown account arrives as -1. Callers must test the result for null and then send
    // nothing; `where` names them in the warning.
    CalendarSession *session = CalendarSession::forAccount(accountOfCalendar(id));
    if (!session)
        qWarning() << where << "no account for calendar node" << id << "- nothing sent";
    return session;
}

bool CalendarMgr::addCalendar(const QSharedPointer<CalendarData> &calendar)
{
    if (!calendar)
        return false;
    // The new calendar is not stored yet, so its parent's type decides the route.
    const int parentType = CalendarDB::getCalendarType(calendar->parentId);
    if (parentType == AccountCalendarNode || parentType == SyncCalendarGroup) {
        calendar->flags = 0;
        if (CalendarSession *session = sessionOf(calendar->parentId, "CalendarMgr::addCalendar"))
            session->createCalendar(calendar);
        // False here says that nothing was stored locally, not that the request failed; a missing
        // session gives the same answer.
        return false;
    }
    if (isLocalGroup(parentType)) {
        // Type and flags are set on the caller's shared object, whatever it carried before.
        calendar->type = LocalCalendar;
        calendar->flags = 0;
        return CalendarDB::createCalendar(calendar, true);
    }
    return false;
}

bool CalendarMgr::modifyCalendar(const QSharedPointer<CalendarData> &calendar)
{
    if (!calendar)
        return false;
    // The stored type chooses the route; calendar->type is not consulted.
    const int type = CalendarDB::getCalendarType(calendar->nodeId);
    if (isSynchronised(type)) {
        // The node's own account: an account's node (type 2) lies under the
        // root, which has none.
        if (CalendarSession *session = sessionOf(calendar->nodeId, "CalendarMgr::modifyCalendar"))
            session->modifyCalendar(calendar);
        return false;
    }
    if (isLocalGroup(type) || type == LocalCalendar)
        return CalendarDB::modifyCalendar(calendar, true);
    return false;
}

bool CalendarMgr::renameGroup(int id, const QString &name)
{
    if (!isLocalGroup(CalendarDB::getCalendarType(id)))
        return false;
    // Only id, name and type are filled in; the other fields reach the store with CalendarData's
    // defaults.
    CalendarData record;
    record.nodeId = id;
    record.name = name;
    record.type = LocalCalendarGroup;
    return CalendarDB::modifyCalendar(record);
}

bool CalendarMgr::deleteNode(int id)
{
    const int type = CalendarDB::getCalendarType(id);
    if (isSynchronised(type)) {
        // Looked up before the gid test, so a missing account is logged even if the gid ends the
        // call.
        CalendarSession *session = sessionOf(id, "CalendarMgr::deleteNode");
        CalendarData record;
        CalendarDB::getCalendarByGroupID(id, record);
        // A gid that is not a number names no calendar of the service: no
        // request at all rather than a delete of gid 0.
        if (!isCalendarGid(record.labelId)) {
            qWarning() << "CalendarMgr::deleteNode" << "calendar" << id << "has no service gid:" << record.labelId
                       << "- nothing sent";
            return false;
        }
        if (session)
            session->deleteCalendar(record.labelId.toLongLong());
        return false;
    }
    if (type == LocalCalendarGroup || type == LocalCalendar)
        return CalendarDB::delCalendar(id);
    return false;
}

bool CalendarMgr::addAction(const QSharedPointer<CalendarActionData> &action)
{
    if (!action)
        return false;
    // Only the two calendar types take actions; for a group, a container or an account's node the
    // result is false and nothing is sent or stored.
    const int type = CalendarDB::getCalendarType(action->calendarId);
    if (type == SyncCalendar) {
        if (CalendarSession *session = sessionOf(action->calendarId, "CalendarMgr::addAction"))
            session->createAction(action);
        return false;
    }
    if (type == LocalCalendar)
        return CalendarDB::createAction(action, true);
    return false;
}

void CalendarMgr::modifyAction(const QSharedPointer<CalendarActionData> &action)
{
    if (!action)
        return;
    const int type = CalendarDB::getCalendarType(action->calendarId);
    if (type == SyncCalendar) {
        if (CalendarSession *session = sessionOf(action->calendarId, "CalendarMgr::modifyAction"))
            session->updateAction(action);
    } else if (type == LocalCalendar) {
        CalendarDB::modifyAction(action, true);
    }
}

void CalendarMgr::deleteAction(const QSharedPointer<CalendarActionData> &action)
{
    if (!action)
        return;
    const int type = CalendarDB::getCalendarType(action->calendarId);
    if (type == SyncCalendar) {
        // The session is given the action's serverNumber as text in a list of one, whereas the
        // local store gets the whole action.
        if (CalendarSession *session = sessionOf(action->calendarId, "CalendarMgr::deleteAction"))
            session->deleteActions(QStringList{QString::number(action->serverNumber)});
    } else if (type == LocalCalendar) {
        CalendarDB::delAction(action);
    }
}

// ---- Forwarded to the store.

QList<QSharedPointer<CalendarActionData>> CalendarMgr::actionsByDate(const QDate &day)
{
    QList<QSharedPointer<CalendarActionData>> actions;
    // Whatever a failed read had already added is dropped, so callers get a complete list or an
    // empty one.
    if (!CalendarDB::getAllCalendarActionByDate(day, actions))
        actions.clear();
    return actions;
}

bool CalendarMgr::hasAction(const QDate &day)
{
    return CalendarDB::hasAction(day);
}

void CalendarMgr::setMonthViewRange(const QDate &from, const QDate &to)
{
    CalendarDB::setMonthViewRange(from, to);
}

bool CalendarMgr::leaderCalendarMembers(int id, QVector<QSharedPointer<CalendarLeaderMember>> &members)
{
    return CalendarDB::leaderCalendarMembers(id, members);
}

QSharedPointer<CalendarData> CalendarMgr::actionCalendar(const QSharedPointer<CalendarActionData> &action)
{
    QSharedPointer<CalendarData> calendar;
    if (!action || !CalendarDB::getCalendarByAction(action, calendar))
        return {};
    return calendar;
}

QString CalendarMgr::accountName(int id)
{
    CalendarData root;
    return CalendarDB::getCalendarRootDataByNodeID(id, root) ? root.name : QString();
}

int CalendarMgr::accountIdOf(int id)
{
    CalendarData record;
    // Reads the store on each call and gives 0 for an unknown node, unlike accountOfCalendar(),
    // which caches and gives -1.
    return CalendarDB::getCalendarByGroupID(id, record) ? record.accountId : 0;
}

QSharedPointer<CalendarData> CalendarMgr::calendarData(int id)
{
    // A fresh object rather than the cached one, so a caller can edit it without changing what the
    // tree shows.
    auto record = QSharedPointer<CalendarData>::create();
    if (!CalendarDB::getCalendarByGroupID(id, *record))
        return {};
    return record;
}

int CalendarMgr::fixedCalendar(int accountId)
{
    return CalendarDB::getFixedCalendarByAccountId(accountId);
}

bool CalendarMgr::calendarIdOfAccount(int accountId, int &id)
{
    // `id` is meaningful only when the result is true.
    return CalendarDB::getCalendarIDByAccountID(accountId, id);
}

bool CalendarMgr::hasSameNameCalendar(int id, const QString &name)
{
    return CalendarDB::hasSameNameCalendar(id, name);
}

bool CalendarMgr::clearActionRemind(const QVector<unsigned int> &actionIds)
{
    return CalendarDB::clearActionRemind(actionIds);
}

bool CalendarMgr::deleteAccountCalendars(int accountId)
{
    return CalendarDB::delCalendarByAccountID(accountId);
}
