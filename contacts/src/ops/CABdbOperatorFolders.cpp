// The address-book operator: folders, address-book relations, deleting and
// moving folders' contacts, folder members and the lookups of contact cards.

#include "ribbonet/CABdbOperator.h"

#include "ABRows.h"
#include "OperatorPrivate.h"

#include "base/CTrans.h"

#include <algorithm>
#include <set>

namespace {

// Takes every `from` out of the list and puts `to` at its end unless it is
// there already. Every copy goes, so a contact listed twice in a folder is
// never left behind in it.
bool replaceFolder(std::vector<int> &ids, int from, int to)
{
    // std::remove shifts the kept ids forward and erase cuts off the tail. With {1, 5, 3, 5},
    // moving from 5 to 2 gives {1, 3, 2}, while moving from 5 to 1 gives {1, 3}, since 1 is
    // already listed. When `from` is missing, the list is unchanged and `to` is not added, so
    // false means there is nothing to store.
    const auto end = std::remove(ids.begin(), ids.end(), from);
    if (end == ids.end())
        return false;
    ids.erase(end, ids.end());
    if (std::find(ids.begin(), ids.end(), to) == ids.end())
        ids.push_back(to);
    return true;
}

// Moves one contact from folder `from` to folder `to` (dept_id and folderRef);
// nothing when the contact is not in `from`.
bool moveOne(sqlstore::Transaction &tx, int contact, int from, int to)
{
    std::vector<int> ids = abrows::deptIds(tx, contact);
    // A failed read also gives an empty list, so the transaction's state tells a contact that is
    // merely elsewhere from an error.
    if (!replaceFolder(ids, from, to))
        return tx.ok();
    // The dept_id list and folderRef are changed together: folder lookups use the first and
    // getRosterFolderNameById the second, so updating one alone would make them disagree.
    return abrows::setDeptIds(tx, contact, ids)
        && tx.exec("UPDATE CContactInfoTb SET folderRef=? WHERE ContactID=?", to, contact);
}

// Collects the ids in full before returning, so callers can rewrite or delete the very rows this
// query reads without disturbing a select in progress.
std::vector<int> contactsOfFolder(sqlstore::Transaction &tx, int folder)
{
    std::vector<int> contacts;
    auto st = tx.query(std::string("SELECT ContactID FROM CContactInfoTb WHERE ") + abrows::kInFolder
                           + " ORDER BY ContactID",
                       folder);
    while (st.next())
        contacts.push_back(st.get<int>(0));
    return contacts;
}

} // namespace

// Makes a top-level folder (parent 0, type 0) without giving it a name; the caller names it
// afterwards through the returned id. The id is set only once the folder is committed.
bool CABdbOperator::CreateNewFloder(unsigned &id)
{
    return guarded("CreateNewFloder", false, [&] {
        auto tx = d->write();
        CFolderInfoTb folder;
        folder.parentAutoid = 0;
        folder.folderType = 0;
        if (!abrows::insertFolder(tx, folder) || !tx.commit())
            return false;
        id = static_cast<unsigned>(folder.id);
        return true;
    });
}

bool CABdbOperator::GetFolderNameByID(int id, std::string &name)
{
    return guarded("GetFolderNameByID", false, [&] {
        auto tx = d->read();
        readFirst(tx, name, "SELECT folderName FROM CFolderInfoTb WHERE id=?", id);
        return tx.commit();
    });
}

// Neither an unknown id nor a name already in use is reported. AlterFloderInfo is the variant that
// tells whether a folder was found.
bool CABdbOperator::SetFolderNameByID(int id, std::string &name)
{
    return guarded("SetFolderNameByID", false, [&] {
        auto tx = d->write();
        tx.exec("UPDATE CFolderInfoTb SET folderName=? WHERE id=?", name, id);
        return tx.commit();
    });
}

// Returns 0 when a folder was updated, 1 when none has the id and -1 on failure. Only the name is
// taken from the record; its other fields are ignored.
int CABdbOperator::AlterFloderInfo(const CFolderInfoTb &record)
{
    return guarded("AlterFloderInfo", -1, [&] {
        auto tx = d->write();
        tx.exec("UPDATE CFolderInfoTb SET folderName=? WHERE id=?", record.folderName, record.id);
        // Read straight after the update, because the count belongs to the latest statement.
        const bool changed = tx.changes() > 0;
        if (!tx.commit())
            return -1;
        return changed ? 0 : 1;
    });
}

// The value is stored without a range check, so its meaning is left to the caller, as in
// SetFolderShowType.
bool CABdbOperator::SetFolderSortType(unsigned id, short value)
{
    return guarded("SetFolderSortType", false, [&] {
        auto tx = d->write();
        tx.exec("UPDATE CFolderInfoTb SET SortType=? WHERE id=?", value, id);
        return tx.commit();
    });
}

bool CABdbOperator::SetFolderShowType(unsigned id, short value)
{
    return guarded("SetFolderShowType", false, [&] {
        auto tx = d->write();
        tx.exec("UPDATE CFolderInfoTb SET ShowType=? WHERE id=?", value, id);
        return tx.commit();
    });
}

// Reads into a local so that type changes only once the transaction has ended well. The starting
// value 0 is also the type of ordinary folders, so a 0 does not prove that the folder exists.
bool CABdbOperator::getABFolderType(const int &id, int &type)
{
    return guarded("getABFolderType", false, [&] {
        auto tx = d->read();
        int found = 0;
        readFirst(tx, found, "SELECT folderType FROM CFolderInfoTb WHERE id=?", id);
        if (!tx.commit())
            return false;
        type = found;
        return true;
    });
}

bool CABdbOperator::getFolderMailAccount(const int &id, int &mailAccountId)
{
    return guarded("getFolderMailAccount", false, [&] {
        auto tx = d->read();
        readFirst(tx, mailAccountId, "SELECT mailAccountid FROM CFolderInfoTb WHERE id=?", id);
        return tx.commit();
    });
}

// Goes from a mail account to a folder, the opposite of getFolderMailAccount. If several folders
// carry the same mail account, the lowest id wins.
bool CABdbOperator::getABAccountidByfolderid(const int &mailAccountId, int &folderId)
{
    return guarded("getABAccountidByfolderid", false, [&] {
        auto tx = d->read();
        readFirst(tx, folderId, "SELECT id FROM CFolderInfoTb WHERE mailAccountid=? ORDER BY id LIMIT 1",
                  mailAccountId);
        return tx.commit();
    });
}

// Gives a category rather than a folder id: -1 for id 0, 100 for a folder whose type is not 0, and
// 0 for an ordinary or unknown folder. It looks at the folder itself and does not climb to its
// parents; getRootFolderIdSubfun does that.
bool CABdbOperator::getRootFolderId(int id, int &root)
{
    // Id 0 is answered without touching the database, as it is not looked up as a stored folder.
    if (id == 0) {
        root = -1;
        return true;
    }
    return guarded("getRootFolderId", false, [&] {
        auto tx = d->read();
        auto st = tx.query("SELECT folderType FROM CFolderInfoTb WHERE id=?", id);
        const int found = st.next() ? (st.get<int>(0) != 0 ? 100 : 0) : 0;
        if (!tx.commit())
            return false;
        root = found;
        return true;
    });
}

// Climbs the parentAutoid chain and leaves in root the last parent read. For an organisation root
// 8 under account 7, root becomes 7 and then the account's own parent, -1, where the walk stops.
// An ordinary top-level folder gives 0. If the starting id is 0 or unknown, root keeps the
// caller's value.
bool CABdbOperator::getRootFolderIdSubfun(int id, int &root)
{
    return guarded("getRootFolderIdSubfun", false, [&] {
        auto tx = d->read();
        auto st = tx.prepare("SELECT parentAutoid, folderType FROM CFolderInfoTb WHERE id=?");
        // Parents that loop back on themselves end the walk where it started
        // to repeat.
        std::set<int> seen;
        // insert reports false for an id already visited, which ends the loop. With parents 3 to 4
        // and 4 to 3, the walk reads each once and stops.
        while (id != 0 && seen.insert(id).second) {
            st.bind(1, id);
            if (!st.next())
                break;
            const int parent = st.get<int>(0);
            const int type = st.get<int>(1);
            st.exec();
            root = parent;
            // An account folder is the top of its tree, so its parent is recorded but not looked
            // up.
            if (type == 4)
                break;
            id = parent;
        }
        return tx.commit();
    });
}

// Selects by parentID, while the QVector overload selects by parentAutoid. These are separate
// columns, so the two overloads can return different folders.
bool CABdbOperator::getAllFolderid(std::vector<int> &ids)
{
    return guarded("getAllFolderid", false, [&] {
        auto tx = d->read();
        auto st = tx.query("SELECT id FROM CFolderInfoTb WHERE parentID=0 ORDER BY id");
        while (st.next())
            ids.push_back(st.get<int>(0));
        return tx.commit();
    });
}

// Lists the top-level folders by parentAutoid, the column the walk in getRootFolderIdSubfun
// follows. The ids are appended to what the vector already holds.
bool CABdbOperator::getAllFolderid(QVector<int> &ids, int leaveOutWholeBook)
{
    return guarded("getAllFolderid", false, [&] {
        // Id 0 stands for the whole book and is put ahead of the folders. It is added before the
        // database is read, so it stays in the list even if the read fails.
        if (leaveOutWholeBook == 0)
            ids.append(0);
        auto tx = d->read();
        auto st = tx.query("SELECT id FROM CFolderInfoTb WHERE parentAutoid=0 ORDER BY id");
        while (st.next())
            ids.append(st.get<int>(0));
        return tx.commit();
    });
}

// folderType is an input here and is not written back: nonzero looks the entry up among the
// corporate users, zero among the contacts. The two tables number their rows separately, so a
// wrong type can find another entry's folder.
bool CABdbOperator::getRosterFolderNameById(int entryId, std::string &folderName, int &folderType)
{
    return guarded("getRosterFolderNameById", false, [&] {
        auto tx = d->read();
        // The folder is joined through folderRef, which holds a single id, so an entry filed in
        // several folders still gives one name. An entry without a folderRef gives no row.
        const char *sql = folderType != 0
            ? "SELECT f.folderName FROM CUserTb u JOIN CFolderInfoTb f ON f.id=u.folderRef WHERE u.autoid=?"
            : "SELECT f.folderName FROM CContactInfoTb c JOIN CFolderInfoTb f ON f.id=c.folderRef "
              "WHERE c.ContactID=?";
        readFirst(tx, folderName, sql, entryId);
        return tx.commit();
    });
}

void CABdbOperator::StartValueEmpty()
{
}

bool CABdbOperator::getFoderRoster(const int &, const std::string *, std::vector<int> &)
{
    return false;
}

// Folder ids are stored in 32 bits, so every folder can have a relation row.
bool CABdbOperator::AddGroupFolderRlt(int addressBook, unsigned &folder)
{
    // Adding the same pair again is harmless: the existing relation is found and nothing is
    // inserted. An unknown folder adds nothing either, and the result does not tell these cases
    // apart.
    return guarded("AddGroupFolderRlt", false, [&] {
        auto tx = d->write();
        {
            auto st = tx.query("SELECT 1 FROM CAddressBookRltTb WHERE AddressBookID=? AND FolderID=?", addressBook,
                               folder);
            if (st.next())
                return tx.commit();
        }
        // The folder id fills both FolderID and the reference column FoldertRef (?2 is used
        // twice), so the folder must exist before the row is written.
        if (abrows::folderExists(tx, static_cast<int>(folder)))
            tx.exec("INSERT INTO CAddressBookRltTb(AddressBookID, FolderID, FoldertRef) VALUES(?1, ?2, ?2)",
                    addressBook, folder);
        return tx.commit();
    });
}

// Counts direct children by parentID, not by parentAutoid, and does not descend into subfolders.
// The count is handed out only after the commit.
bool CABdbOperator::GetGroupFolderCount(int parent, unsigned &count)
{
    return guarded("GetGroupFolderCount", false, [&] {
        auto tx = d->read();
        unsigned found = 0;
        readFirst(tx, found, "SELECT count(*) FROM CFolderInfoTb WHERE parentID=?", parent);
        if (!tx.commit())
            return false;
        count = found;
        return true;
    });
}

// The index counts from 0 in the order of the relation rows: index 2 is the third folder of the
// address book. An index stays valid only until the relations change, since removing one shifts
// those after it.
bool CABdbOperator::GetGroupFolderIDByIndex(unsigned &addressBook, unsigned &index, unsigned &folder)
{
    return guarded("GetGroupFolderIDByIndex", false, [&] {
        auto tx = d->read();
        // -1 is the starting value for "no folder"; the conversion below turns it into 4294967295
        // for a 32-bit unsigned, so callers should compare with that rather than with 0.
        int found = -1;
        readFirst(tx, found, "SELECT FolderID FROM CAddressBookRltTb WHERE AddressBookID=? ORDER BY rowid "
                           "LIMIT 1 OFFSET ?",
                           addressBook, index);
        if (!tx.commit())
            return false;
        folder = static_cast<unsigned>(found);
        return true;
    });
}

// The default folder is checked first: without it the folder's contacts would
// have nowhere to go, so nothing is deleted. The default folder itself is
// never deleted.
bool CABdbOperator::DeleteGroupFolderByID(unsigned &folder, int deleteContacts)
{
    // The relations, the folder and its contacts are handled in one transaction, so the folder is
    // not removed without its contacts being dealt with.
    return guarded("DeleteGroupFolderByID", false, [&] {
        const int id = static_cast<int>(folder);
        if (id == 1)
            return false;
        auto tx = d->write();
        if (!abrows::folderExists(tx, 1))
            return false;
        tx.exec("DELETE FROM CAddressBookRltTb WHERE FolderID=?", id);
        tx.exec("DELETE FROM CFolderInfoTb WHERE id=?", id);
        // The search goes by the dept_id rows, so it does not need the folder row deleted just
        // above.
        const std::vector<int> contacts = contactsOfFolder(tx, id);
        for (const int contact : contacts) {
            // With deleteContacts set, a contact is deleted outright even if it is also filed in
            // other folders. Otherwise only this folder is taken out of its list and folder 1 is
            // added: {7, 3} becomes {3, 1} when folder 7 goes.
            if (deleteContacts != 0)
                tx.exec("DELETE FROM CContactInfoTb WHERE ContactID=?", contact);
            else
                moveOne(tx, contact, id, 1);
        }
        return tx.commit();
    });
}

// Ids below 1 are refused at once, since 0 and -1 serve as markers for the whole book and for the
// top of the tree. An unknown target moves nothing but still returns the result of the commit, so
// true does not prove that contacts were moved.
bool CABdbOperator::moveAllFolderContact(int target, int source)
{
    if (target < 1 || source < 1)
        return false;
    return guarded("moveAllFolderContact", false, [&] {
        auto tx = d->write();
        if (!abrows::folderExists(tx, target))
            return tx.commit();
        for (const int contact : contactsOfFolder(tx, source))
            moveOne(tx, contact, source, target);
        return tx.commit();
    });
}

// Works like moveAllFolderContact but for the listed contacts only. moveOne passes over any
// contact that is not in the source folder, so a stale selection does not pull contacts out of
// other folders.
bool CABdbOperator::moveContact(int target, QList<int> &contactIds, int source)
{
    if (target < 1 || source < 1)
        return false;
    return guarded("moveContact", false, [&] {
        auto tx = d->write();
        if (!abrows::folderExists(tx, target))
            return tx.commit();
        for (const int contact : contactIds)
            moveOne(tx, contact, source, target);
        return tx.commit();
    });
}

// Writes the relation row alone and inserts no contact row, so record.ContactID must already be
// set. Returns 0 on success and -1 on failure.
int CABdbOperator::AddNewContactToFloder(unsigned folder, CContactInfoTb &record)
{
    return guarded("AddNewContactToFloder", -1, [&] {
        auto tx = d->write();
        int stored = 0;
        {
            readFirst(tx, stored, "SELECT count(*) FROM CContactInfoTb WHERE ContactID=?", record.ContactID);
        }
        if (stored != 1)
            d->setKeys(record);
        tx.exec("INSERT INTO CFolderMemberRltTb(FolderID, FolderMemberID) VALUES(?, ?)", folder, record.ContactID);
        return tx.commit() ? 0 : -1;
    });
}

// Each relation is committed on its own, so -1 can mean that part of the list was stored: if the
// fourth record fails, the first three stay in the folder. As with the single form, the records
// need their ContactID set.
int CABdbOperator::AddNewContactToFloder(unsigned folder, std::list<CContactInfoTb> &records)
{
    return guarded("AddNewContactToFloder", -1, [&] {
        auto tx = d->write();
        for (const CContactInfoTb &record : records) {
            if (!tx.exec("INSERT INTO CFolderMemberRltTb(FolderID, FolderMemberID) VALUES(?, ?)", folder,
                         record.ContactID)
                || !tx.precommit())
                return -1;
        }
        return tx.commit() ? 0 : -1;
    });
}

// The folder argument is only checked for existence. Where the contact is filed comes from the
// record's own dept_id and folderRef, which the caller must set. No row is added to
// CFolderMemberRltTb.
bool CABdbOperator::AddMemberToFolder(unsigned folder, CContactInfoTb &record)
{
    return guarded("AddMemberToFolder", false, [&] {
        auto tx = d->write();
        if (abrows::folderExists(tx, static_cast<int>(folder)))
            abrows::insertContact(tx, record);
        return tx.commit();
    });
}

// Removes the relation alone; the contact row and its dept_id list stay. Removing a relation that
// is not there is no error.
bool CABdbOperator::deleteFolderMember(const unsigned &folder, const unsigned &member)
{
    return guarded("deleteFolderMember", false, [&] {
        auto tx = d->write();
        tx.exec("DELETE FROM CFolderMemberRltTb WHERE FolderID=? AND FolderMemberID=?", folder, member);
        return tx.commit();
    });
}

// Groups are contact rows themselves, linked to their members through CGroupMemberRltTb, so this
// takes a member out of a group and deletes neither of the two.
bool CABdbOperator::DeleteGroupRelation(const unsigned &group, const unsigned &member)
{
    return guarded("DeleteGroupRelation", false, [&] {
        auto tx = d->write();
        tx.exec("DELETE FROM CGroupMemberRltTb WHERE GroupID=? AND GroupMemberID=?", group, member);
        return tx.commit();
    });
}

// When a contact has several relations, the one with the lowest rowid is used. The result starts
// at -1 for "no folder" and reaches the caller only after the commit.
bool CABdbOperator::getFolderidByMemberid(const int &member, int &folder)
{
    return guarded("getFolderidByMemberid", false, [&] {
        auto tx = d->read();
        int found = -1;
        readFirst(tx, found, "SELECT FolderID FROM CFolderMemberRltTb WHERE FolderMemberID=? ORDER BY rowid LIMIT 1",
                           member);
        if (!tx.commit())
            return false;
        folder = found;
        return true;
    });
}

// Runs the same lookup as getFolderidByMemberid but reads straight into the caller's variable,
// with no -1 marker, so the caller should give it a known value first.
bool CABdbOperator::getParentFolderId(const unsigned &member, unsigned &folder)
{
    return guarded("getParentFolderId", false, [&] {
        auto tx = d->read();
        readFirst(tx, folder, "SELECT FolderID FROM CFolderMemberRltTb WHERE FolderMemberID=? ORDER BY rowid LIMIT 1",
                           member);
        return tx.commit();
    });
}

bool CABdbOperator::GetAllContactEx(unsigned folder, std::list<CContactInfoTb> &)
{
    return guarded("GetAllContactEx", false, [&] {
        auto tx = d->read();
        abrows::folderExists(tx, static_cast<int>(folder));
        return tx.commit();
    });
}

// Sets editable to true when the address is stored as any of the three addresses of a contact.
// Corporate users are not looked at, so an address known only from the directory gives false.
bool CABdbOperator::getEnableEditByEmail(const std::string &address, bool &editable)
{
    return guarded("getEnableEditByEmail", false, [&] {
        auto tx = d->read();
        auto st = tx.query("SELECT 1 FROM CContactInfoTb WHERE ContactMailAddress=?1 OR ContactMailAddress2=?1 "
                           "OR ContactMailAddress3=?1 LIMIT 1",
                           address);
        const bool found = st.next();
        if (!tx.commit())
            return false;
        editable = found;
        return true;
    });
}

// Finds a card by address alone; the first parameter is unused. Corporate users take precedence,
// and contacts are searched only when none of them has the address. The returned id is an autoid
// when corporate is 1 and a ContactID when it is 0, so the two outputs must be used together. When
// several rows match, the lowest id wins.
bool CABdbOperator::getContacidByAccountName_EmailAdd(const std::string &, const std::string &address, int &id,
                                                     int &corporate)
{
    return guarded("getContacidByAccountName_EmailAdd", false, [&] {
        auto tx = d->read();
        int found = 0;
        int isCorporate = 0;
        {
            auto st = tx.query("SELECT autoid FROM CUserTb WHERE email=? ORDER BY autoid LIMIT 1", address);
            if (st.next()) {
                found = st.get<int>(0);
                isCorporate = 1;
            }
        }
        if (!isCorporate) {
            auto st = tx.query("SELECT ContactID FROM CContactInfoTb WHERE ContactMailAddress=?1 "
                               "OR ContactMailAddress2=?1 OR ContactMailAddress3=?1 ORDER BY ContactID LIMIT 1",
                               address);
            // Here "not found" is reported as false, unlike in many of the lookups above, and both
            // outputs keep their old values.
            if (!st.next())
                return false;
            found = st.get<int>(0);
        }
        if (!tx.commit())
            return false;
        id = found;
        corporate = isCorporate;
        return true;
    });
}

// A group's name is the ContactName of its own contact row, so the join goes from GroupID to
// ContactID, while the member is matched by ContactRef. A contact in no group adds nothing to the
// list, and the result is still true.
bool CABdbOperator::getContactAllGroupName(int contact, QList<QString> &names)
{
    return guarded("getContactAllGroupName", false, [&] {
        auto tx = d->read();
        auto st = tx.query("SELECT g.ContactName FROM CGroupMemberRltTb m JOIN CContactInfoTb g "
                           "ON g.ContactID=m.GroupID WHERE m.ContactRef=? ORDER BY m.rowid",
                           contact);
        while (st.next())
            names.append(CTrans::StdString2QString_local(st.get<std::string>(0)));
        return tx.commit();
    });
}
