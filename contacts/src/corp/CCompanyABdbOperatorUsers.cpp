// The corporate directory operator: users, their rosters and the user row
// helpers.

#include "ribbonet/CCompanyABdbOperator.h"

#include "CorpOperatorPrivate.h"

#include "../ops/ABRows.h"
#include "../ops/OperatorPrivate.h"

namespace {

// insertUser binds its values in this order, so a column added or moved here needs the same change
// in its placeholders and arguments. folderRef is left out because its value comes from a
// subquery.
constexpr const char *kUserColumns =
    "id, corpid, nameFirst, uin, accountid, rm_userid, sort_seq, name, nameFirstChar, nameFullChar, email, "
    "telephone, imagePath, memo, status_mail, status_disk, modify_seq, create_time, modify_time";

// The user must match the search text in one of four fields: ?2 is the text
// followed by "%", ?3 the text between two "%". The text is taken as given.
constexpr const char *kSearch =
    "(nameFullChar LIKE ?2 OR email LIKE ?3 OR name LIKE ?3 OR nameFirstChar LIKE ?2)";

// The leading space lets the result follow a column or collation name directly.
const char *direction(const tagQueryCdt &condition)
{
    return condition.ascending ? " ASC" : " DESC";
}

// ORDER BY of the paged lookups: by name for sort kind 0, by e-mail for 1;
// empty for any other kind.
std::string pagedOrder(const tagQueryCdt &condition)
{
    // Both orders end in autoid, which settles ties. Without it, users with equal names could
    // change places between calls, and paging by OFFSET could repeat or skip one.
    const char *dir = direction(condition);
    // GB18030 is not a collation built into SQLite, so the connection must have it registered
    // before this order is used.
    if (condition.sortKind == 0)
        return std::string(" ORDER BY name COLLATE GB18030") + dir + ", nameFullChar COLLATE GB18030" + dir
            + ", autoid";
    if (condition.sortKind == 1)
        return std::string(" ORDER BY email") + dir + ", autoid";
    // Callers test for the empty string and supply their own ORDER BY.
    return std::string();
}

// pos keeps each id's place in the list, so userDeptIds can return the same order. Old rows are
// not removed, so this suits a user row just inserted. An empty list writes nothing.
bool saveDeptIds(sqlstore::Transaction &tx, int autoid, const std::vector<int> &ids)
{
    auto st = tx.prepare("INSERT INTO CUserTb_dept_id(autoid, pos, value) VALUES(?, ?, ?)");
    for (size_t i = 0; i < ids.size(); ++i) {
        st.bindAll(autoid, static_cast<int>(i), ids[i]);
        st.exec();
    }
    return st.ok();
}

} // namespace

namespace corprows {

// Inserts the user and then its department ids, and sets u.autoid to the new row's key. The
// subquery stores NULL in folderRef when that folder does not exist.
bool insertUser(sqlstore::Transaction &tx, CUserTb &u)
{
    const bool ok = tx.exec(std::string("INSERT INTO CUserTb(") + kUserColumns
                                + ", folderRef) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,"
                                  "(SELECT id FROM CFolderInfoTb WHERE id=?))",
                            u.id, u.corpid, u.nameFirst, u.uin, u.accountid, u.rm_userid, u.sort_seq, u.name,
                            u.nameFirstChar, u.nameFullChar, u.email, u.telephone, u.imagePath, u.memo, u.status_mail,
                            u.status_disk, u.modify_seq, u.create_time, u.modify_time, u.folderRef);
    if (!ok)
        return false;
    // Read before saveDeptIds runs, whose own inserts would replace the last insert id.
    u.autoid = static_cast<int>(tx.lastInsertId());
    return saveDeptIds(tx, u.autoid, u.dept_id);
}

// Finds the row by u.autoid and leaves CUserTb_dept_id alone. That fits UpdateCorpUser_info, which
// updates a row only if its department list already equals the new one.
bool updateUser(sqlstore::Transaction &tx, const CUserTb &u)
{
    return tx.exec("UPDATE CUserTb SET id=?, corpid=?, nameFirst=?, uin=?, accountid=?, rm_userid=?, sort_seq=?, "
                   "name=?, nameFirstChar=?, nameFullChar=?, email=?, telephone=?, imagePath=?, memo=?, "
                   "status_mail=?, status_disk=?, modify_seq=?, create_time=?, modify_time=?, "
                   "folderRef=(SELECT id FROM CFolderInfoTb WHERE id=?) WHERE autoid=?",
                   u.id, u.corpid, u.nameFirst, u.uin, u.accountid, u.rm_userid, u.sort_seq, u.name, u.nameFirstChar,
                   u.nameFullChar, u.email, u.telephone, u.imagePath, u.memo, u.status_mail, u.status_disk,
                   u.modify_seq, u.create_time, u.modify_time, u.folderRef, u.autoid);
}

std::vector<int> userDeptIds(sqlstore::Transaction &tx, int autoid)
{
    std::vector<int> ids;
    auto st = tx.query("SELECT value FROM CUserTb_dept_id WHERE autoid=? ORDER BY pos", autoid);
    while (st.next())
        ids.push_back(st.get<int>(0));
    return ids;
}

} // namespace corprows

// A user can have several rows in an account, one for each department list. With {3, 5} stored, an
// incoming {3, 5} updates that row, while {5, 3} or {3} adds another, as order counts. Handled
// records are deleted and leave users even if the commit fails.
bool CCompanyABdbOperator::UpdateCorpUser_info(std::vector<CUserTb *> &users, const int &accountId)
{
    size_t handled = 0;
    const bool ok = guarded("UpdateCorpUser_info", false, [&] {
        auto tx = d->write();
        auto candidates = tx.prepare("SELECT autoid FROM CUserTb WHERE id=? AND +accountid=? ORDER BY autoid");
        for (; handled < users.size(); ++handled) {
            CUserTb &user = *users[handled];
            // The candidates are collected first, then their department lists are read one by one;
            // the lowest autoid with an equal list is taken.
            std::vector<int> sameUser;
            candidates.bindAll(user.id, accountId);
            while (candidates.next())
                sameUser.push_back(candidates.get<int>(0));
            // 0 stands for no match, which relies on no user row having autoid 0.
            int stored = 0;
            for (const int autoid : sameUser) {
                if (corprows::userDeptIds(tx, autoid) == user.dept_id) {
                    stored = autoid;
                    break;
                }
            }
            if (stored) {
                user.autoid = stored;
                corprows::updateUser(tx, user);
                mail_storage_log.debug("roster %s repetition", user.name.c_str());
            } else {
                corprows::insertUser(tx, user);
            }
            // An early return leaves handled at the failing record, so that one and those after it
            // remain in users and still belong to the caller.
            if (!tx.ok())
                return false;
        }
        return tx.commit();
    });
    // erase drops just the pointers, so the records have to be deleted first.
    for (size_t i = 0; i < handled; ++i)
        delete users[i];
    users.erase(users.begin(), users.begin() + static_cast<std::ptrdiff_t>(handled));
    return ok;
}

// Removes the user's rows in this account whatever their department lists, with all ids in one
// transaction. An id that is not stored deletes nothing and is no error.
bool CCompanyABdbOperator::DelCorpUser_info(const std::vector<int> &ids, const int &accountId)
{
    return guarded("DelCorpUser_info", false, [&] {
        auto tx = d->write();
        auto st = tx.prepare("DELETE FROM CUserTb WHERE id=? AND +accountid=?");
        for (const int id : ids) {
            st.bindAll(id, accountId);
            st.exec();
        }
        return tx.commit();
    });
}

bool CCompanyABdbOperator::delCorpUser()
{
    return true;
}

// Applies the same folder condition as getAllCropUseridByDeptid, so count matches the number of
// ids that method adds for an unchanged store.
bool CCompanyABdbOperator::getRosterCountBydeptid(const int &folderId, unsigned &count)
{
    return guarded("getRosterCountBydeptid", false, [&] {
        auto tx = d->read();
        auto st = tx.query(std::string("SELECT COUNT(*) FROM CUserTb WHERE ") + abrows::kUserInFolder, folderId);
        count = st.next() ? st.get<unsigned>(0) : 0;
        return tx.commit();
    });
}

bool CCompanyABdbOperator::GetCorpUserCountByDeptId(const unsigned &folderId, unsigned &count)
{
    // Set beforehand so that count is 0 if the read fails before reaching its own assignment.
    count = 0;
    return getRosterCountBydeptid(static_cast<int>(folderId), count);
}

// Uses the same filter as getRosteridBydeptid_search, so for sort kinds 0 and 1 the valid indexes
// there run from 0 to count - 1. The text "li" is bound as "li%" for the name initials and full
// form, and as "%li%" for e-mail and name.
bool CCompanyABdbOperator::getRosterCountBydeptid_search(const int &folderId, const std::string &text,
                                                         unsigned &count)
{
    return guarded("getRosterCountBydeptid_search", false, [&] {
        auto tx = d->read();
        auto st = tx.query(std::string("SELECT COUNT(*) FROM CUserTb WHERE autoid IN "
                                       "(SELECT autoid FROM CUserTb_dept_id WHERE value=?1) AND ")
                               + kSearch,
                           folderId, text + "%", "%" + text + "%");
        count = st.next() ? st.get<unsigned>(0) : 0;
        return tx.commit();
    });
}

bool CCompanyABdbOperator::getRosteridBydeptid_search(const unsigned &folderId, const unsigned &index,
                                                      unsigned &autoid, const tagQueryCdt &condition)
{
    return guarded("getRosteridBydeptid_search", false, [&] {
        std::string sql = std::string("SELECT autoid FROM CUserTb WHERE autoid IN "
                                      "(SELECT autoid FROM CUserTb_dept_id WHERE value=?1) AND ")
            + kSearch;
        const std::string order = pagedOrder(condition);
        // Without an order there is no row index either: the first hit.
        sql += order.empty() ? " ORDER BY autoid LIMIT 1" : order + " LIMIT 1 OFFSET ?4";
        auto tx = d->read();
        // The number of bound values must fit the statement: ?4 exists only in the ordered form.
        auto st = order.empty() ? tx.query(sql, folderId, condition.text + "%", "%" + condition.text + "%")
                                : tx.query(sql, folderId, condition.text + "%", "%" + condition.text + "%", index);
        // An index past the last hit yields no row and leaves autoid as it was.
        if (st.next())
            st.get(0, autoid);
        return tx.commit();
    });
}

// A letter group: "" every user, "other" the names outside A to Z, any
// other text the names or initials that start with it.
bool CCompanyABdbOperator::getCorpUserIdByindex(const unsigned &folderId, const unsigned &index, unsigned &autoid,
                                                const tagQueryCdt &condition)
{
    return guarded("getCorpUserIdByindex", false, [&] {
        // The text ends in AND, so each branch below has to add a condition; "1" is the one that
        // lets everybody through. otherContact is no built-in SQLite function and must be
        // registered on the connection.
        std::string sql = "SELECT autoid FROM CUserTb WHERE autoid IN "
                          "(SELECT autoid FROM CUserTb_dept_id WHERE value=?1) AND ";
        if (condition.text.empty())
            sql += "1";
        else if (condition.text == "other")
            sql += "otherContact(upper(nameFirstChar))";
        else
            sql += "(upper(name) LIKE ?2 OR upper(nameFirstChar) LIKE ?2)";
        // Sort kinds other than name and e-mail keep the stored order.
        const std::string order = pagedOrder(condition);
        sql += (order.empty() ? std::string(" ORDER BY autoid") : order) + " LIMIT 1 OFFSET ?3";
        auto tx = d->read();
        // ?2 is bound even where the condition does not use it. SQLite numbers parameters up to
        // the highest one named, here ?3, so the three values fit in each case.
        auto st = tx.query(sql, folderId, condition.text + "%", index);
        if (st.next())
            st.get(0, autoid);
        return tx.commit();
    });
}

// Appends the whole folder in one ascending order; the direction and text in condition are not
// used. Kind 2 sorts by telephone here, whereas pagedOrder has no order for it, and other kinds
// except 0 sort by e-mail.
bool CCompanyABdbOperator::getAllCropUseridByDeptid(const unsigned &folderId, const tagQueryCdt &condition,
                                                    std::vector<int> &autoids)
{
    return guarded("getAllCropUseridByDeptid", false, [&] {
        const char *order = condition.sortKind == 0 ? "name COLLATE GB18030, nameFullChar COLLATE GB18030, autoid"
            : condition.sortKind == 2                ? "telephone, autoid"
                                                     : "email, autoid";
        auto tx = d->read();
        auto st = tx.query(std::string("SELECT autoid FROM CUserTb WHERE ") + abrows::kUserInFolder + " ORDER BY "
                               + order,
                           folderId);
        while (st.next())
            autoids.push_back(st.get<int>(0));
        return tx.commit();
    });
}

// Gives one field of a user as text, with sort_seq turned into decimal digits. text is unchanged
// when autoid has no row or field is none of the listed values.
bool CCompanyABdbOperator::getRosterinfo(const int &autoid, e_roster_field field, std::string &text)
{
    return guarded("getRosterinfo", false, [&] {
        auto tx = d->read();
        auto st = tx.query("SELECT name, email, sort_seq, telephone, nameFirstChar FROM CUserTb WHERE autoid=?",
                           autoid);
        if (st.next()) {
            // The numbers are column positions in the SELECT above, so both must change together.
            switch (field) {
            case eRosterName: st.get(0, text); break;
            case eRosterEmail: st.get(1, text); break;
            case eRosterSortSeq: text = std::to_string(st.get<int>(2)); break;
            case eRosterTelephone: st.get(3, text); break;
            case eRosterFirstChar: st.get(4, text); break;
            }
        }
        return tx.commit();
    });
}

// Adds 500000 identical user rows to CUserTb through the normal write transaction and does not
// remove them, so run it on a store that can be thrown away.
bool CCompanyABdbOperator::test()
{
    return guarded("test", false, [&] {
        constexpr int kUsers = 500000;
        auto tx = d->write();
        auto st = tx.prepare("INSERT INTO CUserTb(corpid, nameFirstChar, nameFullChar) VALUES(1001, 'abc', 'accc')");
        for (int i = 1; i <= kUsers; ++i) {
            st.exec();
            // Reached at 1000, 2000 and so on up to 500000, which makes 500 calls, the last one
            // just before the commit.
            if (i % 1000 == 0)
                tx.precommit();
        }
        return tx.commit();
    });
}
