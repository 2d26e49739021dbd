// The address-book operator: roster queries. Each has a local form over the
// contacts and, where its name ends in "net", a corporate form over the
// corporate directory's users. Names sort in GB18030 order, which files
// Chinese names by pinyin as GBK users expect.

#include "ribbonet/CABdbOperator.h"

#include "ABRows.h"
#include "OperatorPrivate.h"
#include "../roster/RosterText.h"

#include <set>

namespace {

// The value of a letter argument that asks for entries outside the letter groups. It is compared
// exactly and case matters.
constexpr const char *kOther = "other";

// One of the eight sorted lists of a folder. In the SQL the listed table is
// "t" and the folder of a row's folderRef is "f"; ?1 is the letter (or its
// prefix pattern), ?2 the folder id.
struct SortedList {
    // Has to define both aliases, "t" and "f", as the other texts rely on them.
    const char *from;           // table with its alias
    // Read as column 0 of each row and returned as the entry's id.
    const char *idColumn;
    const char *keyColumn;      // decides the letter group
    // Does not use ?1, though the letter is bound all the same.
    const char *otherFilter;    // the letter "other"
    const char *letterFilter;   // any other letter
    // Must suit letterFilter: a LIKE filter needs "A%", while an equality filter needs the bare
    // "A" and would match nothing with the percent sign.
    bool letterIsPrefix;        // bind the letter followed by "%"
    const char *folderFilter;   // folder N, N != 0
    const char *wholeBookFilter; // folder 0
    // Each order below ends in the id, so that entries with equal sort values always come in the
    // same sequence.
    const char *order;
};

// The left join keeps contacts whose folderRef names no folder. Their folderName is NULL, which
// SQLite sorts first.
constexpr const char *kContactsFrom = "CContactInfoTb t LEFT JOIN CFolderInfoTb f ON f.id=t.folderRef";
constexpr const char *kUsersFrom = "CUserTb t LEFT JOIN CFolderInfoTb f ON f.id=t.folderRef";
// A subquery instead of a join, so that a contact is listed once however its department rows look.
constexpr const char *kContactInFolder =
    "t.ContactID IN (SELECT ContactID FROM CContactInfoTb_dept_id WHERE value=?2)";
constexpr const char *kUserInFolder = "t.autoid IN (SELECT autoid FROM CUserTb_dept_id WHERE value=?2)";
// otherContact() is not built into SQLite, so the connection must have it registered before any
// query with this text is prepared.
constexpr const char *kContactOther = "otherContact(upper(t.ContactShortPinyin))";
constexpr const char *kUserOther = "otherContact(upper(t.nameFirstChar))";
// Holds an OR at its top level, so whoever adds another condition must put it in brackets, as
// sortedList() does.
constexpr const char *kContactLetter = "upper(t.ContactName) LIKE ?1 OR upper(t.ContactShortPinyin) LIKE ?1";
constexpr const char *kUserLetter = "upper(t.name) LIKE ?1 OR upper(t.nameFirstChar) LIKE ?1";
// The GB18030 collation is not one of SQLite's own and must be registered on the connection as
// well.
constexpr const char *kByName = "t.ContactName COLLATE GB18030, t.ContactFullPinyin COLLATE GB18030, t.ContactID";
constexpr const char *kByUserName = "t.name COLLATE GB18030, t.nameFullChar COLLATE GB18030, t.autoid";

// The initialisers are matched to the fields of SortedList by position. Swapping two of the texts
// would still compile and only show up as a wrong or failing query.
const SortedList kLocalByName{kContactsFrom, "t.ContactID", "t.ContactShortPinyin", kContactOther, kContactLetter,
                              true, kContactInFolder, "t.accountid=?2", kByName};
const SortedList kLocalByEmail{kContactsFrom, "t.ContactID", "t.ContactShortPinyin", kContactOther, kContactLetter,
                               true, kContactInFolder, "t.accountid=?2", "t.ContactMailAddress, t.ContactID"};
const SortedList kLocalByPhone{kContactsFrom, "t.ContactID", "t.ContactShortPinyin", kContactOther, kContactLetter,
                               true, kContactInFolder, "t.accountid=?2", "t.ContactPhoneNum, t.ContactID"};
// This list compares the stored first letter for equality, so the letter is bound without a
// percent sign.
const SortedList kLocalByFolder{kContactsFrom, "t.ContactID", "t.ContactShortPinyin", kContactOther,
                                "upper(t.ContactNameFirst)=?1", false, kContactInFolder, "t.accountid=?2",
                                "f.folderName COLLATE GB18030, t.ContactID"};
// Folder 0 has no special meaning here: both folder filters are the same, so it looks for users
// with department 0.
const SortedList kNetByName{kUsersFrom, "t.autoid", "t.nameFirstChar", kUserOther, "upper(t.nameFirst)=?1", false,
                            kUserInFolder, kUserInFolder, kByUserName};
const SortedList kNetByEmail{kUsersFrom, "t.autoid", "t.nameFirstChar", kUserOther, kUserLetter, true,
                             kUserInFolder, kUserInFolder, "t.email, t.autoid"};
const SortedList kNetByPhone{kUsersFrom, "t.autoid", "t.nameFirstChar", kUserOther, kUserLetter, true,
                             kUserInFolder, kUserInFolder, "t.telephone, t.autoid"};
// Unlike the other three corporate lists, this one answers folder 0 through accountid.
const SortedList kNetByFolder{kUsersFrom, "t.autoid", "t.nameFirstChar", kUserOther, "upper(t.nameFirst)=?1", false,
                              kUserInFolder, "t.accountid=?2", "f.folderName COLLATE GB18030, t.autoid"};

// The letter bar's order: "ALL" first, then the letters, then "其他" (a set of
// texts alone would put "ALL" between "A" and "B").
void replaceGroups(QList<QString> &groups, const std::set<QString> &found)
{
    groups.clear();
    const QString all = QStringLiteral("ALL");
    if (found.count(all))
        groups.append(all);
    for (const QString &group : found)
        if (group != all)
            groups.append(group);
}

// The blank in front lets the result be appended straight after a column name or a collation.
const char *direction(const tagQueryCdt &condition)
{
    return condition.ascending ? " ASC" : " DESC";
}

// Contacts and users matching a search keyword; ?1 is the keyword between two
// "%", ?3 the keyword followed by "%".
constexpr const char *kContactSearch =
    "(upper(t.ContactName) LIKE ?1 OR upper(t.ContactFullPinyin) LIKE ?3 OR upper(t.ContactShortPinyin) LIKE ?3 "
    "OR upper(t.ContactPhoneNum) LIKE ?3 OR upper(t.ContactPhoneNum2) LIKE ?3 OR upper(t.ContactPhoneNum3) LIKE ?3 "
    "OR upper(t.ContactMailAddress) LIKE ?1 OR upper(t.ContactMailAddress2) LIKE ?1 "
    "OR upper(t.ContactMailAddress3) LIKE ?1)";
// Names and addresses match anywhere, the two key columns and the telephone only from their start:
// the keyword 138 finds the number 13800 but not 0138.
constexpr const char *kUserSearch =
    "(upper(t.name) LIKE ?1 OR upper(t.nameFullChar) LIKE ?3 OR upper(t.nameFirstChar) LIKE ?3 "
    "OR upper(t.email) LIKE ?1 OR upper(t.telephone) LIKE ?3)";

// The folder-member forms: member rows "m" of folder ?2 with their contact "c".
constexpr const char *kMembersFrom =
    " FROM CFolderMemberRltTb m LEFT JOIN CContactInfoTb c ON c.ContactID=m.FolderMemberID WHERE m.FolderID=?2";
// ?2 stays reserved for the folder in kMembersFrom, so the keyword patterns are ?1 and ?3. The
// text begins with AND and can only be appended to a condition.
constexpr const char *kMemberSearch =
    " AND (upper(c.ContactName) LIKE ?1 OR upper(c.ContactMailAddress) LIKE ?1 "
    "OR upper(c.ContactFullPinyin) LIKE ?3 OR upper(c.ContactShortPinyin) LIKE ?3)";

// The letter-group filter of the member forms; ?1 is the letter followed by "%".
std::string memberLetterFilter(const std::string &letter)
{
    // No letter means no restriction, so the query runs over all members of the folder.
    if (letter.empty())
        return std::string();
    if (letter == kOther)
        return " AND otherContact(upper(c.ContactShortPinyin))";
    return " AND (upper(c.ContactName) LIKE ?1 OR upper(c.ContactShortPinyin) LIKE ?1)";
}

// Sort kind 0 orders by name and 1 by mail address. Any other kind keeps the order of the member
// rows and ignores the direction. The closing m.rowid settles ties, which the queries that fetch
// one member by OFFSET need: without it, equal names could change places between two calls.
std::string memberOrder(const tagQueryCdt &condition)
{
    const char *dir = direction(condition);
    if (condition.sortKind == 0)
        return std::string(" ORDER BY c.ContactName COLLATE GB18030") + dir + ", c.ContactFullPinyin COLLATE GB18030"
            + dir + ", m.rowid";
    if (condition.sortKind == 1)
        return std::string(" ORDER BY c.ContactMailAddress") + dir + ", m.rowid";
    return " ORDER BY m.rowid";
}

} // namespace

namespace {

// Runs one sorted list: the ids in order and, with no letter, the letter
// groups present (`groupOf` gives a key's group).
template <class GroupOf>
bool sortedList(sqlstore::Transaction &tx, const SortedList &list, int folder, const std::string &letter,
                std::vector<unsigned> &ids, QList<QString> &groups, GroupOf groupOf)
{
    // For the letter "A" in folder 5, kLocalByName gives the bracketed name filter, then AND, then
    // the department filter, with "A%" as ?1 and 5 as ?2. The brackets are needed because the
    // filters contain OR, which binds more weakly than AND.
    std::string where;
    if (letter == kOther)
        where = std::string("(") + list.otherFilter + ") AND ";
    else if (!letter.empty())
        where = std::string("(") + list.letterFilter + ") AND ";
    where += folder == 0 ? list.wholeBookFilter : list.folderFilter;

    // The numbered parameters keep the folder at ?2 even when the letter filter, and with it ?1,
    // is missing from the text.
    auto st = tx.query(std::string("SELECT ") + list.idColumn + ", " + list.keyColumn + " FROM " + list.from
                           + " WHERE " + where + " ORDER BY " + list.order,
                       list.letterIsPrefix ? letter + "%" : letter, folder);
    // The set drops repeated groups and sorts them; replaceGroups() then only has to move "ALL" to
    // the front.
    std::set<QString> found;
    while (st.next()) {
        ids.push_back(st.get<unsigned>(0));
        if (letter.empty()) {
            // "ALL" goes in with the first row, so an empty folder offers no groups at all.
            if (found.empty())
                found.insert(QStringLiteral("ALL"));
            found.insert(groupOf(st.get<std::string>(1)));
        }
    }
    // With a letter given, or without rows, the caller's groups stay as they are. Choosing a
    // letter thus does not shrink the letter bar.
    if (!found.empty())
        replaceGroups(groups, found);
    // The loop also ends when reading fails, and this check tells that from a list read to its
    // end.
    return st.ok();
}

} // namespace

// The cast relies on rosterBucket() numbering its buckets as e_roster_show does, so the two must
// be changed together.
e_roster_show CABdbOperator::getShowType(const std::string &key)
{
    return static_cast<e_roster_show>(rosterBucket(key));
}

// SORTED_LIST calls this from a lambda that captures nothing, so it has to remain a static member.
void CABdbOperator::getCharGroup(const std::string &key, QString &text)
{
    text = rosterGroupText(key);
}

// Defines one member function for each list. The operation's name also becomes the text given to
// guarded(). The commit is tried only after sortedList() has succeeded, and by then its statement
// is gone. Ids are appended as they are read, so a failed call may leave some of them in the
// vector.
#define SORTED_LIST(operation, list)                                                                           \
    bool CABdbOperator::operation(const int &folder, const std::string &letter, std::vector<unsigned> &ids,     \
                                  QList<QString> &groups)                                                      \
    {                                                                                                          \
        return guarded(#operation, false, [&] {                                                                \
            auto tx = d->read();                                                                               \
            auto groupOf = [](const std::string &key) {                                                        \
                QString text;                                                                                  \
                getCharGroup(key, text);                                                                       \
                return text;                                                                                   \
            };                                                                                                 \
            return sortedList(tx, list, folder, letter, ids, groups, groupOf) && tx.commit();                  \
        });                                                                                                    \
    }

// All eight share one signature and differ only in the list they pass, so a change to the sorting
// or filtering of one belongs in its SortedList.
SORTED_LIST(getFolderRosterIdByNameSort, kLocalByName)
SORTED_LIST(getFolderRosterIdByEmailSort, kLocalByEmail)
SORTED_LIST(getFolderRosterIdByPhoneSort, kLocalByPhone)
SORTED_LIST(getFolderRosterIdByFolderSort, kLocalByFolder)
SORTED_LIST(getFolderRosterIdByNameSort_net, kNetByName)
SORTED_LIST(getFolderRosterIdByEmailSort_net, kNetByEmail)
SORTED_LIST(getFolderRosterIdByPhoneSort_net, kNetByPhone)
SORTED_LIST(getFolderRosterIdByFolderSort_net, kNetByFolder)

#undef SORTED_LIST

bool CABdbOperator::getFolderEnabledChargroup(const int &folder, QList<QString> &groups, int &folderType)
{
    return guarded("getFolderEnabledChargroup", false, [&] {
        // folderType is only read, despite the reference: a value other than 0 picks the corporate
        // users.
        const bool corporate = folderType != 0;
        std::string sql = corporate ? "SELECT t.nameFirstChar FROM CUserTb t WHERE "
                                    : "SELECT t.ContactShortPinyin FROM CContactInfoTb t WHERE ";
        // Folder 0 means the whole book by accountid for both kinds, which differs from the first
        // three corporate lists above.
        sql += folder == 0 ? "t.accountid=?2" : (corporate ? kUserInFolder : kContactInFolder);
        auto tx = d->read();
        // The null takes the place of ?1, which this text does not use, so that the folder lands
        // on ?2.
        auto st = tx.query(sql, nullptr, folder);
        std::set<QString> found;
        // "ALL" and 27 letter groups: nothing further can be added.
        while (found.size() < 28 && st.next()) {
            // As in sortedList(), "ALL" counts as one of the 28 and is there only if the folder
            // has a row.
            if (found.empty())
                found.insert(QStringLiteral("ALL"));
            QString text;
            getCharGroup(st.get<std::string>(0), text);
            found.insert(text);
        }
        if (!found.empty())
            replaceGroups(groups, found);
        return tx.commit();
    });
}

// Each contact is filed twice, under eRosterAll and under the bucket of its short pinyin, and both
// lists keep the query's order. The direction in the condition is not applied. With a sort kind
// other than 0 or 1 no order is asked for.
bool CABdbOperator::getFolderRosteridByfirstName(const int &folder, const tagQueryCdt &condition,
                                                 std::map<e_roster_show, std::vector<int>> &ids)
{
    return guarded("getFolderRosteridByfirstName", false, [&] {
        std::string sql = "SELECT t.ContactID, t.ContactShortPinyin FROM CContactInfoTb t WHERE ";
        sql += folder == 0 ? "t.accountid=?2" : kContactInFolder;
        if (condition.sortKind == 0)
            sql += std::string(" ORDER BY ") + kByName;
        else if (condition.sortKind == 1)
            sql += " ORDER BY t.ContactMailAddress, t.ContactID";
        auto tx = d->read();
        auto st = tx.query(sql, nullptr, folder);
        while (st.next()) {
            const int id = st.get<int>(0);
            ids[eRosterAll].push_back(id);
            ids[getShowType(st.get<std::string>(1))].push_back(id);
        }
        return tx.commit();
    });
}

bool CABdbOperator::getContactIDByGroupFolderIndex_search(unsigned &folder, tagQueryCdt &condition,
                                                          std::vector<int> &ids)
{
    return guarded("getContactIDByGroupFolderIndex_search", false, [&] {
        std::string sql = "SELECT t.ContactID FROM CContactInfoTb t WHERE ";
        // Either form uses ?2 for the number, as account id for folder 0 and as department
        // otherwise, so the binding below is the same for both.
        sql += folder == 0 ? std::string("t.accountid=?2 AND ") + kContactSearch
                           : std::string(kContactSearch) + " AND " + kContactInFolder;
        const char *dir = direction(condition);
        // Only kind 0 sorts by name; all other kinds sort by mail address here, while
        // memberOrder() falls back to the row order.
        if (condition.sortKind == 0)
            sql += std::string(" ORDER BY t.ContactName COLLATE GB18030") + dir
                + ", t.ContactFullPinyin COLLATE GB18030" + dir + ", t.ContactID";
        else
            sql += std::string(" ORDER BY t.ContactMailAddress") + dir + ", t.ContactID";
        auto tx = d->read();
        // The keyword is bound in two forms: "li" becomes "%li%" for the columns searched anywhere
        // and "li%" for those matched from their start.
        auto st = tx.query(sql, "%" + condition.text + "%", folder, condition.text + "%");
        while (st.next())
            ids.push_back(st.get<int>(0));
        return tx.commit();
    });
}

bool CABdbOperator::getContactIDByGroupFolderIndex_search_net(unsigned &folder, tagQueryCdt &condition,
                                                              std::vector<int> &ids)
{
    return guarded("getContactIDByGroupFolderIndex_search_net", false, [&] {
        // There is no special case for folder 0: it is looked up as department 0 like any other
        // number.
        std::string sql = std::string("SELECT t.autoid FROM CUserTb t WHERE ") + kUserSearch + " AND " + kUserInFolder;
        const char *dir = direction(condition);
        if (condition.sortKind == 0)
            sql += std::string(" ORDER BY t.name COLLATE GB18030") + dir + ", t.nameFullChar COLLATE GB18030" + dir
                + ", t.autoid";
        else
            sql += std::string(" ORDER BY t.email") + dir + ", t.autoid";
        auto tx = d->read();
        auto st = tx.query(sql, "%" + condition.text + "%", folder, condition.text + "%");
        while (st.next())
            ids.push_back(st.get<int>(0));
        return tx.commit();
    });
}

namespace {

// Tests the ids one by one with a single prepared statement, so the result keeps the order of the
// input, and an id given twice is tested twice. The SQL must take the id first and the letter
// pattern second. An empty letter becomes "%", which matches any key that is not NULL.
bool narrowByLetter(sqlstore::Transaction &tx, const char *sql, const std::vector<unsigned> &ids,
                    const std::string &letter, std::vector<int> &matching)
{
    auto st = tx.prepare(sql);
    for (const unsigned id : ids) {
        st.bindAll(id, letter + "%");
        // The answer is saved before exec() runs on the same statement, ahead of the next
        // bindAll().
        const bool found = st.next();
        st.exec();
        if (found)
            matching.push_back(static_cast<int>(id));
    }
    return st.ok();
}

} // namespace

// Here the letter is a prefix of the short pinyin, so more than one character can be given. It
// gets no special treatment for "other".
bool CABdbOperator::QueryChar_Local(const std::vector<unsigned> &ids, const std::string &letter,
                                    std::vector<int> &matching)
{
    return guarded("QueryChar_Local", false, [&] {
        auto tx = d->read();
        return narrowByLetter(tx, "SELECT 1 FROM CContactInfoTb WHERE ContactID=? AND ContactShortPinyin LIKE ?", ids,
                              letter, matching)
            && tx.commit();
    });
}

bool CABdbOperator::QueryChar_Net(const std::vector<unsigned> &ids, const std::string &letter,
                                  std::vector<int> &matching)
{
    return guarded("QueryChar_Net", false, [&] {
        auto tx = d->read();
        return narrowByLetter(tx, "SELECT 1 FROM CUserTb WHERE autoid=? AND nameFirstChar LIKE ?", ids, letter,
                              matching)
            && tx.commit();
    });
}

// Asks only whether some row exists, hence the LIMIT 1. The letter is compared with the whole
// stored first letter, so "A" can match but a longer prefix cannot. False means either no such
// contact or a failed read.
bool CABdbOperator::getEnableByChar_Local(int folder, const std::string &letter)
{
    return guarded("getEnableByChar_Local", false, [&] {
        const std::string filter = letter == kOther ? kContactOther : "upper(t.ContactNameFirst)=?1";
        auto tx = d->read();
        auto st = tx.query("SELECT 1 FROM CContactInfoTb t WHERE (" + filter + ") AND " + kContactInFolder + " LIMIT 1",
                           letter, folder);
        const bool found = st.next();
        return tx.commit() && found;
    });
}

// The same test on the corporate users, with the folder always taken as a department, 0 included.
bool CABdbOperator::getEnableByChar_Net(int folder, const std::string &letter)
{
    return guarded("getEnableByChar_Net", false, [&] {
        const std::string filter = letter == kOther ? kUserOther : "upper(t.nameFirst)=?1";
        auto tx = d->read();
        auto st = tx.query("SELECT 1 FROM CUserTb t WHERE (" + filter + ") AND " + kUserInFolder + " LIMIT 1", letter,
                           folder);
        const bool found = st.next();
        return tx.commit() && found;
    });
}

// The outputs are written only when an entry is found, and the call returns true without one, so
// the caller must preset both. With the rows 10 (A), 11 (B), 12 (A), contact 12 and bucket A,
// previous becomes 11 and previousInBucket 10.
bool CABdbOperator::getContactPrevBycontactid(unsigned &folder, int &contact, int &previous, int &previousInBucket,
                                              e_roster_show bucket, tagQueryCdt &condition)
{
    return guarded("getContactPrevBycontactid", false, [&] {
        auto tx = d->read();
        {
            auto st = tx.query("SELECT 1 FROM CContactInfoTb WHERE ContactID=?", contact);
            if (!st.next())
                return tx.commit();
        }
        // Filter and order are those of getFolderRosteridByfirstName(). They must stay the same,
        // or "previous" would not fit the list that function returns.
        std::string sql = "SELECT t.ContactID, t.ContactShortPinyin FROM CContactInfoTb t WHERE ";
        sql += folder == 0 ? "t.accountid=?2" : kContactInFolder;
        if (condition.sortKind == 0)
            sql += std::string(" ORDER BY ") + kByName;
        else if (condition.sortKind == 1)
            sql += " ORDER BY t.ContactMailAddress, t.ContactID";
        // The rows are copied so that they can be walked backwards, and so that the statement has
        // ended before the commit.
        std::vector<std::pair<int, std::string>> rows;
        {
            auto st = tx.query(sql, nullptr, folder);
            while (st.next())
                rows.emplace_back(st.get<int>(0), st.get<std::string>(1));
        }
        if (!tx.commit())
            return false;
        // A contact that is not one of the folder's rows has no previous entry.
        size_t at = 0;
        while (at < rows.size() && rows[at].first != contact)
            ++at;
        // Nothing comes before the first row, and a position equal to the size means that the
        // contact was not found. Past this line, at - 1 is a valid index.
        if (rows.size() < 2 || at == 0 || at == rows.size())
            return true;
        previous = rows[at - 1].first;
        // The condition compares before it lowers i, so the body sees at - 1 down to 0 and the
        // unsigned index never wraps inside it.
        for (size_t i = at; i-- > 0;) {
            if (getShowType(rows[i].second) == bucket) {
                previousInBucket = rows[i].first;
                break;
            }
        }
        return true;
    });
}

bool CABdbOperator::getContactCountByGroup(unsigned &group, unsigned &count, bool all)
{
    return guarded("getContactCountByGroup", false, [&] {
        auto tx = d->read();
        unsigned found = 0;
        // Without "all", contacts of type 2 are left out. A member with no contact row has a NULL
        // type from the left join; "<>2" alone would drop it, so the IS NULL test keeps it in the
        // count.
        readFirst(tx, found, all ? "SELECT count(*) FROM CGroupMemberRltTb WHERE GroupID=?"
                               : "SELECT count(*) FROM CGroupMemberRltTb m LEFT JOIN CContactInfoTb c "
                                 "ON c.ContactID=m.GroupMemberID WHERE m.GroupID=? "
                                 "AND (c.ContactType IS NULL OR c.ContactType<>2)",
                           group);
        if (!tx.commit())
            return false;
        count = found;
        return true;
    });
}

bool CABdbOperator::getContactidByGroupid(unsigned &group, std::vector<int> &ids)
{
    return guarded("getContactidByGroupid", false, [&] {
        auto tx = d->read();
        auto st = tx.query("SELECT GroupMemberID FROM CGroupMemberRltTb WHERE GroupID=? ORDER BY rowid", group);
        while (st.next())
            ids.push_back(st.get<int>(0));
        return tx.commit();
    });
}

// The index starts at 0 and follows the same rowid order as getContactidByGroupid(), so index i
// names the element i of that list.
bool CABdbOperator::getContactIDByGroupIndex(unsigned &group, unsigned &index, unsigned &contact)
{
    return guarded("getContactIDByGroupIndex", false, [&] {
        auto tx = d->read();
        readFirst(tx, contact, "SELECT GroupMemberID FROM CGroupMemberRltTb WHERE GroupID=? ORDER BY rowid "
                           "LIMIT 1 OFFSET ?",
                           group, index);
        return tx.commit();
    });
}

bool CABdbOperator::getContactCountByGroupFolder(unsigned &folder, unsigned &count, const std::string &letter,
                                                 bool all)
{
    return guarded("getContactCountByGroupFolder", false, [&] {
        // Without "all", only type 1 counts. Members without a contact row have a NULL type and
        // drop out, unlike in getContactCountByGroup().
        const std::string sql = std::string("SELECT count(*)") + kMembersFrom + memberLetterFilter(letter)
            + (all ? "" : " AND c.ContactType=1");
        auto tx = d->read();
        unsigned found = 0;
        // With an empty letter the pattern is a lone "%", which the SQL then does not use; it is
        // bound so that the folder stays at ?2.
        readFirst(tx, found, sql, letter + "%", folder);
        if (!tx.commit())
            return false;
        count = found;
        return true;
    });
}

bool CABdbOperator::getContactCountByGroupFolder_Search(unsigned &folder, unsigned &count, const std::string &keyword,
                                                        bool all)
{
    return guarded("getContactCountByGroupFolder_Search", false, [&] {
        const std::string sql =
            std::string("SELECT count(*)") + kMembersFrom + kMemberSearch + (all ? "" : " AND c.ContactType=1");
        auto tx = d->read();
        unsigned found = 0;
        // The binding order is fixed by the shared texts: pattern, folder, prefix.
        readFirst(tx, found, sql, "%" + keyword + "%", folder, keyword + "%");
        if (!tx.commit())
            return false;
        count = found;
        return true;
    });
}

// condition.text holds the letter here, not a keyword. The filter matches that of
// getContactCountByGroupFolder() with "all" set, so indexes from 0 to that count less 1 have a
// member.
bool CABdbOperator::getContactIDByGroupFolderIndex(unsigned &folder, int &index, unsigned &member,
                                                   tagQueryCdt &condition)
{
    return guarded("getContactIDByGroupFolderIndex", false, [&] {
        // The offset can be ?3 because the letter filter uses only ?1.
        const std::string sql = std::string("SELECT m.FolderMemberID") + kMembersFrom
            + memberLetterFilter(condition.text) + memberOrder(condition) + " LIMIT 1 OFFSET ?3";
        auto tx = d->read();
        readFirst(tx, member, sql, condition.text + "%", folder, index);
        return tx.commit();
    });
}

bool CABdbOperator::getContactIDByGroupFolderIndex_search(unsigned &folder, int &index, unsigned &member,
                                                          tagQueryCdt &condition)
{
    return guarded("getContactIDByGroupFolderIndex_search", false, [&] {
        // The search text already uses ?3 for the prefix, so the offset moves to ?4. Members of
        // every contact type are covered, as in the search count with "all" set.
        const std::string sql = std::string("SELECT m.FolderMemberID") + kMembersFrom + kMemberSearch
            + memberOrder(condition) + " LIMIT 1 OFFSET ?4";
        auto tx = d->read();
        readFirst(tx, member, sql, "%" + condition.text + "%", folder, condition.text + "%", index);
        return tx.commit();
    });
}
