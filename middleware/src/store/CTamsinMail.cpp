// CTamsin: mail rows (fields, look-ups, lists and counts) and the mail
// extension rows.

#include "store/CTamsin.h"
#include "store/TamsinTransaction.h"

#include "base/CTrans.h"

#include <QString>

#include <algorithm>
#include <limits>

using namespace tamsin;

namespace {

// Number fields of CMailInfo by MAIL_FIELD code.
enum class NumberKind { U32, Bool, I16 };
// Ties a column of CMailInfo to the width its value is cut to. The column name is pasted into SQL
// text, so it has to be a fixed literal like those below and never come from input.
struct NumberField {
    const char *column;
    NumberKind kind;
};

// Returns the column behind a number field, or nullptr for a field that is text, a list or
// unknown; callers must test for that. The entries are static, so the pointer stays valid after
// the return.
const NumberField *mailNumberField(MAIL_FIELD field)
{
    static const NumberField size{"uMailSize", NumberKind::U32};
    static const NumberField star{"uMailStar", NumberKind::Bool};
    static const NumberField status{"iMailStatus", NumberKind::I16};
    static const NumberField replay{"uMailReplayFlag", NumberKind::Bool};
    static const NumberField forward{"uMailFwFlag", NumberKind::Bool};
    static const NumberField del{"iDelFalg", NumberKind::I16};
    static const NumberField attach{"uHaveAttach", NumberKind::Bool};
    static const NumberField receive{"iReceiveStatus", NumberKind::I16};
    static const NumberField filter{"iFilterStatus", NumberKind::I16};
    static const NumberField agent{"uAgentStatus", NumberKind::Bool};
    static const NumberField folder{"uFolderID", NumberKind::U32};
    static const NumberField lastFolder{"uLastFolderID", NumberKind::U32};
    static const NumberField account{"uAccountFolderID", NumberKind::U32};
    static const NumberField file{"uFileID", NumberKind::U32};
    static const NumberField group{"uMailGroup", NumberKind::Bool};
    static const NumberField encrypt{"uEncrypt", NumberKind::Bool};
    static const NumberField send{"iSendStatus", NumberKind::I16};
    static const NumberField type{"iMailType", NumberKind::I16};
    switch (field) {
    case MAIL_FIELD_SIZE: return &size;
    case MAIL_FIELD_STAR: return &star;
    case MAIL_FIELD_STATUS: return &status;
    case MAIL_FIELD_REPLAY_FLAG: return &replay;
    case MAIL_FIELD_FW_FLAG: return &forward;
    case MAIL_FIELD_DEL_FLAG: return &del;
    case MAIL_FIELD_HAVE_ATTACH: return &attach;
    case MAIL_FIELD_RECEIVE_STATUS: return &receive;
    case MAIL_FIELD_FILTER_STATUS: return &filter;
    case MAIL_FIELD_AGENT_STATUS: return &agent;
    case MAIL_FIELD_FOLDER_ID: return &folder;
    case MAIL_FIELD_LAST_FOLDER_ID: return &lastFolder;
    case MAIL_FIELD_ACCOUNT_FOLDER_ID: return &account;
    case MAIL_FIELD_FILE_ID: return &file;
    case MAIL_FIELD_GROUP: return &group;
    case MAIL_FIELD_ENCRYPT: return &encrypt;
    // Shares iDelFalg with MAIL_FIELD_DEL_FLAG: the two codes differ in name here, and the value
    // passed in is what tells the states apart.
    case MAIL_FIELD_COMPLETE_DELETE: return &del;
    case MAIL_FIELD_SEND_STATUS: return &send;
    case MAIL_FIELD_TYPE: return &type;
    default: return nullptr;
    }
}

// The value as the field's C++ type would hold it.
int64_t numberValue(NumberKind kind, unsigned value)
{
    // Callers pass every number as unsigned, so it is narrowed here before it is bound. For Bool,
    // 5 becomes 1; for I16, 65535 becomes -1 and 70000 becomes 4464; for U32, 4294967295 stays
    // positive because the result is 64 bits wide.
    switch (kind) {
    case NumberKind::Bool: return value != 0 ? 1 : 0;
    case NumberKind::I16: return static_cast<int16_t>(value);
    case NumberKind::U32: break;
    }
    return static_cast<uint32_t>(value);
}

// The new value is the first placeholder, so callers bind it first and then the parameters of
// where. For the star field and "uDbMailUid=?" the text is "UPDATE CMailInfo SET uMailStar=? WHERE
// uDbMailUid=?".
std::string setMailNumberSql(const NumberField &f, const char *where)
{
    return std::string("UPDATE CMailInfo SET ") + f.column + "=? WHERE " + where;
}

// Covers the fields that hold a single text. The receiver fields are kept out, so they can be set
// only through the overload that takes a list; nullptr makes setMail refuse the field.
const char *mailTextColumn(MAIL_FIELD field)
{
    switch (field) {
    case MAIL_FIELD_SUBJECT: return "sSubject";
    case MAIL_FIELD_SENDER: return "sSender";
    case MAIL_FIELD_SERVER_UID: return "sMailUid";
    case MAIL_FIELD_PLAIN_TEXT: return "sPlainText";
    case MAIL_FIELD_ATTACH_NAME: return "sAttachName";
    default: return nullptr;
    }
}

// Columns that hold several addresses joined into one text.
const char *mailListColumn(MAIL_FIELD field)
{
    switch (field) {
    case MAIL_FIELD_RECEIVER: return "sReceiver";
    case MAIL_FIELD_CC_RECEIVER: return "sCcReceiver";
    case MAIL_FIELD_BCC_RECEIVER: return "sBccReceiver";
    default: return nullptr;
    }
}

// These columns belong to CMailExtendInfo, not CMailInfo, and are written through setMailEx.
const char *extensionColumn(MAIL_FIELD field)
{
    switch (field) {
    case MAIL_FIELD_SENT_LIST: return "sSentList";
    case MAIL_FIELD_PC_FLAG: return "sPCFlag";
    case MAIL_FIELD_ENCRYPTED_PWD: return "sEncryptedPwd";
    default: return nullptr;
    }
}

void stampIfInvalid(CMailInfo &mail)
{
    // Lists are sorted by cMailTime and isDuplicate compares it, so a row should not be stored
    // without a usable time. A valid time is left alone.
    if (!mail.cMailTime.isValid())
        mail.cMailTime = sqlstore::DateTime::current();
}

} // namespace

// ---- Mail rows --------------------------------------------------------

int CTamsin::addMail(CMailInfo &mail)
{
    // Stamped before the copy is made, so the caller's mail carries the same time as the stored
    // row. It keeps that time even if the insert fails.
    stampIfInvalid(mail);
    CMailInfo row = mail;
    const int id = InTransaction(m_spDb.load(), kWrite, -3, [&](Transaction &tx) {
        return InsertRecord(tx, row) ? static_cast<int>(row.uDbMailUid) : -3;
    });
    // The insert works on a copy, and the id is handed back only on success; after a failure the
    // caller's mail still has its former id.
    if (id != -3)
        mail.uDbMailUid = row.uDbMailUid;
    return id;
}

void CTamsin::addMail(const std::list<CMailInfo> &mails)
{
    InTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) {
        // Each mail is copied, so neither the new ids nor a stamped time reach the caller. The
        // first insert that fails ends the loop.
        for (CMailInfo mail : mails) {
            stampIfInvalid(mail);
            if (!InsertRecord(tx, mail))
                return false;
        }
        return true;
    });
}

bool CTamsin::addMail2Folder(unsigned, CMailInfo &mail)
{
    stampIfInvalid(mail);
    CMailInfo row = mail;
    const bool ok = InTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) {
        // The mail's own id decides between the two ways: a row with that id is overwritten,
        // otherwise a new one is inserted. A negative count means the query failed, and must not
        // be taken for a missing row, or an insert would follow.
        const int64_t exists = QueryNumber(tx, "SELECT count(*) FROM CMailInfo WHERE uDbMailUid=?", row.uDbMailUid);
        if (exists < 0)
            return false;
        return exists > 0 ? UpdateRecord(tx, row.uDbMailUid, row) : InsertRecord(tx, row);
    });
    if (ok)
        mail.uDbMailUid = row.uDbMailUid;
    return ok;
}

bool CTamsin::setMail(unsigned id, MAIL_FIELD field, unsigned value)
{
    const NumberField *f = mailNumberField(field);
    if (!f)
        return false;
    return InTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) {
        // True needs a row with this id. SQLite counts a matched row as changed even when it
        // already held the value, so setting the same value twice still succeeds.
        return Change(tx, setMailNumberSql(*f, "uDbMailUid=?"), numberValue(f->kind, value), id) > 0;
    });
}

bool CTamsin::setMail(const std::vector<unsigned> &ids, MAIL_FIELD field, unsigned value)
{
    // Only these four fields may be set for many mails at once. Each has an entry in
    // mailNumberField, which is why the pointer below is used without a test; a field added here
    // needs an entry there too.
    if (field != MAIL_FIELD_SIZE && field != MAIL_FIELD_STAR && field != MAIL_FIELD_STATUS
        && field != MAIL_FIELD_HAVE_ATTACH)
        return false;
    const NumberField *f = mailNumberField(field);
    // Every listed mail is set: one that is gone does not keep the others
    // from being changed.
    return InTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) {
        const std::string sql = setMailNumberSql(*f, "uDbMailUid=?");
        bool any = false;
        for (unsigned id : ids) {
            const int n = Change(tx, sql, numberValue(f->kind, value), id);
            if (n < 0)
                return false;
            // One changed mail is enough for true. With three ids of which one is gone the result
            // is true; with an empty list, or when none exists, it is false.
            any = any || n > 0;
        }
        return any;
    });
}

// Sets a number field by server UID within one folder, but passes over mails that have a command
// of type keepQueued in the queue. Such a mail keeps its local value until that command is gone.
bool CTamsin::setMailInFolder(unsigned folderId, const std::vector<std::string> &serverUids, MAIL_FIELD field,
                              unsigned value, int keepQueued)
{
    const NumberField *f = mailNumberField(field);
    if (!f)
        return false;
    return InTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) {
        // The inner query refers to the row being updated, so the queue is checked for each mail
        // separately. A queued command of another type does not hold the change back.
        const std::string sql = setMailNumberSql(
            *f, "uFolderID=? AND sMailUid=? AND NOT EXISTS (SELECT 1 FROM CImapCommand c "
                "WHERE c.uDbMailUid=CMailInfo.uDbMailUid AND c.iType=?)");
        bool any = false;
        for (const std::string &uid : serverUids) {
            // An empty UID would select the folder's local mails.
            if (uid.empty())
                continue;
            // The order follows the placeholders: new value, folder, server UID, command type.
            const int n = Change(tx, sql, numberValue(f->kind, value), folderId, uid, keepQueued);
            if (n < 0)
                return false;
            any = any || n > 0;
        }
        return any;
    });
}

bool CTamsin::setMail(unsigned id, MAIL_FIELD field, const std::string &value)
{
    const char *column = mailTextColumn(field);
    if (!column)
        return false;
    return InTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) {
        return Change(tx, std::string("UPDATE CMailInfo SET ") + column + "=? WHERE uDbMailUid=?", value, id) > 0;
    });
}

bool CTamsin::setMail(unsigned id, MAIL_FIELD field, const std::list<std::string> &values)
{
    const char *column = mailListColumn(field);
    if (!column)
        return false;
    // The list goes into a single column with semicolons between the entries, so an entry that
    // contains a semicolon can't be told apart from two entries later.
    const std::string joined = CTrans::StringJoin(std::vector<std::string>(values.begin(), values.end()), ";");
    return InTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) {
        return Change(tx, std::string("UPDATE CMailInfo SET ") + column + "=? WHERE uDbMailUid=?", joined, id) > 0;
    });
}

bool CTamsin::setMail(unsigned id, const CMailInfo &mail)
{
    return InTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) {
        // An update that matches no row is not an error in SQL, so the change count is needed to
        // notice a missing id. It must be read right after the update, before another statement
        // alters it.
        return UpdateRecord(tx, id, mail) && tx.changes() > 0;
    });
}

bool CTamsin::getMail(unsigned id, CMailInfo &out)
{
    return InTransaction(m_spDb.load(), kRead, false,
                         [&](Transaction &tx) { return ReadFirst(tx, " WHERE uDbMailUid=?", out, id) == 1; });
}

bool CTamsin::getMail(const std::string &serverUid, CMailInfo &out)
{
    return InTransaction(m_spDb.load(), kRead, false, [&](Transaction &tx) {
        // IMAP UIDs are unique only within a folder, so several mails may match; the one with the
        // lowest local id is taken. Where the folder is known, getMailByServerUid is the exact
        // look-up.
        return ReadFirst(tx, " WHERE sMailUid=? ORDER BY uDbMailUid", out, serverUid) == 1;
    });
}

namespace {

// The look-up of getMailByServerUid and getMailHeadByServerUid.
int findInFolderOn(Transaction &tx, const std::string &select, const std::string &serverUid, int folderId,
                   CMailInfo &out)
{
    // Read into a local mail first, so out stays untouched unless the look-up succeeds.
    CMailInfo mail;
    const int found = ReadFirstOf(tx, select, " WHERE uFolderID=? AND sMailUid=? ORDER BY uDbMailUid", mail,
                                  static_cast<uint32_t>(folderId), serverUid);
    if (found != 1)
        return codeOf(found);
    // The query compares sMailUid with serverUid, so an empty UID in the row means that an empty
    // one was asked for. That would match a local mail, and -10 keeps this case apart from the
    // other results.
    if (mail.sMailUid.empty())
        return -10;
    out = std::move(mail);
    return 0;
}

// Wraps the look-up in a read transaction of its own. Code that is already inside a transaction
// uses findInFolderOn directly.
int findInFolder(sqlstore::Database *db, const std::string &select, const std::string &serverUid, int folderId,
                 CMailInfo &out)
{
    return InTransaction(db, kRead, -3,
                         [&](Transaction &tx) { return findInFolderOn(tx, select, serverUid, folderId, out); });
}

} // namespace

int CTamsin::getMailByServerUid(const std::string &serverUid, int folderId, CMailInfo &out)
{
    return findInFolder(m_spDb.load(), TableSql<CMailInfo>::select(), serverUid, folderId, out);
}

// Same search and result codes as getMailByServerUid; only the list of selected columns differs.
int CTamsin::getMailHeadByServerUid(const std::string &serverUid, int folderId, CMailInfo &out)
{
    return findInFolder(m_spDb.load(), MailSelectWithoutText(), serverUid, folderId, out);
}

// Runs on the caller's transaction, so it also sees rows that were inserted there and are not
// committed yet.
int CTamsin::findMailHead(Transaction &tx, const std::string &serverUid, int folderId, CMailInfo &out)
{
    return findInFolderOn(tx, MailSelectWithoutText(), serverUid, folderId, out);
}

// Collects which of the given server UIDs the folder already has. Results are added to held
// without clearing it, and after false it may hold the finds of earlier chunks.
bool CTamsin::heldServerUids(Transaction &tx, int folderId, const std::vector<std::string> &serverUids,
                             std::unordered_set<std::string> &held)
{
    // One statement of a fixed size for every chunk; the places a short
    // chunk leaves are NULL, which equals nothing.
    constexpr std::size_t kChunk = 256;
    // Built once, with 257 placeholders: the folder first, then 256 UIDs.
    static const std::string sql = [] {
        std::string text = "SELECT sMailUid FROM CMailInfo WHERE uFolderID=? AND sMailUid IN (?";
        for (std::size_t i = 1; i < kChunk; ++i)
            text += ",?";
        return text + ")";
    }();
    for (std::size_t first = 0; first < serverUids.size(); first += kChunk) {
        Statement st = tx.prepare(sql);
        st.bind(1, static_cast<uint32_t>(folderId));
        // Position 1 is the folder, so UID i goes to i + 2. With 300 UIDs the second round binds
        // the remaining 44 and fills the other 212 places with NULL.
        for (std::size_t i = 0; i < kChunk; ++i) {
            if (first + i < serverUids.size())
                st.bind(static_cast<int>(i + 2), serverUids[first + i]);
            else
                st.bind(static_cast<int>(i + 2), nullptr);
        }
        while (st.next())
            held.insert(st.get<std::string>(0));
        // The loop above ends both after the last row and on an error; ok() tells which it was.
        if (!st.ok())
            return false;
    }
    return true;
}

bool CTamsin::MailInserts::insert(CMailInfo &mail)
{
    stampIfInvalid(mail);
    // A leftover id must not travel into the new row. If the insert fails, the mail is left with
    // id 0.
    mail.uDbMailUid = 0;
    // Prepared at the first mail and then reused with new values, which saves parsing the SQL
    // again for each mail of a large batch.
    if (!m_insert)
        m_insert = m_tx.prepare(TableSql<CMailInfo>::insert());
    BindRecord(*m_insert, mail);
    if (!m_insert->exec())
        return false;
    // Must be read before anything else is inserted on this connection, since SQLite remembers
    // just the latest rowid.
    mail.uDbMailUid = static_cast<unsigned>(m_tx.lastInsertId());
    return true;
}

// Gives the highest mail id ever handed out, or 0 if there was none, or -1 on an error. SQLite
// keeps the highest id of an AUTOINCREMENT table in sqlite_sequence even after rows are deleted:
// with ids 1 to 10 given and 8 to 10 deleted, the table says 7, the sequence 10, and the result is
// 10.
int64_t CTamsin::highestMailId()
{
    return InTransaction(m_spDb.load(), kRead, int64_t(-1), [&](Transaction &tx) -> int64_t {
        const int64_t given = QueryNumber(tx, "SELECT coalesce(max(seq), 0) FROM sqlite_sequence WHERE name='CMailInfo'");
        const int64_t stored = QueryNumber(tx, "SELECT coalesce(max(uDbMailUid), 0) FROM CMailInfo");
        return given < 0 || stored < 0 ? -1 : std::max(given, stored);
    });
}

// Removes a mail and its attachment rows inside the caller's transaction. Having no such rows
// counts as success; if the first delete fails, the second is not tried.
bool CTamsin::removeNewMail(Transaction &tx, unsigned id)
{
    return Change(tx, "DELETE FROM CAttachmentInfo WHERE uDbMailUid=?", id) >= 0
        && Change(tx, "DELETE FROM CMailInfo WHERE uDbMailUid=?", id) >= 0;
}

bool CTamsin::getMailHead(unsigned id, CMailInfo &out)
{
    return InTransaction(m_spDb.load(), kRead, false, [&](Transaction &tx) {
        return ReadFirstOf(tx, MailSelectWithoutText(), " WHERE uDbMailUid=?", out, id) == 1;
    });
}

// Appends the mails found to out. Ids without a row are left out silently and the order need not
// follow ids, so match results by uDbMailUid and not by position. An empty ids list gives true.
bool CTamsin::getMailHeads(const std::vector<unsigned> &ids, std::vector<CMailInfo> &out, bool texts)
{
    // Without texts only the flags and numbers are read: summing up a large
    // selection reads them for every mail.
    static const std::string narrow =
        "SELECT uDbMailUid, uFolderID, uMailSize, iMailStatus, uMailStar, uEncrypt, uHaveAttach, sAttachName "
        "FROM CMailInfo";
    // Chunks stay well below SQLite's limit on bound parameters.
    constexpr std::size_t kChunk = 256;
    return InTransaction(m_spDb.load(), kRead, false, [&](Transaction &tx) {
        for (std::size_t first = 0; first < ids.size(); first += kChunk) {
            // The last chunk may be shorter: 600 ids are read as 256, 256 and 88.
            const std::size_t n = std::min(kChunk, ids.size() - first);
            std::string where = " WHERE uDbMailUid IN (?";
            for (std::size_t i = 1; i < n; ++i)
                where += ",?";
            where += ")";
            Statement st = tx.prepare((texts ? MailSelectWithoutText() : narrow) + where);
            for (std::size_t i = 0; i < n; ++i)
                st.bind(static_cast<int>(i + 1), ids[first + i]);
            if (texts) {
                if (ReadRows<CMailInfo>(st, out) < 0)
                    return false;
                continue;
            }
            while (st.next()) {
                // Only the columns of narrow are filled; the other fields keep their defaults, so
                // such a mail must not be written back with setMail as a whole record.
                CMailInfo mail;
                // The order must match the column list of narrow exactly, because values are
                // assigned by position.
                st.row(mail.uDbMailUid, mail.uFolderID, mail.uMailSize, mail.iMailStatus, mail.uMailStar,
                       mail.uEncrypt, mail.uHaveAttach, mail.sAttachName);
                out.push_back(std::move(mail));
            }
            if (!st.ok())
                return false;
        }
        return true;
    });
}

bool CTamsin::setMailServerState(unsigned id, const std::string &serverUid, bool star, int16_t status)
{
    return InTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) {
        // One statement changes all three columns, so no reader sees the new UID with the old star
        // or status. serverUid is written as given: an empty one replaces the stored UID.
        return Change(tx, "UPDATE CMailInfo SET sMailUid=?, uMailStar=?, iMailStatus=? WHERE uDbMailUid=?",
                      serverUid, star, status, id)
            > 0;
    });
}

bool CTamsin::setMailAttachState(unsigned id, const std::string &serverUid, bool haveAttach,
                                 const std::string &attachName)
{
    return InTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) {
        // Here too the UID is overwritten together with the attachment columns, so callers must
        // pass the current one even if only the attachments changed.
        return Change(tx, "UPDATE CMailInfo SET sMailUid=?, uHaveAttach=?, sAttachName=? WHERE uDbMailUid=?",
                      serverUid, haveAttach, attachName, id)
            > 0;
    });
}

// Unlike removeNewMail, this sends no delete for the attachment rows.
bool CTamsin::deleteMail(unsigned id)
{
    return InTransaction(m_spDb.load(), kWrite, false,
                         [&](Transaction &tx) { return Change(tx, "DELETE FROM CMailInfo WHERE uDbMailUid=?", id) > 0; });
}

bool CTamsin::deleteMail(const std::string &serverUid)
{
    return InTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) {
        // Not limited to a folder: every mail with this UID goes, and the same UID can occur in
        // several folders.
        return Change(tx, "DELETE FROM CMailInfo WHERE sMailUid=?", serverUid) > 0;
    });
}

bool CTamsin::isDuplicate(const CMailInfo &mail)
{
    return InTransaction(m_spDb.load(), kRead, false, [&](Transaction &tx) {
        // The inner LIMIT 1 lets SQLite stop at the first match, so the count is 0 or 1. Folder,
        // subject and time must all be equal.
        return QueryNumber(tx,
                           "SELECT count(*) FROM (SELECT 1 FROM CMailInfo WHERE uFolderID=? AND sSubject=? "
                           "AND cMailTime=? LIMIT 1)",
                           mail.uFolderID, mail.sSubject, mail.cMailTime)
            > 0;
    });
}

bool CTamsin::getAllMailUid(std::vector<std::string> &uids)
{
    return InTransaction(m_spDb.load(), kRead, false, [&](Transaction &tx) {
        return ForEachRow(tx, "SELECT sMailUid FROM CMailInfo ORDER BY uDbMailUid", [&uids](const Statement &st) {
                   std::string uid = st.get<std::string>(0);
                   // Mails without a server UID are skipped but still count as rows, so the result
                   // can be true although nothing was added.
                   if (!uid.empty())
                       uids.push_back(std::move(uid));
               })
            > 0;
    });
}

bool CTamsin::getAllMailUid(std::list<unsigned> &ids)
{
    return InTransaction(m_spDb.load(), kRead, false, [&](Transaction &tx) {
        return ForEachRow(tx, "SELECT uDbMailUid FROM CMailInfo ORDER BY uDbMailUid",
                          [&ids](const Statement &st) { ids.push_back(st.get<uint32_t>(0)); })
            > 0;
    });
}

bool CTamsin::getAllMails(std::list<CMailInfo> &mails)
{
    return InTransaction(m_spDb.load(), kRead, false,
                         [&](Transaction &tx) { return ReadAll<CMailInfo>(tx, " ORDER BY uDbMailUid", mails) > 0; });
}

void CTamsin::getAllMailUid(unsigned accountId, std::vector<std::string> &uids)
{
    InTransaction(m_spDb.load(), kRead, false, [&](Transaction &tx) {
        // Newest mails come first; the id settles the order of mails with the same time, so
        // repeated calls return the same sequence.
        return ForEachRow(tx,
                          "SELECT sMailUid FROM CMailInfo WHERE uAccountFolderID=? "
                          "ORDER BY cMailTime DESC, uDbMailUid DESC",
                          [&uids](const Statement &st) {
                              std::string uid = st.get<std::string>(0);
                              if (!uid.empty())
                                  uids.push_back(std::move(uid));
                          },
                          accountId)
            >= 0;
    });
}

void CTamsin::mailAllUid(unsigned accountId, std::vector<std::string> &uids)
{
    getAllMailUid(accountId, uids);
}

int CTamsin::getMailByAccountID(unsigned accountId, std::vector<unsigned> &ids)
{
    return InTransaction(m_spDb.load(), kRead, -3, [&](Transaction &tx) {
        return codeOf(ForEachRow(tx,
                                 "SELECT uDbMailUid FROM CMailInfo WHERE uAccountFolderID=? "
                                 "ORDER BY cMailTime DESC, uDbMailUid DESC",
                                 [&ids](const Statement &st) { ids.push_back(st.get<uint32_t>(0)); }, accountId));
    });
}

void CTamsin::mailTotalNum(unsigned accountId, unsigned &count)
{
    const int64_t n = InTransaction(m_spDb.load(), kRead, int64_t(-1), [&](Transaction &tx) {
        return QueryNumber(tx, "SELECT count(*) FROM CMailInfo WHERE uAccountFolderID=?", accountId);
    });
    // Neither zero mails nor an error touches count, so callers should set it to 0 beforehand.
    if (n > 0)
        count = static_cast<unsigned>(n);
}

unsigned CTamsin::getMailTotalNum(unsigned folderId)
{
    return InTransaction(m_spDb.load(), kRead, 0u, [&](Transaction &tx) {
        // A folder without a row in CMailFolderInfo gives 0, even if mails still carry its id.
        if (QueryNumber(tx, "SELECT count(*) FROM CMailFolderInfo WHERE uFolderId=?", folderId) <= 0)
            return 0u;
        // Matches uAccountFolderID, so folderId is the id of an account's folder here;
        // getFolderMailNum is the one that counts by uFolderID.
        const int64_t n = QueryNumber(tx, "SELECT count(*) FROM CMailInfo WHERE uAccountFolderID=?", folderId);
        return n > 0 ? static_cast<unsigned>(n) : 0u;
    });
}

unsigned CTamsin::getFolderMailTotalNum(unsigned)
{
    return 0;
}

bool CTamsin::isFolderHaveMail(unsigned folderId)
{
    return getFolderMailTotalNum(folderId) != 0;
}

unsigned CTamsin::getFolderMailNum(unsigned folderId, bool unread)
{
    // isMailRead is not built into SQLite and has to be registered on the connection, or both
    // queries fail. The two conditions split its whole-number results without overlap, so a mail
    // is counted as read or unread, not both.
    const char *sql = unread
        ? "SELECT count(*) FROM CMailInfo WHERE uFolderID=? AND iDelFalg!=? AND isMailRead(iMailStatus)<=0"
        : "SELECT count(*) FROM CMailInfo WHERE uFolderID=? AND iDelFalg!=? AND isMailRead(iMailStatus)>=1";
    return InTransaction(m_spDb.load(), kRead, 0u, [&](Transaction &tx) {
        const int64_t n = QueryNumber(tx, sql, folderId, 2);
        return n > 0 ? static_cast<unsigned>(n) : 0u;
    });
}

bool CTamsin::isMailInFolder(unsigned mailId, unsigned folderId)
{
    return InTransaction(m_spDb.load(), kRead, false, [&](Transaction &tx) {
        return QueryNumber(tx, "SELECT count(*) FROM CMailInfo WHERE uFolderID=? AND uDbMailUid=?", folderId, mailId)
            > 0;
    });
}

bool CTamsin::getMailsInFolder(unsigned folderId, std::list<CMailInfo> &mails)
{
    return InTransaction(m_spDb.load(), kRead, false, [&](Transaction &tx) {
        std::list<CMailInfo> rows;
        // Rows are gathered in a local list so that mails without a server UID can be dropped. The
        // result counts them all the same: a folder with only local mails gives true and adds
        // nothing.
        const long n = ReadAll<CMailInfo>(tx, " WHERE uFolderID=? AND iDelFalg!=? ORDER BY uDbMailUid", rows,
                                          folderId, 2);
        for (CMailInfo &mail : rows)
            if (!mail.sMailUid.empty())
                mails.push_back(std::move(mail));
        return n > 0;
    });
}

bool CTamsin::getMailsInFolder(unsigned folderId, std::vector<int> &ids)
{
    return InTransaction(m_spDb.load(), kRead, false, [&](Transaction &tx) {
        // Mails without a server UID are included here, so this list can be longer than the one
        // from the overload that returns whole mails.
        return ForEachRow(tx, "SELECT uDbMailUid FROM CMailInfo WHERE uFolderID=? AND iDelFalg!=? ORDER BY uDbMailUid",
                          [&ids](const Statement &st) { ids.push_back(st.get<int>(0)); }, folderId, 2)
            > 0;
    });
}

bool CTamsin::getMailsUIDInFolder(unsigned folderId, std::vector<uint32_t> &uids)
{
    return InTransaction(m_spDb.load(), kRead, false, [&](Transaction &tx) {
        // There is no condition on iDelFalg, unlike in getMailsInFolder, so mails left out there
        // still report their UID here.
        return ForEachRow(tx, "SELECT sMailUid FROM CMailInfo WHERE uFolderID=? ORDER BY uDbMailUid",
                          [&uids](const Statement &st) {
                              const std::string uid = st.get<std::string>(0);
                              if (uid.empty())
                                  return;
                              bool ok = false;
                              // The column is text, and what is not a 32-bit number is skipped:
                              // "12a" and "4294967296" both leave ok false.
                              const uint32_t n = QString::fromStdString(uid).toUInt(&ok, 10);
                              if (ok)
                                  uids.push_back(n);
                          },
                          folderId)
            > 0;
    });
}

bool CTamsin::getMailsUIDInFolder(unsigned folderId, std::vector<int> &uids)
{
    // The signed form leaves out UIDs above the int range.
    std::vector<uint32_t> all;
    // The result speaks of rows, not of values passed on. A folder whose one UID is 3000000000,
    // above the limit of 2147483647, gives true and adds nothing.
    const bool found = getMailsUIDInFolder(folderId, all);
    for (const uint32_t uid : all)
        if (uid <= static_cast<uint32_t>(std::numeric_limits<int>::max()))
            uids.push_back(static_cast<int>(uid));
    return found;
}

std::string CTamsin::getAttachName(unsigned mailId)
{
    return InTransaction(m_spDb.load(), kRead, std::string(), [&](Transaction &tx) {
        // Stays empty if the mail does not exist, so callers can't tell that from a mail without
        // attachment names.
        std::string name;
        ForEachRow(tx, "SELECT sAttachName FROM CMailInfo WHERE uDbMailUid=?",
                   [&name](const Statement &st) { name = st.get<std::string>(0); }, mailId);
        return name;
    });
}

int CTamsin::getMailTotalSizeByAccID(int accountId, int &count, int64_t &totalSize)
{
    int64_t rows = 0;
    int64_t size = 0;
    const int rc = InTransaction(m_spDb.load(), kRead, -1, [&](Transaction &tx) {
        // An aggregate without GROUP BY returns one row even if no mail matches, so emptiness
        // shows in rows and not in n. The sum over no rows would be NULL; coalesce makes it 0.
        const long n = ForEachRow(tx,
                                  "SELECT count(*), coalesce(sum(uMailSize), 0) FROM CMailInfo WHERE uAccountFolderID=?",
                                  [&](const Statement &st) { st.row(rows, size); },
                                  static_cast<uint32_t>(accountId));
        return n < 0 ? -1 : rows > 0 ? 0 : -2;
    });
    if (rc == 0) {
        // Added to the caller's totals rather than assigned, so several accounts can be summed by
        // repeated calls. The caller must start both at 0; for -1 and -2 they stay as they were.
        count += static_cast<int>(rows);
        totalSize += size;
    }
    return rc;
}

int CTamsin::getMailsOfSentFail(std::vector<CMailInfo> &mails)
{
    return getDraftsOfSendStatus(2, mails);
}

// Reads the mails with a given send status from all folders of the drafts type. The folder ids are
// collected first, then each folder is queried in turn.
int CTamsin::getDraftsOfSendStatus(int status, std::vector<CMailInfo> &mails)
{
    return InTransaction(m_spDb.load(), kRead, -3, [&](Transaction &tx) {
        std::vector<uint32_t> drafts;
        const long n = ForEachRow(tx, "SELECT uFolderId FROM CMailFolderInfo WHERE iFolderType=? ORDER BY uFolderId",
                                  [&drafts](const Statement &st) { drafts.push_back(st.get<uint32_t>(0)); },
                                  static_cast<int>(FOLDER_TYPE_DRAFTS));
        // Having no drafts folder is reported through codeOf, whereas drafts folders without a
        // matching mail give 0 and add nothing.
        if (n <= 0)
            return codeOf(n);
        // If a later folder fails, mails may already hold rows from earlier ones.
        for (uint32_t folder : drafts)
            if (ReadAll<CMailInfo>(tx, " WHERE uFolderID=? AND iSendStatus=? ORDER BY uDbMailUid", mails, folder,
                                   status) < 0)
                return -3;
        return 0;
    });
}

void CTamsin::repairMailTime()
{
    InTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) {
        // The time is bound once, so all repaired rows get the same value. They no longer match -1
        // afterwards, so running this again leaves them alone.
        return Change(tx, "UPDATE CMailInfo SET cMailTime=? WHERE cMailTime=-1", sqlstore::DateTime::current()) >= 0;
    });
}

bool CTamsin::removeAccountMails(unsigned accountId)
{
    return InTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) {
        // False also covers an account that had no mails.
        return Change(tx, "DELETE FROM CMailInfo WHERE uAccountFolderID=?", accountId) > 0;
    });
}

// ---- Mail extension rows ----------------------------------------------------

int CTamsin::addMailEx(const CMailExtendInfo &row)
{
    CMailExtendInfo copy = row;
    return InTransaction(m_spDb.load(), kWrite, -3, [&](Transaction &tx) {
        // Returns the mail's id, not the rowid of the new row. Nothing here looks for an existing
        // row, which is why the readers below settle on one by rowid.
        return InsertRecord(tx, copy) ? static_cast<int>(copy.uDbMailUid) : -3;
    });
}

int CTamsin::setMailEx(unsigned mailId, MAIL_FIELD field, const std::string &value)
{
    const char *column = extensionColumn(field);
    return InTransaction(m_spDb.load(), kWrite, -3, [&](Transaction &tx) {
        int64_t rowid = -1;
        // Takes the row with the lowest rowid, the same one getMailEx returns, so a value set here
        // is the value read there.
        const long n = ForEachRow(tx, "SELECT rowid FROM CMailExtendInfo WHERE uDbMailUid=? ORDER BY rowid LIMIT 1",
                                  [&rowid](const Statement &st) { rowid = st.get<int64_t>(0); }, mailId);
        if (n <= 0)
            return codeOf(n);
        // A field without a column here changes nothing and still gives 0 once the row is known to
        // exist, much like the number overload.
        if (column && Change(tx, std::string("UPDATE CMailExtendInfo SET ") + column + "=? WHERE rowid=?", value, rowid) < 0)
            return -3;
        return 0;
    });
}

int CTamsin::setMailEx(unsigned mailId, MAIL_FIELD, unsigned)
{
    // The row has no number field; only whether it exists is answered.
    return InTransaction(m_spDb.load(), kRead, -3, [&](Transaction &tx) {
        const int64_t n = QueryNumber(tx, "SELECT count(*) FROM CMailExtendInfo WHERE uDbMailUid=?", mailId);
        // 0 means the row exists, -2 that there is none.
        return n < 0 ? -3 : n > 0 ? 0 : -2;
    });
}

int CTamsin::getMailEx(unsigned mailId, CMailExtendInfo &out)
{
    return InTransaction(m_spDb.load(), kRead, -3, [&](Transaction &tx) {
        return codeOf(ReadFirst(tx, " WHERE uDbMailUid=? ORDER BY rowid", out, mailId));
    });
}

int CTamsin::getMailExByPCFlag(const std::string &pcFlag, CMailExtendInfo &out)
{
    return InTransaction(m_spDb.load(), kRead, -3, [&](Transaction &tx) {
        // Several mails could carry the same flag text; the row with the lowest rowid is returned.
        return codeOf(ReadFirst(tx, " WHERE sPCFlag=? ORDER BY rowid", out, pcFlag));
    });
}

int CTamsin::deleteMailEx(unsigned mailId)
{
    return InTransaction(m_spDb.load(), kWrite, -3, [&](Transaction &tx) {
        // Removes every extension row of the mail, and gives 0 even if there was none.
        return Change(tx, "DELETE FROM CMailExtendInfo WHERE uDbMailUid=?", mailId) >= 0 ? 0 : -3;
    });
}
