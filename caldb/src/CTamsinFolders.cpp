// Folder rows and folder trees.
#include "tamsin/CTamsin.h"

#include "Access.h"

#include <cstdio>

using namespace tamsin_detail;

namespace {

// Keeps mail folders as a tree of rows linked by uParentId, where each row also stores its path in
// sLocalPath. Deletes and path changes walk down through the children, while the root and account
// lookups walk up through the parents; both are bounded by kMaxFolderDepth. Because a child's path
// starts with its parent's path, a rename must carry the new prefix down to the descendants within
// the same `run`. Names containing '/' are refused when a folder is added or renamed, since '/'
// separates the levels of a path.
bool validName(const std::string &name)
{
    return name.find('/') == std::string::npos;
}

// The six fields a folder read gives; the others of `out` stay.
const char *const kFolderFields = "SELECT uFolderId, sFolderName, iFolderType, iProtocol, sLocalPath, uParentId"
                                  " FROM CMailFolderInfo";

// The order of the fields must match the column order in kFolderFields, because values are
// assigned by position.
void readSix(const Statement &st, CMailFolderInfo &f)
{
    st.row(f.uFolderId, f.sFolderName, f.iFolderType, f.iProtocol, f.sLocalPath, f.uParentId);
}

// Ids of the direct children, in id order; false on failure.
bool childIds(Transaction &tx, unsigned parentId, std::vector<unsigned> &ids)
{
    Statement st = tx.query("SELECT uFolderId FROM CMailFolderInfo WHERE uParentId=? ORDER BY uFolderId", parentId);
    while (st.next())
        ids.push_back(st.get<unsigned>(0));
    return st.ok();
}

// Removes a folder row and its mails.
bool removeFolderWithMails(Transaction &tx, unsigned id)
{
    // Zero deleted rows is fine, as a folder may hold no mail; just a negative count stops the
    // removal.
    return Change(tx, "DELETE FROM CMailInfo WHERE uFolderID=?", id) >= 0
        && Change(tx, "DELETE FROM CMailFolderInfo WHERE uFolderId=?", id) >= 0;
}

// Removes the children of `parentId` with their mails; with `deep`, their
// descendants too.
bool removeChildren(Transaction &tx, unsigned parentId, bool deep, int depth = 0)
{
    // Bounds the recursion. Exceeding it fails the whole removal and doesn't merely skip the
    // deeper levels.
    if (depth > kMaxFolderDepth)
        return false;
    std::vector<unsigned> children;
    if (!childIds(tx, parentId, children))
        return false;
    for (unsigned child : children) {
        if (!removeFolderWithMails(tx, child))
            return false;
        // The child's row is already gone at this point, but its own children are still found,
        // since the link is kept in their uParentId.
        if (deep && !removeChildren(tx, child, true, depth + 1))
            return false;
    }
    return true;
}

bool folderExists(Transaction &tx, unsigned id)
{
    return QueryNumber(tx, "SELECT count(*) FROM CMailFolderInfo WHERE uFolderId=?", id) > 0;
}

// Walks up from `id`; `stop` says whether a folder (parent, type) ends the walk.
template <class Stop>
bool walkUp(const Table &folders, unsigned id, unsigned &result, Stop &&stop)
{
    return run(folders, kRead, false, [&](Transaction &tx) {
        unsigned current = id;
        // The limit ends the walk if parent links form a circle, which would otherwise never stop.
        for (int depth = 0; depth < kMaxFolderDepth; ++depth) {
            Statement st = tx.query("SELECT uParentId, iFolderType FROM CMailFolderInfo WHERE uFolderId=?", current);
            // A parent id without a row ends the walk with false; this is also how a walk past the
            // top of the tree finishes.
            if (!st.next())
                return false;
            const unsigned parent = st.get<unsigned>(0);
            if (stop(parent, st.get<int>(1))) {
                result = current;
                return true;
            }
            current = parent;
        }
        return false;
    });
}

// Rewrites the paths of every folder below `parentId` from `oldPrefix` + "/"
// to `newPrefix` + "/".
bool rewriteChildPaths(Transaction &tx, unsigned parentId, const std::string &oldPrefix,
                       const std::string &newPrefix, int depth = 0)
{
    if (depth > kMaxFolderDepth)
        return false;
    std::vector<unsigned> children;
    if (!childIds(tx, parentId, children))
        return false;
    // The slash belongs to the prefix so that "A/Older/x" isn't taken for a folder below "A/Old".
    const std::string from = oldPrefix + "/";
    for (unsigned child : children) {
        std::string path;
        Statement st = tx.query("SELECT sLocalPath FROM CMailFolderInfo WHERE uFolderId=?", child);
        if (st.next())
            path = st.get<std::string>(0);
        // Releases the SELECT before the UPDATE changes the same row.
        st = Statement();
        // A path shorter than the prefix simply compares as different. Such a path is left alone,
        // but the walk still goes on to the folders below it.
        if (path.compare(0, from.size(), from) == 0) {
            path = newPrefix + "/" + path.substr(from.size());
            if (Change(tx, "UPDATE CMailFolderInfo SET sLocalPath=? WHERE uFolderId=?", path, child) < 0)
                return false;
        }
        if (!rewriteChildPaths(tx, child, oldPrefix, newPrefix, depth + 1))
            return false;
    }
    return true;
}

// The path with its last level replaced by `name`.
std::string withLastLevel(const std::string &path, const std::string &name)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? name : path.substr(0, slash + 1) + name;
}

} // namespace

bool CTamsin::addMailFolder(const CMailFolderInfo &folder)
{
    if (!validName(folder.sFolderName))
        return false;
    return run(m_tables->folders, kWrite, false, [&](Transaction &tx) {
        // The insert works on a copy, so anything it sets in the row isn't visible in the caller's
        // `folder`.
        CMailFolderInfo row = folder;
        return sqlstore::InsertRecord(tx, row);
    });
}

// Removes the one row. Its child folders and mails stay; the tree methods further down are the
// ones that follow the children.
bool CTamsin::deleteMailFolder(unsigned id)
{
    return run(m_tables->folders, kWrite, false, [&](Transaction &tx) {
        return Change(tx, "DELETE FROM CMailFolderInfo WHERE uFolderId=?", id) > 0;
    });
}

// The row is found by `folder.uFolderId` and just the four fields named in the SQL are written.
// Paths of folders below aren't adjusted here, as they are in modifyMailFolderName.
bool CTamsin::modifyMailFolder(CMailFolderInfo &folder)
{
    return run(m_tables->folders, kWrite, false, [&](Transaction &tx) {
        return Change(tx,
                      "UPDATE CMailFolderInfo SET sFolderName=?, iFolderType=?, sLocalPath=?, uParentId=?"
                      " WHERE uFolderId=?",
                      folder.sFolderName, folder.iFolderType, folder.sLocalPath, folder.uParentId, folder.uFolderId)
            > 0;
    });
}

bool CTamsin::modifyMailFolderName(unsigned id, const std::string &name)
{
    if (!validName(name))
        return false;
    return run(m_tables->folders, kWrite, false, [&](Transaction &tx) {
        Statement st = tx.query("SELECT sFolderName, sLocalPath FROM CMailFolderInfo WHERE uFolderId=?", id);
        // Children follow the parent's old path as a prefix, whatever their own names.
        if (!st.next())
            return false;
        // The old path must be read before the UPDATE replaces it, because it is the prefix by
        // which the descendants are recognised. Column 1 is sLocalPath.
        const std::string oldPath = st.get<std::string>(1);
        st = Statement();
        const std::string newPath = withLastLevel(oldPath, name);
        // The descendants are rewritten just when the folder's own row was updated, and both steps
        // must succeed for the result to be true.
        return Change(tx, "UPDATE CMailFolderInfo SET sFolderName=?, sLocalPath=? WHERE uFolderId=?", name, newPath,
                      id)
                > 0
            && rewriteChildPaths(tx, id, oldPath, newPath);
    });
}

void CTamsin::modifyChildFolderLocalPath(unsigned parentId, const std::string &oldName, const std::string &newName)
{
    // Nests in the caller's transaction when there is one.
    run(m_tables->folders, kWrite, false, [&](Transaction &tx) {
        Statement st = tx.query("SELECT sLocalPath FROM CMailFolderInfo WHERE uFolderId=?", parentId);
        if (!st.next())
            return false;
        const std::string newPath = st.get<std::string>(0);
        st = Statement();
        // Both prefixes are built from the parent's stored path by replacing its last level, so it
        // doesn't matter whether the parent was already renamed. For a stored path "A/New" and the
        // names "Old" and "New", "A/Old/" is replaced by "A/New/" in the folders below.
        return rewriteChildPaths(tx, parentId, withLastLevel(newPath, oldName), withLastLevel(newPath, newName));
    });
}

bool CTamsin::setFolder(unsigned id, FOLDER_FIELD field, unsigned value)
{
    // A column name can't be bound, so it is picked from two fixed names; another field gives a
    // null pointer and false.
    const char *column = field == FOLDER_FIELD_PARENT_ID ? "uParentId" : field == FOLDER_FIELD_TYPE ? "iFolderType"
                                                                                                    : nullptr;
    if (!column)
        return false;
    // A type keeps its low 16 bits and is read as signed, so 0xFFFF is stored as -1 and 0x10002 as
    // 2. A parent id is widened to 64 bits, which keeps large unsigned ids positive.
    const std::int64_t stored = field == FOLDER_FIELD_TYPE ? std::int64_t(static_cast<std::int16_t>(value & 0xFFFFu))
                                                           : std::int64_t(value);
    return run(m_tables->folders, kWrite, false, [&](Transaction &tx) {
        return Change(tx, std::string("UPDATE CMailFolderInfo SET ") + column + "=? WHERE uFolderId=?", stored, id)
            > 0;
    });
}

bool CTamsin::getMailSortType(unsigned id, unsigned char &sortType)
{
    return run(m_tables->folders, kRead, false, [&](Transaction &tx) {
        Statement st = tx.query("SELECT iSortType FROM CMailFolderInfo WHERE uFolderId=?", id);
        if (!st.next())
            return false;
        // Keeps the low byte of the stored number, so 258 would come back as 2.
        sortType = static_cast<unsigned char>(st.get<std::int64_t>(0) & 0xFF);
        return true;
    });
}

// Fills the six fields of kFolderFields; the others, uAccountId among them, keep the caller's
// values.
bool CTamsin::getMailFolder(unsigned id, CMailFolderInfo &folder)
{
    return run(m_tables->folders, kRead, false, [&](Transaction &tx) {
        Statement st = tx.query(std::string(kFolderFields) + " WHERE uFolderId=?", id);
        if (!st.next())
            return false;
        readSix(st, folder);
        return true;
    });
}

bool CTamsin::getAllMailFolders(std::list<CMailFolderInfo> &folders)
{
    return run(m_tables->folders, kRead, false, [&](Transaction &tx) {
        Statement st = tx.query(std::string(kFolderFields) + " ORDER BY uFolderId");
        std::list<CMailFolderInfo> found;
        while (st.next()) {
            found.emplace_back();
            readSix(st, found.back());
        }
        // An empty table gives false just as a failed read does, and `folders` is unchanged in
        // both cases.
        if (!st.ok() || found.empty())
            return false;
        folders.splice(folders.end(), found);
        return true;
    });
}

// `n` counts from 0 in id order: with children 4, 7 and 9, n=2 gives 9 and n=3 gives false. A
// caller can thus step through the children until false, as long as it doesn't add or remove any
// meanwhile.
bool CTamsin::getSubFolder(unsigned parentId, unsigned n, unsigned &id)
{
    return run(m_tables->folders, kRead, false, [&](Transaction &tx) {
        Statement st = tx.query("SELECT uFolderId FROM CMailFolderInfo WHERE uParentId=? ORDER BY uFolderId"
                                " LIMIT 1 OFFSET ?",
                                parentId, n);
        if (!st.next())
            return false;
        id = st.get<unsigned>(0);
        return true;
    });
}

bool CTamsin::getSubFolder(unsigned parentId, FOLDER_TYPE type, CMailFolderInfo &folder)
{
    return run(m_tables->folders, kRead, false, [&](Transaction &tx) {
        // ReadFirst fills the whole record, so the caller's uAccountId is saved here and put back
        // after the read. When several children have the type, the lowest id wins.
        const std::uint32_t account = folder.uAccountId;
        if (sqlstore::ReadFirst(tx, " WHERE uParentId=? AND iFolderType=? ORDER BY uFolderId", folder, parentId,
                                static_cast<int>(type))
            <= 0)
            return false;
        folder.uAccountId = account;
        return true;
    });
}

bool CTamsin::getParentFolderId(unsigned id, unsigned &parentId)
{
    return run(m_tables->folders, kRead, false, [&](Transaction &tx) {
        Statement st = tx.query("SELECT uParentId FROM CMailFolderInfo WHERE uFolderId=?", id);
        if (!st.next())
            return false;
        parentId = st.get<unsigned>(0);
        return true;
    });
}

bool CTamsin::getFolderLocalPath(unsigned id, std::string &path)
{
    return run(m_tables->folders, kRead, false, [&](Transaction &tx) {
        Statement st = tx.query("SELECT sLocalPath FROM CMailFolderInfo WHERE uFolderId=?", id);
        if (!st.next())
            return false;
        path = st.get<std::string>(0);
        return true;
    });
}

// Finds the ancestor directly below folder 1, not folder 1 itself. Its type isn't looked at,
// whereas getAccountId goes by type alone.
bool CTamsin::getRootFolderId(unsigned id, unsigned &rootId)
{
    return walkUp(m_tables->folders, id, rootId, [](unsigned parent, int) { return parent == 1; });
}

bool CTamsin::getAccountId(unsigned id, unsigned &accountId)
{
    return walkUp(m_tables->folders, id, accountId, [](unsigned, int type) { return type == FOLDER_TYPE_ACCOUNT; });
}

// Returns the folder id, or -1 when there is no match or the read fails. Compare with -1, since as
// a condition -1 would count as true.
int CTamsin::isLocalPathExist(const std::string &path, PROTOCOL protocol)
{
    return run(m_tables->folders, kRead, -1, [&](Transaction &tx) {
        Statement st = tx.query("SELECT uFolderId FROM CMailFolderInfo WHERE sLocalPath=? AND iProtocol=?"
                                " ORDER BY uFolderId LIMIT 1",
                                path, static_cast<int>(protocol));
        return st.next() ? st.get<int>(0) : -1;
    });
}

unsigned CTamsin::getFolderChildNum(unsigned id)
{
    return run(m_tables->folders, kRead, 0u, [&](Transaction &tx) {
        const std::int64_t n = QueryNumber(tx, "SELECT count(*) FROM CMailFolderInfo WHERE uParentId=?", id);
        // A failed query also counts as 0, so isFolderHaveChild then reports no children.
        return n > 0 ? static_cast<unsigned>(n) : 0u;
    });
}

bool CTamsin::getFolderType(unsigned id, int &type)
{
    return run(m_tables->folders, kRead, false, [&](Transaction &tx) {
        Statement st = tx.query("SELECT iFolderType FROM CMailFolderInfo WHERE uFolderId=?", id);
        if (!st.next())
            return false;
        type = st.get<int>(0);
        return true;
    });
}

bool CTamsin::getAllAccountId(std::list<unsigned> &ids)
{
    return run(m_tables->folders, kRead, false, [&](Transaction &tx) {
        std::vector<unsigned> found;
        // Takes the direct children of folder 1 as accounts without checking their type.
        if (!childIds(tx, 1, found) || found.empty())
            return false;
        ids.insert(ids.end(), found.begin(), found.end());
        return true;
    });
}

void CTamsin::printFolder(const CMailFolderInfo &folder)
{
    std::printf("id=%d, name=%s, parentId=%d\r\n", static_cast<int>(folder.uFolderId), folder.sFolderName.c_str(),
                static_cast<int>(folder.uParentId));
}

bool CTamsin::isFolderHaveChild(unsigned id)
{
    return getFolderChildNum(id) > 0;
}

bool CTamsin::isFolderHaveMail(unsigned id)
{
    return run(m_tables->mails, kRead, false, [&](Transaction &tx) {
        // EXISTS can stop at the first mail found, so a large folder needn't be counted.
        return QueryNumber(tx, "SELECT EXISTS(SELECT 1 FROM CMailInfo WHERE uFolderID=?)", id) > 0;
    });
}

bool CTamsin::getFolderByName(const std::string &name, std::vector<unsigned> &ids)
{
    // Earlier contents are dropped, unlike in getAllAccountId, which appends. Several folders may
    // share a name, hence the list.
    ids.clear();
    return run(m_tables->folders, kRead, false, [&](Transaction &tx) {
        Statement st = tx.query("SELECT uFolderId FROM CMailFolderInfo WHERE sFolderName=? ORDER BY uFolderId", name);
        // Ids go straight into the caller's vector, so after a false result it may hold part of
        // the matches.
        while (st.next())
            ids.push_back(st.get<unsigned>(0));
        return st.ok() && !ids.empty();
    });
}

bool CTamsin::getFolderByMailUid(const std::string &serverUid, CMailFolderInfo &folder)
{
    return run(m_tables->folders, kRead, false, [&](Transaction &tx) {
        // If several mails carry this server uid, the one with the lowest database id decides.
        // Without any such mail the subquery is NULL, which equals no folder id, so the result is
        // false.
        return sqlstore::ReadFirst(tx,
                                   " WHERE uFolderId=(SELECT uFolderID FROM CMailInfo WHERE sMailUid=?"
                                   " ORDER BY uDbMailUid LIMIT 1)",
                                   folder, serverUid)
            > 0;
    });
}

bool CTamsin::getFolderByMailUid(unsigned mailId, CMailFolderInfo &folder)
{
    return run(m_tables->folders, kRead, false, [&](Transaction &tx) {
        return sqlstore::ReadFirst(tx, " WHERE uFolderId=(SELECT uFolderID FROM CMailInfo WHERE uDbMailUid=?)",
                                   folder, mailId)
            > 0;
    });
}

bool CTamsin::deleteMailFolderTree(unsigned id)
{
    return run(m_tables->folders, kWrite, false, [&](Transaction &tx) {
        if (!folderExists(tx, id))
            return false;
        // The folder's row can go first because its children are found by their own uParentId.
        // Just the direct children follow; removeMailFolderTree goes on to the deeper levels.
        return Change(tx, "DELETE FROM CMailFolderInfo WHERE uFolderId=?", id) > 0 && removeChildren(tx, id, false);
    });
}

bool CTamsin::removeMailFolderTree(unsigned id)
{
    return run(m_tables->folders, kWrite, false, [&](Transaction &tx) {
        if (!folderExists(tx, id))
            return false;
        return Change(tx, "DELETE FROM CMailFolderInfo WHERE uFolderId=?", id) > 0 && removeChildren(tx, id, true);
    });
}

// The row of `parentId` stays; its direct children are removed together with their mails.
void CTamsin::deleteFolderTree(unsigned parentId)
{
    run(m_tables->folders, kWrite, false, [&](Transaction &tx) { return removeChildren(tx, parentId, false); });
}

// Also keeps the row of `parentId`, but empties the tree below it at each level down to the depth
// limit.
void CTamsin::removeFolderTree(unsigned parentId)
{
    run(m_tables->folders, kWrite, false, [&](Transaction &tx) { return removeChildren(tx, parentId, true); });
}
