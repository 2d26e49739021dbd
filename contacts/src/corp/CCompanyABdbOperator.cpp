// The corporate directory operator: account nodes, the folder tree,
// corporations, departments and the deleted-user sync marks.

#include "ribbonet/CCompanyABdbOperator.h"

#include "CorpOperatorPrivate.h"

#include "../db/CAddressBookDB.h"
#include "../ops/ABRows.h"
#include "../ops/OperatorPrivate.h"

#include <QCoreApplication>

#include <set>

namespace {

// A department chain longer than this, or one that comes back to an id it
// passed, is server data gone wrong: the walk stops there.
constexpr int kMaxDeptDepth = 256;

// Appends the local ids of the folder with server id `serverId` and of its
// ancestors, following parentID while it is above 0.
void walkParents(sqlstore::Transaction &tx, int serverId, int accountId, std::vector<int> &chain,
                 std::set<int> &visited)
{
    // The unary plus keeps SQLite from using an index on accountid, leaving serviceID to drive the
    // search. Type 3 is the root that addAccount makes and is no link in a chain. If a server id
    // is stored twice, the lowest local id wins.
    auto st = tx.prepare("SELECT id, parentID FROM CFolderInfoTb WHERE serviceID=? AND +accountid=? "
                         "AND folderType!=3 ORDER BY id LIMIT 1");
    int depth = 0;
    for (int current = serverId;;) {
        // The insert fails for an id already passed, and depth counts the new ones: 256 ids are
        // looked up and the 257th is cut. Ids gathered before the cut stay in chain.
        if (!visited.insert(current).second || depth++ == kMaxDeptDepth) {
            mail_storage_log.error("department chain of account %d loops or passes %d levels at server id %d; "
                                   "cut there", accountId, kMaxDeptDepth, current);
            return;
        }
        st.bindAll(current, accountId);
        // A server id with no row in this account ends the walk without an error, so chain then
        // stops short of the top.
        if (!st.next())
            return;
        int id = 0;
        int parent = 0;
        st.row(id, parent);
        // chain takes local ids while the walk itself goes by server id, since parentID refers to
        // serviceID and not to id.
        chain.push_back(id);
        if (parent <= 0)
            return;
        current = parent;
    }
}

} // namespace

namespace corprows {

// Writes the record over the row whose id equals f.id, so the caller must put the stored row's id
// there first, as SaveDeptment_info does. It runs in the caller's transaction and leaves the
// commit to it.
bool updateFolder(sqlstore::Transaction &tx, const CFolderInfoTb &f)
{
    return tx.exec("UPDATE CFolderInfoTb SET parentAutoid=?, folderName=?, SortType=?, ShowType=?, folderType=?, "
                   "serviceID=?, parentID=?, accountid=?, Dept_count=?, Sort_seq=?, user_count=?, dept_type=?, "
                   "deptStatus=?, mailAccountid=?, struct_modify_seq=? WHERE id=?",
                   f.parentAutoid, f.folderName, f.SortType, f.ShowType, f.folderType, f.serviceID, f.parentID,
                   f.accountid, f.Dept_count, f.Sort_seq, f.user_count, f.dept_type, f.deptStatus, f.mailAccountid,
                   f.struct_modify_seq, f.id);
}

// The text follows the translator installed at the time of the call and is plain "Organization"
// without one. A stored name can differ from it, so the lookups also compare with
// abrows::kOrganizationRoot.
std::string organizationName()
{
    return QCoreApplication::translate("QObject", "Organization").toStdString();
}

} // namespace corprows

CCompanyABdbOperator::CCompanyABdbOperator()
    : d(std::make_unique<Private>())
{
    // getInstance may give null; db then keeps the value Private started with.
    if (CAddressBookDB *store = CAddressBookDB::getInstance())
        d->db = store->getDatabase();
}

// Defaulted in this source because destroying d needs the complete Private type.
CCompanyABdbOperator::~CCompanyABdbOperator() = default;

// Makes an account as two folder rows in one transaction: the account with type 4 and parentID -1,
// and its organization root with type 3. The account goes in first, because the root takes its
// parentID from account.id after that insert.
bool CCompanyABdbOperator::addAccount(const std::string &name)
{
    return guarded("addAccount", false, [&] {
        auto tx = d->write();
        CFolderInfoTb account;
        account.folderName = name;
        account.parentID = -1;
        account.folderType = 4;
        abrows::insertFolder(tx, account);
        CFolderInfoTb root;
        root.folderName = abrows::kOrganizationRoot;
        root.folderType = 3;
        root.parentID = account.id;
        abrows::insertFolder(tx, root);
        return tx.commit();
    });
}

// Counts the type 3 roots, not the type 4 account rows. addAccount writes one of each, so the two
// numbers agree for accounts made there.
bool CCompanyABdbOperator::getAccountCount(int &count)
{
    return guarded("getAccountCount", false, [&] {
        auto tx = d->read();
        auto st = tx.query("SELECT COUNT(*) FROM CFolderInfoTb WHERE folderType=3");
        if (st.next())
            st.get(0, count);
        return tx.commit();
    });
}

// name keeps the caller's value when id has no row, and the result is still that of the commit.
// True therefore does not prove that a folder was found.
bool CCompanyABdbOperator::getAccountNameById(const int &id, std::string &name)
{
    return guarded("getAccountNameById", false, [&] {
        auto tx = d->read();
        auto st = tx.query("SELECT folderName FROM CFolderInfoTb WHERE id=?", id);
        if (st.next())
            st.get(0, name);
        return tx.commit();
    });
}

// The root is found by the name it is made with and by the translated
// "Organization" an older store may hold.
bool CCompanyABdbOperator::getOrganizationidByAccountid(const int &accountFolderId, int &id)
{
    return guarded("getOrganizationidByAccountid", false, [&] {
        auto tx = d->read();
        auto st = tx.query("SELECT id FROM CFolderInfoTb WHERE parentAutoid=? AND folderName IN (?, ?) "
                           "ORDER BY id LIMIT 1",
                           accountFolderId, corprows::organizationName(), abrows::kOrganizationRoot);
        // id stays as the caller passed it when neither name matches.
        if (st.next())
            st.get(0, id);
        return tx.commit();
    });
}

// Turns a server id into a local id, or -1 when no folder has it. The search is not limited to an
// account: if two accounts store the same server id, the lowest local id is given.
bool CCompanyABdbOperator::getParentAutoIdByParentSvrid(const int &serverId, int &id)
{
    return guarded("getParentAutoIdByParentSvrid", false, [&] {
        auto tx = d->read();
        auto st = tx.query("SELECT id FROM CFolderInfoTb WHERE serviceID=? ORDER BY id LIMIT 1", serverId);
        id = st.next() ? st.get<int>(0) : -1;
        return tx.commit();
    });
}

// Gives the local parent id, not the server's parentID. It can also be a marker: -101 for a folder
// still waiting to be linked, or -100 where syncDeptFinishUpdateRelation found no parent.
bool CCompanyABdbOperator::getParentidByid(const int &id, int &parent)
{
    return guarded("getParentidByid", false, [&] {
        auto tx = d->read();
        auto st = tx.query("SELECT parentAutoid FROM CFolderInfoTb WHERE id=?", id);
        if (st.next())
            st.get(0, parent);
        return tx.commit();
    });
}

// Appends the local ids of the direct subfolders to ids, which is not cleared first; the count is
// the number of ids added. Deeper levels are not visited.
bool CCompanyABdbOperator::getSubDptCountByDeptid(const unsigned &folderId, std::vector<unsigned> &ids)
{
    return guarded("getSubDptCountByDeptid", false, [&] {
        auto tx = d->read();
        bool root = false;
        {
            auto st = tx.query("SELECT 1 FROM CFolderInfoTb WHERE id=? AND folderType=3 AND folderName IN (?, ?)",
                               folderId, corprows::organizationName(), abrows::kOrganizationRoot);
            root = st.next();
        }
        // Below the organization root the folders come in the order they were stored. Elsewhere
        // the higher Sort_seq comes first and id settles ties: sequences 3, 5, 5 on ids 7, 8, 9
        // give 8, 9, 7.
        auto st = tx.query(root ? "SELECT id FROM CFolderInfoTb WHERE parentAutoid=? ORDER BY id"
                                : "SELECT id FROM CFolderInfoTb WHERE parentAutoid=? ORDER BY Sort_seq DESC, id",
                           folderId);
        while (st.next())
            ids.push_back(st.get<unsigned>(0));
        return tx.commit();
    });
}

// Corporations are the folders of type 2. Their local ids are appended, so use GetSyncContactCorp
// where server ids are needed.
bool CCompanyABdbOperator::getAccount_Corp(const int &accountId, std::vector<int> &ids)
{
    return guarded("getAccount_Corp", false, [&] {
        auto tx = d->read();
        auto st = tx.query("SELECT id FROM CFolderInfoTb WHERE accountid=? AND folderType=2 ORDER BY id", accountId);
        while (st.next())
            ids.push_back(st.get<int>(0));
        return tx.commit();
    });
}

// Builds the path upwards: the account id, the department's local id, then its ancestors. For
// account 4, a department stored as id 12 with parentID 20, and server id 20 stored as id 9 with
// parentID 0, chain receives 4, 12, 9.
bool CCompanyABdbOperator::getAllParentId(const int &deptServerId, const int &accountId, std::vector<int> &chain,
                                          CFolderInfoTb &ref)
{
    return guarded("getAllParentId", false, [&] {
        auto tx = d->read();
        chain.push_back(accountId);
        CFolderInfoTb found;
        bool stored = false;
        {
            auto st = tx.query(std::string("SELECT ") + abrows::kFolderColumns
                                   + " FROM CFolderInfoTb WHERE serviceID=? AND +accountid=? AND folderType!=3 "
                                     "ORDER BY id LIMIT 1",
                               deptServerId, accountId);
            if (st.next()) {
                abrows::readFolder(st, found);
                stored = true;
            }
        }
        if (!stored) {
            // -102 in second place marks a department that is not stored. ref is left untouched
            // then, and the call still succeeds if the commit does.
            chain.push_back(-102);
            return tx.commit();
        }
        chain.push_back(found.id);
        ref = found;
        // The department's own server id counts as passed, so an ancestor that points back to it
        // stops the walk instead of adding it twice.
        std::set<int> visited{deptServerId};
        walkParents(tx, found.parentID, accountId, chain, visited);
        return tx.commit();
    });
}

// Like getAllParentId, but chain gets neither the account id nor the -102 marker, and the folder
// with serverId is itself the first entry. The result is 0 however the read went, so callers have
// to look at chain.
int CCompanyABdbOperator::getAllParentIdSub(const int &serverId, const int &accountId, std::vector<int> &chain)
{
    guarded("getAllParentIdSub", false, [&] {
        auto tx = d->read();
        std::set<int> visited;
        walkParents(tx, serverId, accountId, chain, visited);
        return tx.commit();
    });
    return 0;
}

// Stores a corporation not seen before and lists its server id in changed when it is new or its
// sequence differs. The name is part of the match, so a renamed corporation counts as new and gets
// a row of its own.
bool CCompanyABdbOperator::Save_Update_CorpInfo(const CFolderInfoTb &corp, std::vector<int> &changed,
                                                const int &accountId)
{
    return guarded("Save_Update_CorpInfo", false, [&] {
        auto tx = d->write();
        bool stored = false;
        int storedSeq = 0;
        {
            auto st = tx.query("SELECT struct_modify_seq FROM CFolderInfoTb WHERE serviceID=? AND +accountid=? "
                               "AND folderName=? ORDER BY id LIMIT 1",
                               corp.serviceID, accountId, corp.folderName);
            if (st.next()) {
                stored = true;
                st.get(0, storedSeq);
            }
        }
        // A stored corporation keeps the structure sequence it was first
        // stored with: one whose sequence moved on is listed for a
        // department fetch on every run.
        bool isChanged = !stored || storedSeq != corp.struct_modify_seq;
        if (!stored) {
            // insertFolder needs a record it can modify, and corp is const. The row gets
            // corp.accountid, so that must equal accountId for the next run to find it.
            CFolderInfoTb record = corp;
            abrows::insertFolder(tx, record);
        }
        if (!tx.commit())
            return false;
        // Listed after the commit, so a failed save does not ask for a department fetch.
        if (isChanged)
            changed.push_back(corp.serviceID);
        return true;
    });
}

// Maps each corporation's server id to the highest modify_seq among its users in this account:
// users at 14 and 20 give 20. MAX over no users is NULL, which COALESCE turns into 0.
bool CCompanyABdbOperator::GetSyncContactCorp(std::map<int, int> &corps, const int &accountId)
{
    return guarded("GetSyncContactCorp", false, [&] {
        auto tx = d->read();
        auto st = tx.query("SELECT f.serviceID, COALESCE((SELECT MAX(u.modify_seq) FROM CUserTb u "
                           "WHERE u.corpid=f.serviceID AND +u.accountid=?1), 0) "
                           "FROM CFolderInfoTb f WHERE f.accountid=?1 AND f.folderType=2 ORDER BY f.id",
                           accountId);
        while (st.next())
            corps[st.get<int>(0)] = st.get<int>(1);
        return tx.commit();
    });
}

// Takes ownership of the records it handles: they are deleted and removed from depts, whether or
// not the commit succeeds. If the third of five fails, the first two are freed and the other three
// stay with the caller.
bool CCompanyABdbOperator::SaveDeptment_info(std::vector<CFolderInfoTb *> &depts, const int &accountId)
{
    // Kept outside the lambda so that release still knows how far the loop came after an early
    // return.
    size_t handled = 0;
    // Frees the records handled so far and takes them out of the batch.
    auto release = [&] {
        for (size_t i = 0; i < handled; ++i)
            delete depts[i];
        depts.erase(depts.begin(), depts.begin() + static_cast<std::ptrdiff_t>(handled));
    };
    const bool ok = guarded("SaveDeptment_info", false, [&] {
        auto tx = d->write();
        auto find = tx.prepare(std::string("SELECT ") + abrows::kFolderColumns
                               + " FROM CFolderInfoTb WHERE serviceID=? AND folderType=1 AND +accountid=? "
                                 "ORDER BY id LIMIT 1");
        for (; handled < depts.size(); ++handled) {
            CFolderInfoTb &record = *depts[handled];
            find.bindAll(record.serviceID, accountId);
            if (find.next()) {
                CFolderInfoTb stored;
                abrows::readFolder(find, stored);
                find.exec();
                if (!(stored == record)) {
                    // updateFolder selects its row by id, and a record matched by server id has to
                    // take over the local one.
                    record.id = stored.id;
                    corprows::updateFolder(tx, record);
                }
            } else {
                abrows::insertFolder(tx, record);
            }
            // Returning here skips the increment, so the failing record is not counted as handled
            // and is not freed.
            if (!tx.ok())
                return false;
        }
        return tx.commit();
    });
    release();
    return ok;
}

// Links the departments whose parentAutoid is -101 by turning the parent's server id into its
// local id. Run it once the departments are saved, since a parent stored later is missed. With
// parentID 20 stored as id 9, the row gets parentAutoid 9 and parents gains 9.
bool CCompanyABdbOperator::syncDeptFinishUpdateRelation(const int &accountId, std::set<int> &parents)
{
    return guarded("syncDeptFinishUpdateRelation", false, [&] {
        auto tx = d->write();
        // The rows are read in full before any is linked, because linking changes parentAutoid,
        // the column the query filters on.
        std::vector<std::pair<int, int>> open; // (id, parent's server id)
        {
            auto st = tx.query("SELECT id, parentID FROM CFolderInfoTb WHERE parentAutoid=-101 AND accountid=? "
                               "ORDER BY id",
                               accountId);
            while (st.next())
                open.emplace_back(st.get<int>(0), st.get<int>(1));
        }
        auto find = tx.prepare("SELECT id FROM CFolderInfoTb WHERE serviceID=? AND +accountid=? ORDER BY id LIMIT 1");
        auto link = tx.prepare("UPDATE CFolderInfoTb SET parentAutoid=? WHERE id=?");
        std::set<int> found;
        for (const auto &[id, parentServerId] : open) {
            find.bindAll(parentServerId, accountId);
            // -100 records that no parent was found. Such a row no longer matches -101, so a later
            // run of this method passes it over.
            int parent = -100;
            if (find.next()) {
                find.get(0, parent);
                found.insert(parent);
            }
            find.exec();
            link.bindAll(parent, id);
            link.exec();
        }
        if (!tx.commit())
            return false;
        // The caller's set grows after the commit, so it names no parent whose links were not
        // stored.
        parents.insert(found.begin(), found.end());
        return true;
    });
}

// Deletes the departments of the account whose deptStatus is 0 and reports their parents. A
// reported parent may itself be gone: if departments 9 and its child 12 both have status 0,
// parents still receives 9.
bool CCompanyABdbOperator::syncDeptFinishDelDeptment(const int &accountId, std::set<int> &parents)
{
    return guarded("syncDeptFinishDelDeptment", false, [&] {
        auto tx = d->write();
        std::set<int> found;
        {
            // The parents must be read before the delete, which removes the rows that name them.
            // Both statements need the same condition, or the set would not fit the deleted rows.
            auto st = tx.query("SELECT parentAutoid FROM CFolderInfoTb WHERE folderType=1 AND accountid=? "
                               "AND deptStatus=0",
                               accountId);
            while (st.next())
                found.insert(st.get<int>(0));
        }
        tx.exec("DELETE FROM CFolderInfoTb WHERE folderType=1 AND accountid=? AND deptStatus=0", accountId);
        if (!tx.commit())
            return false;
        parents.insert(found.begin(), found.end());
        return true;
    });
}

// Empties CDeptMentTb, which getNameBysubID, getNameBydeptid and getSubDptIdByindex read. The
// folder tree in CFolderInfoTb is not touched.
bool CCompanyABdbOperator::ClearDeptment_info()
{
    return guarded("ClearDeptment_info", false, [&] {
        auto tx = d->write();
        tx.exec("DELETE FROM CDeptMentTb");
        return tx.commit();
    });
}

// If the pair is stored more than once, the row with the lowest rowid gives the name. Without a
// match name is unchanged.
bool CCompanyABdbOperator::getNameBysubID(const int &parentId, const int &deptId, std::string &name)
{
    return guarded("getNameBysubID", false, [&] {
        auto tx = d->read();
        auto st = tx.query("SELECT DeptName FROM CDeptMentTb WHERE ParentID=? AND DeptID=? ORDER BY rowid LIMIT 1",
                           parentId, deptId);
        if (st.next())
            st.get(0, name);
        return tx.commit();
    });
}

// The parent plays no part here: a department listed under several parents gets the name from its
// first row.
bool CCompanyABdbOperator::getNameBydeptid(const int &deptId, std::string &name)
{
    return guarded("getNameBydeptid", false, [&] {
        auto tx = d->read();
        auto st = tx.query("SELECT DeptName FROM CDeptMentTb WHERE DeptID=? ORDER BY rowid LIMIT 1", deptId);
        if (st.next())
            st.get(0, name);
        return tx.commit();
    });
}

// index counts from 0 in rowid order, so three children answer to 0, 1 and 2. Past the end deptId
// keeps its old value and the call can still return true.
bool CCompanyABdbOperator::getSubDptIdByindex(const unsigned &parentId, const unsigned &index, unsigned &deptId)
{
    return guarded("getSubDptIdByindex", false, [&] {
        auto tx = d->read();
        auto st = tx.query("SELECT DeptID FROM CDeptMentTb WHERE ParentID=? ORDER BY rowid LIMIT 1 OFFSET ?",
                           parentId, index);
        if (st.next())
            st.get(0, deptId);
        return tx.commit();
    });
}

bool CCompanyABdbOperator::GetFirstDeptMent_info()
{
    return guarded("GetFirstDeptMent_info", false, [&] {
        auto tx = d->read();
        auto st = tx.query("SELECT DeptID FROM CDeptMentTb");
        while (st.next()) {
        }
        return tx.commit();
    });
}

bool CCompanyABdbOperator::GetFirstDeptmentByDeptID(unsigned parentId)
{
    return guarded("GetFirstDeptmentByDeptID", false, [&] {
        auto tx = d->read();
        auto st = tx.query("SELECT DeptID FROM CDeptMentTb WHERE ParentID=?", parentId);
        while (st.next()) {
        }
        return tx.commit();
    });
}

// Fills corps with the stored mark of each corporation, keyed by corpid; if one has several rows,
// the last by rowid wins.
bool CCompanyABdbOperator::getDelRosterValue(const int &accountId, std::map<int, int> &corps)
{
    bool marked = false;
    const bool ok = guarded("getDelRosterValue", false, [&] {
        auto tx = d->read();
        auto st = tx.query("SELECT corpid, modify FROM CDelContactTb WHERE accountid=? ORDER BY rowid", accountId);
        while (st.next()) {
            corps[st.get<int>(0)] = st.get<int>(1);
            marked = true;
        }
        return tx.commit();
    });
    if (!ok)
        return false;
    // With no marks for the account, the highest user sequences serve as the starting point. One
    // mark is enough to skip this, so a corporation without a mark is then not added to corps.
    return marked || GetSyncContactCorp(corps, accountId);
}

// Updates the mark and inserts it when there was none, so the pair of account and corporation
// needs no unique key for this to work.
bool CCompanyABdbOperator::updateDelValue(const int &accountId, const int &corpId, const int &modify)
{
    return guarded("updateDelValue", false, [&] {
        auto tx = d->write();
        tx.exec("UPDATE CDelContactTb SET modify=? WHERE accountid=? AND corpid=?", modify, accountId, corpId);
        // changes() has to be read directly after the update. The ok() test keeps a failed update
        // from being taken for a missing row.
        if (tx.ok() && tx.changes() == 0)
            tx.exec("INSERT INTO CDelContactTb(accountid, corpid, modify) VALUES(?, ?, ?)", accountId, corpId, modify);
        return tx.commit();
    });
}
