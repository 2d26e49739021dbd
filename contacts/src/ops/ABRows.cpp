/*
 * Turns contact and folder records into SQL rows and back for the operator code. One table pairs
 * each text column's name with its record member, and the insert, update and select statements are
 * all generated from it, so names, placeholders and bound values stay in the same order. The
 * folder columns are written out by hand instead and must be kept in step in three places. The
 * functions take a transaction the caller began and report failure by returning false. The caller
 * then decides whether to commit, except in insertLocalContact, which commits each record it adds.
 */
#include "ABRows.h"

#include "../pinyin/PinyinTable.h"

namespace abrows {

using C = CContactInfoTb;

// The position of an entry matters twice: kRosterFields picks entries by index, and the generated
// SQL lists and binds columns in this order. A new field goes at the end, with
// kContactTextFieldCount raised to match. The names go into SQL text as they are, so they must be
// real column names.
const ContactTextField kContactTextFields[kContactTextFieldCount] = {
    {"ContactName", &C::ContactName},
    {"ContactFullPinyin", &C::ContactFullPinyin},
    {"ContactShortPinyin", &C::ContactShortPinyin},
    {"ContactMailAddress", &C::ContactMailAddress},
    {"ContactNameFirst", &C::ContactNameFirst},
    {"folderName", &C::folderName},
    {"ContactMailAddress2", &C::ContactMailAddress2},
    {"ContactMailAddress3", &C::ContactMailAddress3},
    {"ContactPhoneNum", &C::ContactPhoneNum},
    {"ContactPhoneNum2", &C::ContactPhoneNum2},
    {"ContactPhoneNum3", &C::ContactPhoneNum3},
    {"ContactTelNo", &C::ContactTelNo},
    {"ContactTelNo2", &C::ContactTelNo2},
    {"ContactTelNo3", &C::ContactTelNo3},
    {"ContactDpm_Job", &C::ContactDpm_Job},
    {"FaxNo", &C::FaxNo},
    {"Mark", &C::Mark},
    {"companyName", &C::companyName},
    {"companyAdd", &C::companyAdd},
    {"sex", &C::sex},
    {"Birthday", &C::Birthday},
    {"QQNo", &C::QQNo},
    {"BlogNo", &C::BlogNo},
    {"HomeAddress", &C::HomeAddress},
};

// Leaves out entries 1, 2, 4 and 5 (the pinyin keys, ContactNameFirst and folderName). Callers
// index it with the selector minus one: selector 2 reads slot 1, which is entry 3,
// ContactMailAddress.
const ContactTextField *const kRosterFields[20] = {
    &kContactTextFields[0], &kContactTextFields[3], &kContactTextFields[6],
    &kContactTextFields[7], &kContactTextFields[8], &kContactTextFields[9],
    &kContactTextFields[10], &kContactTextFields[11], &kContactTextFields[12],
    &kContactTextFields[13], &kContactTextFields[14], &kContactTextFields[15],
    &kContactTextFields[16], &kContactTextFields[17], &kContactTextFields[18],
    &kContactTextFields[19], &kContactTextFields[20], &kContactTextFields[21],
    &kContactTextFields[22], &kContactTextFields[23],
};

// Each condition has one placeholder, the folder id. It tests the child table of dept_id values,
// not folderRef, so a contact filed in several folders matches for each of them.
const char *const kInFolder = "ContactID IN (SELECT ContactID FROM CContactInfoTb_dept_id WHERE value=?)";
const char *const kUserInFolder = "autoid IN (SELECT autoid FROM CUserTb_dept_id WHERE value=?)";

// Sixteen columns, read back by position in readFolder. Change the two together, and the column
// list in insertFolder as well.
const char *const kFolderColumns =
    "id, parentAutoid, folderName, SortType, ShowType, folderType, serviceID, parentID, accountid, "
    "Dept_count, Sort_seq, user_count, dept_type, deptStatus, mailAccountid, struct_modify_seq";

// The offset c lets a joined query put other columns first: with c = 2 the id is read from column
// 2 and struct_modify_seq from column 17.
void readFolder(const sqlstore::Statement &st, CFolderInfoTb &f, int c)
{
    st.get(c, f.id);
    st.get(c + 1, f.parentAutoid);
    st.get(c + 2, f.folderName);
    st.get(c + 3, f.SortType);
    st.get(c + 4, f.ShowType);
    st.get(c + 5, f.folderType);
    st.get(c + 6, f.serviceID);
    st.get(c + 7, f.parentID);
    st.get(c + 8, f.accountid);
    st.get(c + 9, f.Dept_count);
    st.get(c + 10, f.Sort_seq);
    st.get(c + 11, f.user_count);
    st.get(c + 12, f.dept_type);
    st.get(c + 13, f.deptStatus);
    st.get(c + 14, f.mailAccountid);
    st.get(c + 15, f.struct_modify_seq);
}

// The id column is left out, so the database picks the id. It is fetched only after a successful
// insert, and a failed one leaves f.id as it was.
bool insertFolder(sqlstore::Transaction &tx, CFolderInfoTb &f)
{
    const bool ok = tx.exec(
        "INSERT INTO CFolderInfoTb(parentAutoid, folderName, SortType, ShowType, folderType, serviceID, "
        "parentID, accountid, Dept_count, Sort_seq, user_count, dept_type, deptStatus, mailAccountid, "
        "struct_modify_seq) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        f.parentAutoid, f.folderName, f.SortType, f.ShowType, f.folderType, f.serviceID, f.parentID,
        f.accountid, f.Dept_count, f.Sort_seq, f.user_count, f.dept_type, f.deptStatus, f.mailAccountid,
        f.struct_modify_seq);
    if (ok)
        f.id = static_cast<int>(tx.lastInsertId());
    return ok;
}

bool folderExists(sqlstore::Transaction &tx, int id)
{
    auto st = tx.query("SELECT 1 FROM CFolderInfoTb WHERE id=?", id);
    return st.next();
}

namespace {

// Gives "ContactName, ContactFullPinyin, ..." without a trailing comma, so callers add their own
// ", ContactType" and so on.
std::string textColumnList()
{
    std::string columns;
    for (const ContactTextField &field : kContactTextFields) {
        if (!columns.empty())
            columns += ", ";
        columns += field.name;
    }
    return columns;
}

// Walks the same table as textColumnList, so member i belongs to column i of that list.
std::vector<std::string CContactInfoTb::*> textMembers()
{
    std::vector<std::string CContactInfoTb::*> members;
    for (const ContactTextField &field : kContactTextFields)
        members.push_back(field.member);
    return members;
}

} // namespace

// The statement has 27 placeholders: the loop writes 24 for the texts and 2 for ContactType and
// accountid, and the subquery holds the last. That subquery yields NULL when no folder has the id,
// which is how an unknown folderRef becomes none. If storing dept_id fails, the contact row is
// already in the transaction, so the caller must not commit after false.
bool insertContact(sqlstore::Transaction &tx, CContactInfoTb &c)
{
    static const std::vector<std::string CContactInfoTb::*> members = textMembers();
    static const std::string sql = [] {
        std::string s = "INSERT INTO CContactInfoTb(" + textColumnList()
            + ", ContactType, accountid, folderRef) VALUES(";
        for (size_t i = 0; i < textMembers().size() + 2; ++i)
            s += "?, ";
        return s + "(SELECT id FROM CFolderInfoTb WHERE id=?))";
    }();
    auto st = tx.prepare(sql);
    int i = 0;
    for (auto member : members)
        st.bind(++i, c.*member);
    st.bind(++i, c.ContactType);
    st.bind(++i, c.accountid);
    st.bind(++i, c.folderRef);
    if (!st.exec())
        return false;
    c.ContactID = static_cast<int>(tx.lastInsertId());
    return c.dept_id.empty() || setDeptIds(tx, c.ContactID, c.dept_id);
}

// The pinyin keys are among these texts and are written as the record holds them, so a caller that
// changed the name must refresh them first. ContactType, accountid, folderRef and dept_id are left
// alone.
bool updateContactTexts(sqlstore::Transaction &tx, const CContactInfoTb &c)
{
    static const std::vector<std::string CContactInfoTb::*> members = textMembers();
    static const std::string sql = [] {
        std::string s = "UPDATE CContactInfoTb SET ";
        for (const ContactTextField &field : kContactTextFields)
            s += std::string(field.name) + "=?, ";
        // Drops the ", " left after the last column, which would break the SQL before WHERE.
        s.resize(s.size() - 2);
        return s + " WHERE ContactID=?";
    }();
    auto st = tx.prepare(sql);
    int i = 0;
    for (auto member : members)
        st.bind(++i, c.*member);
    st.bind(++i, c.ContactID);
    return st.exec();
}

// Columns count from 0 here, hence i++, while placeholders count from 1 and use ++i. The record is
// untouched when there is no row, and dept_id is not loaded; deptIds reads that.
bool readContact(sqlstore::Transaction &tx, int contactId, CContactInfoTb &c)
{
    static const std::vector<std::string CContactInfoTb::*> members = textMembers();
    static const std::string sql =
        "SELECT " + textColumnList() + ", ContactType, accountid, folderRef FROM CContactInfoTb WHERE ContactID=?";
    auto st = tx.query(sql, contactId);
    if (!st.next())
        return false;
    int i = 0;
    for (auto member : members)
        st.get(i++, c.*member);
    st.get(i++, c.ContactType);
    st.get(i++, c.accountid);
    st.get(i++, c.folderRef);
    c.ContactID = contactId;
    return true;
}

bool insertLocalContact(sqlstore::Transaction &tx, const PinyinTable &pinyin, CContactInfoTb &c)
{
    int sharing = 0;
    {
        auto st = tx.query("SELECT count(*) FROM CContactInfoTb WHERE ContactMailAddress=?", c.ContactMailAddress);
        if (st.next())
            sharing = st.get<int>(0);
    }
    // A failed count also leaves sharing at 0, which would pass for a new address, so the
    // transaction is checked first.
    if (!tx.ok())
        return false;
    // A skipped record returns before its keys or ContactID are set, so the result alone does not
    // tell the caller whether a row was added.
    if (sharing == 1)
        return true;
    c.ContactFullPinyin = pinyin.fullKey(c.ContactName);
    c.ContactShortPinyin = pinyin.shortKey(c.ContactName);
    return insertContact(tx, c) && tx.precommit();
}

std::vector<int> deptIds(sqlstore::Transaction &tx, int contactId)
{
    std::vector<int> ids;
    auto st = tx.query("SELECT value FROM CContactInfoTb_dept_id WHERE ContactID=? ORDER BY pos", contactId);
    while (st.next())
        ids.push_back(st.get<int>(0));
    return ids;
}

// Replaces the whole list: {5, 9} becomes the rows (pos 0, value 5) and (pos 1, value 9), and an
// empty list leaves no rows. A failure partway leaves the old rows deleted within the transaction,
// so the caller must not commit after false.
bool setDeptIds(sqlstore::Transaction &tx, int contactId, const std::vector<int> &ids)
{
    if (!tx.exec("DELETE FROM CContactInfoTb_dept_id WHERE ContactID=?", contactId))
        return false;
    auto st = tx.prepare("INSERT INTO CContactInfoTb_dept_id(ContactID, pos, value) VALUES(?,?,?)");
    for (size_t pos = 0; pos < ids.size(); ++pos) {
        st.bindAll(contactId, static_cast<int>(pos), ids[pos]);
        if (!st.exec())
            return false;
    }
    return true;
}

} // namespace abrows
