// Mails of folders and accounts, attachments, filter rules and authorities.
#include "tamsin/CTamsin.h"

#include "Access.h"
#include "ContentFile.h"

#include <algorithm>
#include <cctype>
#include <sstream>

using namespace tamsin_detail;

namespace {

// Reads and writes mail rows, attachments, filter rules and authorities, each through a lambda
// that `run` executes in a transaction on the table concerned. Methods that give lists collect
// rows in a local container and append them to the caller's once the read has succeeded, so
// earlier contents stay and a failed read adds nothing. Sorted mail lists differ just in the
// filter and column they pass to one helper. Rules and authorities share templates whose result is
// 0 for success, -2 when an update or delete finds no row for the account, and -3 for failure.
const char *const kFolderMails = " WHERE uFolderID=?";

// A sorted list of at most 100 of the folder's mails.
bool sortedMails(const Table &mails, unsigned folderId, std::list<CMailInfo> &out, const std::string &filter,
                 const char *orderColumn, bool descending)
{
    // `filter` and `orderColumn` become part of the SQL text, while the folder id is bound to the
    // `?`, so callers must pass fixed fragments and begin a filter with " AND ". With filter " AND
    // iMailStatus=1", column cMailTime and `descending` set, the clause is " WHERE uFolderID=? AND
    // iMailStatus=1 ORDER BY cMailTime DESC, uDbMailUid DESC LIMIT 100". The unique-looking sort
    // value is not relied on: uDbMailUid settles ties, so equal times keep a fixed order at the
    // cut.
    const std::string where = std::string(kFolderMails) + filter + " ORDER BY " + orderColumn
        + (descending ? " DESC" : "") + ", uDbMailUid" + (descending ? " DESC" : "") + " LIMIT 100";
    return run(mails, kRead, false, [&](Transaction &tx) {
        std::list<CMailInfo> found;
        // Zero counts as failure here too, so a folder with no matching mail gives false and
        // leaves `out` as it was.
        if (sqlstore::ReadAll<CMailInfo>(tx, where, found, folderId) <= 0)
            return false;
        out.splice(out.end(), found);
        return true;
    });
}

// A negative query result becomes 0 before the cast, which would otherwise turn -1 into a huge
// unsigned number. Callers therefore can't tell "none" from "the query failed".
unsigned count(const Table &table, const std::string &sql, unsigned id)
{
    return run(table, kRead, 0u, [&](Transaction &tx) {
        const std::int64_t n = QueryNumber(tx, sql, id);
        return n > 0 ? static_cast<unsigned>(n) : 0u;
    });
}

// " ORDER BY <column> [DESC]" for "" or "order by <column of CRuleInfo> [asc|desc]";
// false for anything else.
bool ruleOrder(const std::string &clause, std::string &sql)
{
    std::istringstream in(clause);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    // A clause of nothing but white space also ends here, because the stream yields no words.
    if (words.empty()) {
        sql = " ORDER BY rowid";
        return true;
    }
    auto lower = [](std::string s) {
        // The parameter is unsigned char because std::tolower is undefined for negative values,
        // which a plain char may hold.
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
        return s;
    };
    if (words.size() < 3 || words.size() > 4 || lower(words[0]) != "order" || lower(words[1]) != "by")
        return false;
    const auto &columns = sqlstore::TableOf<CRuleInfo>::columns;
    // The column is compared exactly, case included, although the keywords around it may be in
    // either case.
    if (std::find_if(columns.begin(), columns.end(), [&](const char *c) { return words[2] == c; }) == columns.end())
        return false;
    std::string direction;
    if (words.size() == 4) {
        direction = lower(words[3]);
        if (direction != "asc" && direction != "desc")
            return false;
    }
    // The trailing rowid fixes the order of rules with equal values in the chosen column.
    sql = " ORDER BY " + words[2] + (direction == "desc" ? " DESC" : "") + ", rowid";
    return true;
}

// The rows of an account's table, appended; the int family's result.
template <class Record, class Container>
int rowsOfAccount(const Table &table, const std::string &where, unsigned accountId, Container &out)
{
    // `where` must hold exactly one `?`, which takes the account id. `codeOf` turns the row count,
    // or the negative value of a failed read, into the result.
    return run(table, kRead, -3, [&](Transaction &tx) {
        Container found;
        const long n = sqlstore::ReadAll<Record>(tx, where, found, accountId);
        if (n > 0)
            out.splice(out.end(), found);
        return codeOf(n);
    });
}

// Overwrites the first row of the account with `record`.
template <class Record>
int updateFirstOfAccount(const Table &table, const char *tableName, unsigned accountId, const Record &record)
{
    return run(table, kWrite, -3, [&](Transaction &tx) {
        const std::int64_t rowid = QueryNumber(
            tx, std::string("SELECT rowid FROM ") + tableName + " WHERE uAccountID=? ORDER BY rowid LIMIT 1", accountId);
        // A negative number is a failed lookup and 0 means the account has no row, so the two must
        // be tested apart to give -3 and -2.
        if (rowid < 0)
            return -3;
        if (rowid == 0)
            return -2;
        return sqlstore::UpdateRecord(tx, rowid, record) ? 0 : -3;
    });
}

// Removes all rows of the account, unlike the update above, which touches one. Three deleted rows
// give 0, no row gives -2 and a negative count gives -3.
int deleteOfAccount(const Table &table, const char *tableName, unsigned accountId)
{
    return run(table, kWrite, -3, [&](Transaction &tx) {
        const int n = Change(tx, std::string("DELETE FROM ") + tableName + " WHERE uAccountID=?", accountId);
        return n < 0 ? -3 : n == 0 ? -2 : 0;
    });
}

template <class Record>
int insertRow(const Table &table, Record &record)
{
    return run(table, kWrite, -3, [&](Transaction &tx) { return sqlstore::InsertRecord(tx, record) ? 0 : -3; });
}

} // namespace

// ---- Mails of folders and accounts -------------------------------------------

bool CTamsin::getMailsInFolder(unsigned folderId, std::list<CMailInfo> &mails)
{
    return run(m_tables->mails, kRead, false, [&](Transaction &tx) {
        std::list<CMailInfo> found;
        if (sqlstore::ReadAll<CMailInfo>(tx, std::string(kFolderMails) + " ORDER BY uDbMailUid LIMIT 0, 100000",
                                         found, folderId)
            <= 0)
            return false;
        mails.splice(mails.end(), found);
        return true;
    });
}

bool CTamsin::getMailsInFolder(unsigned folderId, std::vector<int> &ids)
{
    return run(m_tables->mails, kRead, false, [&](Transaction &tx) {
        Statement st = tx.query("SELECT uDbMailUid FROM CMailInfo WHERE uFolderID=? ORDER BY uDbMailUid", folderId);
        std::vector<int> found;
        while (st.next())
            found.push_back(st.get<int>(0));
        // The loop also ends when a step fails, so `ok` has to be asked before the collected ids
        // can count as complete.
        if (!st.ok() || found.empty())
            return false;
        ids.insert(ids.end(), found.begin(), found.end());
        return true;
    });
}

bool CTamsin::getSortMailsBySize(unsigned folderId, std::list<CMailInfo> &mails, bool descending)
{
    return sortedMails(m_tables->mails, folderId, mails, "", "uMailSize", descending);
}

bool CTamsin::getSortMailsByTime(unsigned folderId, std::list<CMailInfo> &mails, bool descending)
{
    return sortedMails(m_tables->mails, folderId, mails, "", "cMailTime", descending);
}

bool CTamsin::getSortMailsBySender(unsigned folderId, std::list<CMailInfo> &mails, bool descending)
{
    return sortedMails(m_tables->mails, folderId, mails, "", "sSender", descending);
}

bool CTamsin::getSortMailsByTitle(unsigned folderId, std::list<CMailInfo> &mails, bool descending)
{
    return sortedMails(m_tables->mails, folderId, mails, "", "sSubject", descending);
}

// The attachment name serves as a filter and not as the sort key: mails that pass it are ordered
// by time, and `descending` turns that time order.
bool CTamsin::getSortMailsByAttachment(unsigned folderId, std::list<CMailInfo> &mails, bool descending)
{
    return sortedMails(m_tables->mails, folderId, mails, " AND sAttachName<>''", "cMailTime", descending);
}

// Keeps mails whose iMailStatus is exactly 1 and sorts them by time, so `descending` doesn't swap
// read and unread.
bool CTamsin::getSortMailsByReadStatus(unsigned folderId, std::list<CMailInfo> &mails, bool descending)
{
    return sortedMails(m_tables->mails, folderId, mails, " AND iMailStatus=1", "cMailTime", descending);
}

unsigned CTamsin::getFolderMailTotalNum(unsigned folderId)
{
    return count(m_tables->mails, "SELECT count(*) FROM CMailInfo WHERE uFolderID=?", folderId);
}

unsigned CTamsin::getFolderMailNum(unsigned folderId, bool unread)
{
    // isMailRead is not built into SQLite, so it has to be registered on the connection before
    // these queries can run. A result of 0 or below counts as unread, 1 or above as read.
    return count(m_tables->mails,
                 unread ? "SELECT count(*) FROM CMailInfo WHERE uFolderID=? AND isMailRead(iMailStatus) <= 0"
                        : "SELECT count(*) FROM CMailInfo WHERE uFolderID=? AND isMailRead(iMailStatus) >= 1",
                 folderId);
}

bool CTamsin::isMailInFolder(unsigned mailId, unsigned folderId)
{
    return run(m_tables->mails, kRead, false, [&](Transaction &tx) {
        return QueryNumber(tx, "SELECT count(*) FROM CMailInfo WHERE uDbMailUid=? AND uFolderID=?", mailId, folderId) > 0;
    });
}

// `id` must name an existing folder row, but the mails are then matched by uAccountFolderID, not
// by the uFolderID that getFolderMailTotalNum uses. An unknown id gives 0.
unsigned CTamsin::getMailTotalNum(unsigned id)
{
    return run(m_tables->mails, kRead, 0u, [&](Transaction &tx) {
        if (QueryNumber(tx, "SELECT count(*) FROM CMailFolderInfo WHERE uFolderId=?", id) <= 0)
            return 0u;
        unsigned n = 0;
        mailTotalNum(id, n);
        return n;
    });
}

void CTamsin::mailTotalNum(unsigned id, unsigned &total)
{
    const unsigned n = count(m_tables->mails, "SELECT count(*) FROM CMailInfo WHERE uAccountFolderID=?", id);
    // `total` is left unchanged when nothing is found, so callers must set it beforehand, as
    // getMailTotalNum does with 0.
    if (n != 0)
        total = n;
}

// Gives the database ids as decimal text, so mail 42 becomes "42". An id without a folder row adds
// nothing.
void CTamsin::getAllMailUid(unsigned id, std::vector<std::string> &ids)
{
    if (count(m_tables->folders, "SELECT count(*) FROM CMailFolderInfo WHERE uFolderId=?", id) > 0)
        mailAllUid(id, ids);
}

void CTamsin::mailAllUid(unsigned id, std::vector<std::string> &ids)
{
    run(m_tables->mails, kRead, false, [&](Transaction &tx) {
        Statement st = tx.query("SELECT uDbMailUid FROM CMailInfo WHERE uAccountFolderID=?"
                                " ORDER BY uFolderID, uDbMailUid",
                                id);
        std::vector<std::string> found;
        while (st.next())
            found.push_back(std::to_string(st.get<unsigned>(0)));
        if (!st.ok())
            return false;
        ids.insert(ids.end(), found.begin(), found.end());
        return true;
    });
}

// Gives server uids (sMailUid), whereas getAllMailUid gives database ids; the two lists can't be
// mixed.
void CTamsin::getAllMailUidMissContent(unsigned id, std::vector<std::string> &serverUids)
{
    if (count(m_tables->folders, "SELECT count(*) FROM CMailFolderInfo WHERE uFolderId=?", id) > 0)
        mailAllUidMissContent(id, serverUids);
}

void CTamsin::mailAllUidMissContent(unsigned id, std::vector<std::string> &serverUids)
{
    // Both ids are needed: the content is looked up by database id, while the caller gets the
    // server uid.
    std::vector<std::pair<unsigned, std::string>> mails;
    const bool read = run(m_tables->mails, kRead, false, [&](Transaction &tx) {
        Statement st = tx.query("SELECT uDbMailUid, sMailUid FROM CMailInfo WHERE uAccountFolderID=? AND sMailUid<>''"
                                " ORDER BY uFolderID, uDbMailUid",
                                id);
        while (st.next())
            mails.emplace_back(st.get<unsigned>(0), st.get<std::string>(1));
        return st.ok();
    });
    if (!read)
        return;
    // The content checks run after the read transaction has ended, so the query isn't held open
    // while they go on. A failed read has already returned, which keeps a partial list from being
    // reported.
    for (const auto &[mailId, serverUid] : mails) {
        if (!MailContentExists(mailId))
            serverUids.push_back(serverUid);
    }
}

bool CTamsin::addMail2Folder(unsigned, CMailInfo &)
{
    return false;
}

bool CTamsin::addMail2Folder(unsigned, const std::list<CMailInfo> &)
{
    return true;
}

bool CTamsin::deleteMailFolderMapByMailUid(const std::string &)
{
    return true;
}

bool CTamsin::deleteMailFolderMapByMailUid(unsigned)
{
    return true;
}

bool CTamsin::deleteMailFolderMapByFolderId(unsigned)
{
    return true;
}

// ---- Attachments ---------------------------------------------------------------

bool CTamsin::addAttach2Mail(unsigned, const CAttachmentInfo &attachment)
{
    CAttachmentInfo row = attachment;
    return insertRow(m_tables->attachments, row) == 0;
}

bool CTamsin::addAttach2Mail(unsigned, const std::list<CAttachmentInfo> &attachments)
{
    run(m_tables->attachments, kWrite, false, [&](Transaction &tx) {
        // Each row is copied, so whatever the insert sets in it doesn't reach the caller's list.
        // The first row that fails ends the loop.
        for (CAttachmentInfo row : attachments) {
            if (!sqlstore::InsertRecord(tx, row) || !tx.precommit())
                return false;
        }
        return true;
    });
    return true;
}

bool CTamsin::getAttachsInMail(unsigned mailId, std::list<CAttachmentInfo> &attachments)
{
    return run(m_tables->attachments, kRead, false, [&](Transaction &tx) {
        std::list<CAttachmentInfo> found;
        if (sqlstore::ReadAll<CAttachmentInfo>(tx, " WHERE uDbMailUid=? ORDER BY uAttachmentId", found, mailId) <= 0)
            return false;
        attachments.splice(attachments.end(), found);
        return true;
    });
}

unsigned CTamsin::getMailAttachmentNum(unsigned mailId)
{
    return count(m_tables->attachments, "SELECT count(*) FROM CAttachmentInfo WHERE uDbMailUid=?", mailId);
}

// The argument is an attachment id, not a mail id, so other attachments of the same mail stay.
// False also means that no such attachment exists.
bool CTamsin::deleteAttachInMail(unsigned attachmentId)
{
    return run(m_tables->attachments, kWrite, false, [&](Transaction &tx) {
        return Change(tx, "DELETE FROM CAttachmentInfo WHERE uAttachmentId=?", attachmentId) > 0;
    });
}

bool CTamsin::deleteMailAttachMapByAttachId(unsigned attachmentId)
{
    return deleteAttachInMail(attachmentId);
}

bool CTamsin::setAttachment(unsigned attachmentId, ATTACHMENT_FIELD field, const std::string &value)
{
    // The name is the one field that can be changed here; other fields are refused before a
    // transaction starts.
    if (field != ATTACHMENT_FIELD_NAME)
        return false;
    return run(m_tables->attachments, kWrite, false, [&](Transaction &tx) {
        return Change(tx, "UPDATE CAttachmentInfo SET sAttachmentName=? WHERE uAttachmentId=?", value, attachmentId)
            > 0;
    });
}

// ---- Filter rules and authorities ------------------------------------------------

int CTamsin::addRuleInfo(CRuleInfo &rule)
{
    return insertRow(m_tables->rules, rule);
}

int CTamsin::getRuleInfo(unsigned accountId, std::list<CRuleInfo> &rules, std::string clause)
{
    std::string order;
    // A clause that fails the check gives -3 without running a query, the same code as a database
    // failure.
    if (!ruleOrder(clause, order))
        return -3;
    return rowsOfAccount<CRuleInfo>(m_tables->rules, " WHERE uAccountID=?" + order, accountId, rules);
}

// With several rules for one account, the one with the lowest rowid is overwritten, whatever order
// getRuleInfo was asked for.
int CTamsin::updateRuleInfo(unsigned accountId, CRuleInfo &rule)
{
    return updateFirstOfAccount(m_tables->rules, "CRuleInfo", accountId, rule);
}

int CTamsin::deleteRuleInfo(unsigned accountId)
{
    return deleteOfAccount(m_tables->rules, "CRuleInfo", accountId);
}

int CTamsin::addAuthorityInfo(CAuthorityInfo &info)
{
    return insertRow(m_tables->authorities, info);
}

int CTamsin::getAuthorityInfo(unsigned accountId, std::list<CAuthorityInfo> &infos)
{
    return rowsOfAccount<CAuthorityInfo>(m_tables->authorities, " WHERE uAccountID=? ORDER BY rowid", accountId, infos);
}

int CTamsin::updateAuthorityInfo(unsigned accountId, CAuthorityInfo &info)
{
    return updateFirstOfAccount(m_tables->authorities, "CAuthorityInfo", accountId, info);
}

int CTamsin::deleteAuthorityInfo(unsigned accountId)
{
    return deleteOfAccount(m_tables->authorities, "CAuthorityInfo", accountId);
}
