// The address-book operator: groups and group members.

#include "ribbonet/CABdbOperator.h"

#include "ABRows.h"
#include "OperatorPrivate.h"

namespace {

// The contact row of an id when exactly one exists, else none (0).
int contactRefOf(sqlstore::Transaction &tx, int contactId)
{
    // The count must be exactly 1, so an unknown id gives 0 here, which addMembership() then
    // stores as NULL. A 0 means "no such contact" and is never written as a reference.
    auto st = tx.query("SELECT count(*) FROM CContactInfoTb WHERE ContactID=?", contactId);
    return st.next() && st.get<int>(0) == 1 ? contactId : 0;
}

// Writes one membership row without looking for an existing pair of group and member. Of the
// callers below, only addContactToGroup() makes that check itself before it comes here.
bool addMembership(sqlstore::Transaction &tx, unsigned group, int member, int contactRef)
{
    auto st = tx.prepare("INSERT INTO CGroupMemberRltTb(GroupID, GroupMemberID, ContactRef) VALUES(?, ?, ?)");
    // This binds the first two parameters. The third is bound on its own because it is either a
    // number or NULL.
    st.bindAll(group, member);
    if (contactRef)
        st.bind(3, contactRef);
    else
        st.bindNull(3);
    return st.exec();
}

} // namespace

// The result is a code: 0 for success, 1 when the group could not be stored, 2 when a row already
// has that name, 3 when there is no open database and 4 when a member failed. The group and its
// members go through two separate transactions, so after a 4 the group itself is already
// committed.
int CABdbOperator::AddGroupInfo(CContactInfoTb &group, std::list<CContactInfoTb> &members)
{
    if (!d->db)
        return 3;
    const int created = guarded("AddGroupInfo", 1, [&] {
        auto tx = d->write();
        if (!tx.ok())
            return d->db->isOpen() ? 1 : 3;
        {
            // The name is compared with the whole contact table, since groups are stored there
            // too: a plain contact of the same name also leads to 2. The inner block ends the
            // statement before the insert and the commit run.
            auto st = tx.query("SELECT 1 FROM CContactInfoTb WHERE ContactName=? LIMIT 1", group.ContactName);
            if (st.next())
                return 2;
        }
        d->setKeys(group);
        return abrows::insertContact(tx, group) && tx.commit() ? 0 : 1;
    });
    if (created != 0)
        return created;
    return guarded("AddGroupInfo", 4, [&] {
        auto tx = d->write();
        // The first member that cannot be inserted ends the call before the commit of this second
        // transaction.
        for (CContactInfoTb &member : members) {
            if (!abrows::insertLocalContact(tx, *d->pinyin, member))
                return 4;
        }
        return tx.commit() ? 0 : 4;
    });
}

// A group is a row of the contact table, so its id is a ContactID. The result is that of the
// commit, and an id without a row is no failure.
bool CABdbOperator::DeleteGroupInfo(const unsigned &id)
{
    return guarded("DeleteGroupInfo", false, [&] {
        auto tx = d->write();
        tx.exec("DELETE FROM CContactInfoTb WHERE ContactID=?", id);
        return tx.commit();
    });
}

// The id is cleared in each role it can have: as a contact, as a member of folders, as a member of
// groups and as a group with members of its own. The last delete matters when the id is that of a
// group.
bool CABdbOperator::DeleteGroupContact(const unsigned &id)
{
    return guarded("DeleteGroupContact", false, [&] {
        auto tx = d->write();
        tx.exec("DELETE FROM CContactInfoTb WHERE ContactID=?", id);
        tx.exec("DELETE FROM CFolderMemberRltTb WHERE FolderMemberID=?", id);
        tx.exec("DELETE FROM CGroupMemberRltTb WHERE GroupMemberID=?", id);
        tx.exec("DELETE FROM CGroupMemberRltTb WHERE GroupID=?", id);
        return tx.commit();
    });
}

bool CABdbOperator::QueryGroupAllContact(unsigned group, unsigned &count)
{
    return guarded("QueryGroupAllContact", false, [&] {
        auto tx = d->read();
        unsigned found = 0;
        readFirst(tx, found, "SELECT count(*) FROM CGroupMemberRltTb WHERE GroupID=?", group);
        if (!tx.commit())
            return false;
        // The caller's count is written only after the commit, so it keeps its old value when the
        // read fails.
        count = found;
        return true;
    });
}

bool CABdbOperator::AddContactToGroup(unsigned group, std::list<unsigned> &contactIds)
{
    return guarded("AddContactToGroup", false, [&] {
        auto tx = d->write();
        for (const unsigned id : contactIds) {
            const int contact = static_cast<int>(id);
            // An id without a contact row is still added, with ContactRef left NULL.
            if (!addMembership(tx, group, contact, contactRefOf(tx, contact)) || !tx.precommit())
                return false;
        }
        return tx.commit();
    });
}

bool CABdbOperator::AddContactToGroup(unsigned group, std::list<CContactInfoTb> &records)
{
    return guarded("AddContactToGroup", false, [&] {
        auto tx = d->write();
        for (CContactInfoTb &record : records) {
            int ref = contactRefOf(tx, record.ContactID);
            if (!ref) {
                if (!abrows::insertContact(tx, record))
                    return false;
                // The id is read again after the insert, so that a number given to the record by
                // insertContact() is the one linked to the group.
                ref = record.ContactID;
            }
            if (!addMembership(tx, group, record.ContactID, ref) || !tx.precommit())
                return false;
        }
        return tx.commit();
    });
}

bool CABdbOperator::AddContactToGroup(unsigned group, CContactInfoTb &record)
{
    std::list<CContactInfoTb> one{record};
    const bool ok = AddContactToGroup(group, one);
    // The list form works on a copy and may change it while inserting, so the record is copied
    // back, even when the call fails.
    record = one.front();
    return ok;
}

bool CABdbOperator::AddContactToGroup(std::list<unsigned> groups, const std::list<CContactInfoTb> &records)
{
    return guarded("AddContactToGroup", false, [&] {
        auto tx = d->write();
        for (const unsigned group : groups) {
            // Each record is joined to each group: 2 groups and 3 records make 6 rows. The records
            // are const, so an unknown contact is not created here but linked with a NULL
            // ContactRef.
            for (const CContactInfoTb &record : records) {
                if (!addMembership(tx, group, record.ContactID, contactRefOf(tx, record.ContactID))
                    || !tx.precommit())
                    return false;
            }
        }
        return tx.commit();
    });
}

// An unknown contact or an existing pair counts as success but leaves "added" alone. The caller
// has to set it to 0 beforehand to tell these cases from a new row.
bool CABdbOperator::addContactToGroup(unsigned &group, unsigned &contact, int &added)
{
    return guarded("addContactToGroup", false, [&] {
        auto tx = d->write();
        const int id = static_cast<int>(contact);
        {
            auto st = tx.query("SELECT 1 FROM CContactInfoTb WHERE ContactID=?", id);
            if (!st.next())
                return tx.commit();
        }
        {
            auto st = tx.query("SELECT 1 FROM CGroupMemberRltTb WHERE GroupID=? AND GroupMemberID=?", group, id);
            if (st.next())
                return tx.commit();
        }
        // The id can serve as its own reference, as the first query has shown that its contact row
        // exists.
        if (!addMembership(tx, group, id, id) || !tx.commit())
            return false;
        added = 1;
        return true;
    });
}

bool CABdbOperator::addContactToGroupFolder(unsigned &folder, unsigned &contact)
{
    return guarded("addContactToGroupFolder", false, [&] {
        auto tx = d->write();
        const int id = static_cast<int>(contact);
        const int folderId = static_cast<int>(folder);
        {
            auto st = tx.query("SELECT 1 FROM CContactInfoTb WHERE ContactID=?", id);
            if (!st.next())
                return tx.commit();
        }
        // folderRef is changed only for a folder that exists, while the list of departments below
        // receives the id either way.
        if (abrows::folderExists(tx, folderId))
            tx.exec("UPDATE CContactInfoTb SET folderRef=? WHERE ContactID=?", folderId, id);
        // The present list is read first and handed back whole with the new id at its end: {1} and
        // folder 5 become {1, 5}.
        std::vector<int> ids = abrows::deptIds(tx, id);
        ids.push_back(folderId);
        abrows::setDeptIds(tx, id, ids);
        return tx.commit();
    });
}

bool CABdbOperator::getParentGroupId(int contact, QList<unsigned> &groups)
{
    return guarded("getParentGroupId", false, [&] {
        auto tx = d->read();
        auto st = tx.query("SELECT GroupID FROM CGroupMemberRltTb WHERE GroupMemberID=? ORDER BY rowid", contact);
        // Rows are appended, so groups already in the caller's list stay in front.
        while (st.next())
            groups.append(st.get<unsigned>(0));
        return tx.commit();
    });
}

bool CABdbOperator::MoveContactToOtherGroup(const CContactInfoTb &, unsigned)
{
    return true;
}

bool CABdbOperator::GetAllGroupContact(std::map<unsigned, std::list<CContactInfoTb>> &)
{
    return true;
}
