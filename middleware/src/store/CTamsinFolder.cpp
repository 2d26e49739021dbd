// CTamsin: folder rows: the tree, paths, renames and the walk up to an
// account root.

#include "store/CTamsin.h"
#include "store/TamsinTransaction.h"

#include <cstdio>
#include <set>

using namespace tamsin;

namespace {

// A chain of parents longer than this is damaged (a loop); walks up stop.
const int kMaxStoredFolderDepth = 4096;

// Rewrites the paths of every folder below `parentId` whose path begins with
// `oldPath` + "/" to begin with `newPath` + "/". Only that leading component
// changes, so a deeper folder that repeats the old name keeps it.
bool rewriteChildPaths(Transaction &tx, uint32_t parentId, const std::string &oldPath,
                       const std::string &newPath, std::set<uint32_t> &seen)
{
    // A damaged tree whose parents loop is walked once, not forever.
    if (!seen.insert(parentId).second)
        return true;
    // The children are collected first, so the query has ended before the updates and the
    // recursion work on the same table.
    std::vector<std::pair<uint32_t, std::string>> children;
    const long n = ForEachRow(
        tx, "SELECT uFolderId, sLocalPath FROM CMailFolderInfo WHERE uParentId=? ORDER BY uFolderId",
        [&children](const Statement &st) {
            children.emplace_back(st.get<uint32_t>(0), st.get<std::string>(1));
        },
        parentId);
    // A false from any level travels up to the caller's transaction, which then rolls back the
    // paths already rewritten.
    if (n < 0)
        return false;
    // The slash keeps siblings with a longer name apart: "acc/Work/" is the start of
    // "acc/Work/2020" but not of "acc/Workshop/2020".
    const std::string oldPrefix = oldPath + '/';
    for (auto &child : children) {
        std::string &path = child.second;
        if (path.compare(0, oldPrefix.size(), oldPrefix) == 0) {
            // With oldPath "acc/Work" and newPath "acc/Jobs", "acc/Work/2020/Work" keeps its tail
            // "2020/Work" and becomes "acc/Jobs/2020/Work".
            path = newPath + '/' + path.substr(oldPrefix.size());
            if (Change(tx, "UPDATE CMailFolderInfo SET sLocalPath=? WHERE uFolderId=?", path, child.first) < 0)
                return false;
        }
        // Stored paths are full paths, so deeper levels are matched against the same two prefixes,
        // not against the child's own path. The walk also goes on below a child whose path did not
        // match.
        if (!rewriteChildPaths(tx, child.first, oldPath, newPath, seen))
            return false;
    }
    return true;
}

// Removes every folder below `parentId`, found through the parent links;
// UNION (not UNION ALL) ends the walk on a damaged tree that loops.
bool removeSubtree(Transaction &tx, uint32_t parentId)
{
    // One statement collects the tree and deletes it. Zero removed rows is still success, since a
    // folder may have nothing below it; only a negative result is a failure.
    return Change(tx,
                  "WITH RECURSIVE tree(id) AS (SELECT uFolderId FROM CMailFolderInfo WHERE uParentId=? UNION "
                  "SELECT f.uFolderId FROM CMailFolderInfo f JOIN tree ON f.uParentId=tree.id) "
                  "DELETE FROM CMailFolderInfo WHERE uFolderId IN tree",
                  parentId)
        >= 0;
}

// Walks up from `folderId` until `isAccount` holds for a folder.
template <class IsAccount>
bool walkToAccount(sqlstore::Database *db, unsigned folderId, unsigned &accountFolderId, IsAccount isAccount)
{
    // The starting folder is tested first, so an account root answers with itself. With parents 40
    // -> 12 -> 5 -> 1, getRootFolderId reads 40, 12 and 5 and answers 5, whose parent is 1. A
    // missing folder on the way gives false and leaves accountFolderId alone. All steps share one
    // read transaction, so the chain cannot change during the walk.
    return InTransaction(db, kRead, false, [&](Transaction &tx) {
        uint32_t current = folderId;
        for (int step = 0; step < kMaxStoredFolderDepth; ++step) {
            CMailFolderInfo folder;
            if (ReadFirst(tx, " WHERE uFolderId=?", folder, current) != 1)
                return false;
            if (isAccount(folder)) {
                accountFolderId = folder.uFolderId;
                return true;
            }
            current = folder.uParentId;
        }
        return false;
    });
}

} // namespace

// ---- Folder rows ------------------------------------------------------

bool CTamsin::addMailFolder(CMailFolderInfo &folder)
{
    // The insert fills in a copy, so the caller's folder gets the new id only once the transaction
    // has succeeded and never carries the id of a row that was rolled back.
    CMailFolderInfo row = folder;
    const bool ok = InTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) { return InsertRecord(tx, row); });
    if (ok)
        folder.uFolderId = row.uFolderId;
    return ok;
}

bool CTamsin::deleteMailFolder(unsigned folderId)
{
    return InTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) {
        return Change(tx, "DELETE FROM CMailFolderInfo WHERE uFolderId=?", folderId) > 0;
    });
}

bool CTamsin::modifyMailFolder(const CMailFolderInfo &folder)
{
    return InTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) {
        // An update that matches no row is not an error in SQL, so the change count is what tells
        // a missing folder from a changed one.
        return UpdateRecord(tx, folder.uFolderId, folder) && tx.changes() > 0;
    });
}

bool CTamsin::modifyMailFolderName(unsigned folderId, const std::string &newName)
{
    return InTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) {
        CMailFolderInfo folder;
        if (ReadFirst(tx, " WHERE uFolderId=?", folder, folderId) != 1)
            return false;
        const std::string oldPath = folder.sLocalPath;
        const size_t slash = oldPath.rfind('/');
        // Only the last component is replaced: for "acc/Work" the slash is at 3, so "acc/" is kept
        // and "Jobs" gives "acc/Jobs". A path without a slash becomes the new name itself.
        const std::string newPath = slash == std::string::npos ? newName : oldPath.substr(0, slash + 1) + newName;
        if (Change(tx, "UPDATE CMailFolderInfo SET sFolderName=?, sLocalPath=? WHERE uFolderId=?", newName, newPath,
                   folderId)
            < 0)
            return false;
        std::set<uint32_t> seen;
        // Runs in the transaction that renamed the folder's own row, so a failure further down
        // undoes the rename too and parent and child paths stay in step.
        return rewriteChildPaths(tx, folderId, oldPath, newPath, seen);
    });
}

bool CTamsin::modifyChildFolderLocalPath(unsigned parentId, const std::string &oldPath, const std::string &newPath)
{
    return InTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) {
        // A fresh set for each call: it guards against loops within one walk and must not carry
        // ids over to the next, whose folders would then be skipped.
        std::set<uint32_t> seen;
        return rewriteChildPaths(tx, parentId, oldPath, newPath, seen);
    });
}

bool CTamsin::setFolder(unsigned folderId, FOLDER_FIELD field, unsigned value)
{
    const char *sql = nullptr;
    int64_t v = 0;
    switch (field) {
    case FOLDER_FIELD_PARENT_ID:
        sql = "UPDATE CMailFolderInfo SET uParentId=? WHERE uFolderId=?";
        // Widened as an unsigned number, so ids above 2^31 - 1 are bound as positive values.
        v = static_cast<uint32_t>(value);
        break;
    case FOLDER_FIELD_SORT_TYPE:
        sql = "UPDATE CMailFolderInfo SET iSortType=? WHERE uFolderId=?";
        // Only the low 16 bits are kept, read as signed: 0x10002 is stored as 2 and 0xFFFF as -1.
        v = static_cast<int16_t>(value & 0xFFFFu);
        break;
    default:
        return false;
    }
    return InTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) { return Change(tx, sql, v, folderId) > 0; });
}

void CTamsin::mailFolderIsexist(int folderId, bool &exists)
{
    // The -1 stands for a failed transaction and is kept apart from a count of 0, so `exists` is
    // written only when the table was really read. Its int64_t type matches what the lambda
    // returns.
    const int64_t n = InTransaction(m_spDb.load(), kRead, int64_t(-1), [&](Transaction &tx) {
        return QueryNumber(tx, "SELECT count(*) FROM CMailFolderInfo WHERE uFolderId=?", static_cast<uint32_t>(folderId));
    });
    if (n >= 0)
        exists = n > 0;
}

bool CTamsin::getMailSortType(unsigned folderId, int16_t &sortType)
{
    // Reads the folder into a local record, so sortType keeps its value when the folder is
    // missing.
    CMailFolderInfo folder;
    if (!getMailFolder(folderId, folder))
        return false;
    sortType = folder.iSortType;
    return true;
}

bool CTamsin::getMailFolder(unsigned folderId, CMailFolderInfo &out)
{
    return InTransaction(m_spDb.load(), kRead, false,
                         [&](Transaction &tx) { return ReadFirst(tx, " WHERE uFolderId=?", out, folderId) == 1; });
}

bool CTamsin::getAllMailFolders(std::list<CMailFolderInfo> &folders)
{
    return InTransaction(m_spDb.load(), kRead, false, [&](Transaction &tx) {
        return ReadAll<CMailFolderInfo>(tx, " ORDER BY uFolderId", folders) > 0;
    });
}

bool CTamsin::getSubFolder(unsigned parentId, unsigned index, unsigned &childId)
{
    return InTransaction(m_spDb.load(), kRead, false, [&](Transaction &tx) {
        // Index 0 is the child with the lowest id. An index past the last child yields no row, so
        // the answer is false and childId is untouched. Removing a child shifts the index of those
        // after it, which matters to a caller that deletes while counting up.
        return ForEachRow(tx, "SELECT uFolderId FROM CMailFolderInfo WHERE uParentId=? ORDER BY uFolderId LIMIT 1 OFFSET ?",
                          [&childId](const Statement &st) { childId = st.get<uint32_t>(0); }, parentId,
                          static_cast<int64_t>(index))
            > 0;
    });
}

bool CTamsin::getSubFolder(unsigned parentId, FOLDER_TYPE type, CMailFolderInfo &out)
{
    return InTransaction(m_spDb.load(), kRead, false, [&](Transaction &tx) {
        // When several children have the type, the order makes the one with the lowest id the
        // answer each time.
        return ReadFirst(tx, " WHERE uParentId=? AND iFolderType=? ORDER BY uFolderId", out, parentId,
                         static_cast<int>(type))
            == 1;
    });
}

bool CTamsin::getParentFolderId(unsigned folderId, unsigned &parentId)
{
    CMailFolderInfo folder;
    if (!getMailFolder(folderId, folder))
        return false;
    parentId = folder.uParentId;
    return true;
}

bool CTamsin::getFolderLocalPath(unsigned folderId, std::string &path)
{
    CMailFolderInfo folder;
    if (!getMailFolder(folderId, folder))
        return false;
    path = folder.sLocalPath;
    return true;
}

int CTamsin::isLocalPathExist(const std::string &localPath, PROTOCOL protocol)
{
    return InTransaction(m_spDb.load(), kRead, -1, [&](Transaction &tx) {
        // Stays -1 when no row matches; a failed transaction gives -1 as well, so the result does
        // not prove that the path is free.
        int id = -1;
        ForEachRow(tx, "SELECT uFolderId FROM CMailFolderInfo WHERE sLocalPath=? AND iProtocol=? ORDER BY uFolderId LIMIT 1",
                   [&id](const Statement &st) { id = st.get<int>(0); }, localPath, static_cast<int>(protocol));
        return id;
    });
}

bool CTamsin::getRootFolderId(unsigned folderId, unsigned &accountFolderId)
{
    // Goes by position in the tree, while getAccountId goes by folder type; the two agree only
    // where the folder directly below 1 is also the first one of the account type.
    return walkToAccount(m_spDb.load(), folderId, accountFolderId,
                         [](const CMailFolderInfo &f) { return f.uParentId == 1; });
}

bool CTamsin::getAccountId(unsigned folderId, unsigned &accountFolderId)
{
    return walkToAccount(m_spDb.load(), folderId, accountFolderId,
                         [](const CMailFolderInfo &f) { return f.iFolderType == FOLDER_TYPE_ACCOUNT; });
}

unsigned CTamsin::getFolderChildNum(unsigned folderId)
{
    return InTransaction(m_spDb.load(), kRead, 0u, [&](Transaction &tx) {
        const int64_t n = QueryNumber(tx, "SELECT count(*) FROM CMailFolderInfo WHERE uParentId=?", folderId);
        // A failed count becomes 0, so isFolderHaveChild also answers false when the store cannot
        // be read.
        return n > 0 ? static_cast<unsigned>(n) : 0u;
    });
}

bool CTamsin::isFolderHaveChild(unsigned folderId)
{
    return getFolderChildNum(folderId) > 0;
}

bool CTamsin::getFolderType(unsigned folderId, int &type)
{
    CMailFolderInfo folder;
    if (!getMailFolder(folderId, folder))
        return false;
    type = folder.iFolderType;
    return true;
}

bool CTamsin::getAllAccountId(std::list<unsigned> &ids)
{
    return InTransaction(m_spDb.load(), kRead, false, [&](Transaction &tx) {
        // The ids are appended to what the list already holds; getFolderByName empties its result
        // first.
        return ForEachRow(tx, "SELECT uFolderId FROM CMailFolderInfo WHERE uParentId=1 ORDER BY uFolderId",
                          [&ids](const Statement &st) { ids.push_back(st.get<uint32_t>(0)); })
            > 0;
    });
}

bool CTamsin::getFolderByName(const std::string &name, std::vector<unsigned> &ids)
{
    // Emptied before the transaction, so ids from an earlier call are gone even when the store
    // cannot be read.
    ids.clear();
    return InTransaction(m_spDb.load(), kRead, false, [&](Transaction &tx) {
        return ForEachRow(tx, "SELECT uFolderId FROM CMailFolderInfo WHERE sFolderName=? ORDER BY uFolderId",
                          [&ids](const Statement &st) { ids.push_back(st.get<uint32_t>(0)); }, name)
            > 0;
    });
}

bool CTamsin::deleteMailFolderTree(unsigned folderId)
{
    return InTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) {
        // A missing folder ends here with false, and anything still stored below that id stays.
        // Removing the folder's row first does not hide its children, because removeSubtree looks
        // for rows whose uParentId is the id and does not need the parent's row.
        if (Change(tx, "DELETE FROM CMailFolderInfo WHERE uFolderId=?", folderId) <= 0)
            return false;
        return removeSubtree(tx, folderId);
    });
}

bool CTamsin::deleteFolderTree(unsigned parentId)
{
    // Also true when there was nothing below the folder, unlike deleteMailFolderTree, which needs
    // its folder to exist.
    return InTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) { return removeSubtree(tx, parentId); });
}

void CTamsin::printFolder(const CMailFolderInfo &folder)
{
    std::printf("id=%d, name=%s, parentId=%d\r\n", static_cast<int>(folder.uFolderId), folder.sFolderName.c_str(),
                static_cast<int>(folder.uParentId));
}

bool CTamsin::removeAccountFolders(unsigned accountId)
{
    return InTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) {
        // Goes by the account column, not the parent links, so folders cut off from the tree are
        // removed too. The second test takes the account root by its id, whatever its own
        // uAccountId holds.
        return Change(tx, "DELETE FROM CMailFolderInfo WHERE uAccountId=? OR uFolderId=?", accountId, accountId) > 0;
    });
}
