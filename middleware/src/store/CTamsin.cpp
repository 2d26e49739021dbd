#include "store/CTamsin.h"
#include "store/MailSchema.h"
#include "store/QueryCondition.h"

#include "base/CTrans.h"

#include <QString>

#include <cstdio>
#include <set>

using sqlstore::Statement;
using sqlstore::Transaction;

namespace {

const Transaction::Mode kRead = Transaction::Mode::Read;
const Transaction::Mode kWrite = Transaction::Mode::Write;

// A chain of parents longer than this is damaged (a loop); walks up stop.
const int kMaxFolderDepth = 4096;

// Runs `body` as one transaction: its result when everything inside worked
// and the commit went through, else `failure`. Nothing escapes.
template <class Result, class Body>
Result inTransaction(sqlstore::Database *db, Transaction::Mode mode, Result failure, Body &&body)
{
    if (!db)
        return failure;
    try {
        Transaction tx = db->begin(mode);
        if (!tx.ok())
            return failure;
        Result result = body(tx);
        if (!tx.commit())
            return failure;
        return result;
    } catch (...) {
        return failure;
    }
}

// The first row that `where` selects: 1 read into `out`, 0 none, -1 failure.
template <class Record, class... A>
int readFirst(Transaction &tx, const std::string &where, Record &out, const A &...args)
{
    Statement st = tx.query(TableSql<Record>::select() + where + " LIMIT 1", args...);
    if (st.next()) {
        ReadRecord(st, out);
        return 1;
    }
    return st.ok() ? 0 : -1;
}

// Appends every row that `where` selects; the number of rows, -1 on failure.
template <class Record, class Container, class... A>
long readAll(Transaction &tx, const std::string &where, Container &out, const A &...args)
{
    Statement st = tx.query(TableSql<Record>::select() + where, args...);
    long n = 0;
    while (st.next()) {
        Record record;
        ReadRecord(st, record);
        out.push_back(std::move(record));
        ++n;
    }
    return st.ok() ? n : -1;
}

// Calls `each` on every row of a query; the number of rows, -1 on failure.
template <class Each, class... A>
long forEachRow(Transaction &tx, const std::string &sql, Each &&each, const A &...args)
{
    Statement st = tx.query(sql, args...);
    long n = 0;
    while (st.next()) {
        each(st);
        ++n;
    }
    return st.ok() ? n : -1;
}

// One number of a query (a count), or -1 on failure.
template <class... A>
int64_t queryNumber(Transaction &tx, const std::string &sql, const A &...args)
{
    Statement st = tx.query(sql, args...);
    if (st.next())
        return st.get<int64_t>(0);
    return st.ok() ? 0 : -1;
}

// Inserts `record` and writes a store-given id back into its first field.
template <class Record>
bool insertRecord(Transaction &tx, Record &record)
{
    Statement st = tx.prepare(TableSql<Record>::insert());
    BindRecord(st, record);
    if (!st.exec())
        return false;
    if (TableOf<Record>::autoId)
        std::get<0>(TableOf<Record>::fields(record)) = static_cast<uint32_t>(tx.lastInsertId());
    return true;
}

// Overwrites every column but a store-given id of the row `rowid`.
template <class Record>
bool updateRecord(Transaction &tx, int64_t rowid, const Record &record)
{
    Statement st = tx.prepare(TableSql<Record>::update());
    const int next = BindRecord(st, record);
    st.bind(next, rowid);
    return st.exec();
}

// Runs a change; the rows it changed, -1 on failure.
template <class... A>
int change(Transaction &tx, const std::string &sql, const A &...args)
{
    return tx.exec(sql, args...) ? tx.changes() : -1;
}

// Result of the int family for a lookup that read (1), found nothing (0) or failed (-1).
int codeOf(long found)
{
    return found > 0 ? 0 : found == 0 ? -2 : -3;
}

// Number fields of CMailInfo by MAIL_FIELD code.
enum class NumberKind { U32, Bool, I16 };
struct NumberField {
    const char *column;
    NumberKind kind;
};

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
    case MAIL_FIELD_COMPLETE_DELETE: return &del;
    case MAIL_FIELD_SEND_STATUS: return &send;
    case MAIL_FIELD_TYPE: return &type;
    default: return nullptr;
    }
}

// The value as the field's C++ type would hold it.
int64_t numberValue(NumberKind kind, unsigned value)
{
    switch (kind) {
    case NumberKind::Bool: return value != 0 ? 1 : 0;
    case NumberKind::I16: return static_cast<int16_t>(value);
    case NumberKind::U32: break;
    }
    return static_cast<uint32_t>(value);
}

std::string setMailNumberSql(const NumberField &f, const char *where)
{
    return std::string("UPDATE CMailInfo SET ") + f.column + "=? WHERE " + where;
}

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

const char *mailListColumn(MAIL_FIELD field)
{
    switch (field) {
    case MAIL_FIELD_RECEIVER: return "sReceiver";
    case MAIL_FIELD_CC_RECEIVER: return "sCcReceiver";
    case MAIL_FIELD_BCC_RECEIVER: return "sBccReceiver";
    default: return nullptr;
    }
}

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
    if (!mail.cMailTime.isValid())
        mail.cMailTime = sqlstore::DateTime::current();
}

// Rewrites the paths of every folder below `parentId` whose path begins with
// `oldPath` + "/" to begin with `newPath` + "/". Only that leading component
// changes, so a deeper folder that repeats the old name keeps it.
bool rewriteChildPaths(Transaction &tx, uint32_t parentId, const std::string &oldPath,
                       const std::string &newPath, std::set<uint32_t> &seen)
{
    // A damaged tree whose parents loop is walked once, not forever.
    if (!seen.insert(parentId).second)
        return true;
    std::vector<std::pair<uint32_t, std::string>> children;
    const long n = forEachRow(
        tx, "SELECT uFolderId, sLocalPath FROM CMailFolderInfo WHERE uParentId=? ORDER BY uFolderId",
        [&children](const Statement &st) {
            children.emplace_back(st.get<uint32_t>(0), st.get<std::string>(1));
        },
        parentId);
    if (n < 0)
        return false;
    const std::string oldPrefix = oldPath + '/';
    for (auto &child : children) {
        std::string &path = child.second;
        if (path.compare(0, oldPrefix.size(), oldPrefix) == 0) {
            path = newPath + '/' + path.substr(oldPrefix.size());
            if (change(tx, "UPDATE CMailFolderInfo SET sLocalPath=? WHERE uFolderId=?", path, child.first) < 0)
                return false;
        }
        if (!rewriteChildPaths(tx, child.first, oldPath, newPath, seen))
            return false;
    }
    return true;
}

// Removes every folder below `parentId`, found through the parent links;
// UNION (not UNION ALL) ends the walk on a damaged tree that loops.
bool removeSubtree(Transaction &tx, uint32_t parentId)
{
    return change(tx,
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
    return inTransaction(db, kRead, false, [&](Transaction &tx) {
        uint32_t current = folderId;
        for (int step = 0; step < kMaxFolderDepth; ++step) {
            CMailFolderInfo folder;
            if (readFirst(tx, " WHERE uFolderId=?", folder, current) != 1)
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

template <class Record>
int snapshot(sqlstore::Database *db, std::list<Record> &out, const std::string &condition)
{
    static const std::vector<std::string> columns(TableOf<Record>::columns.begin(),
                                                  TableOf<Record>::columns.end());
    QueryCondition parsed;
    if (!parsed.parse(condition, columns))
        return -3;
    return inTransaction(db, kRead, -3, [&](Transaction &tx) {
        Statement st = tx.prepare(TableSql<Record>::select() + parsed.sql());
        parsed.bind(st);
        long n = 0;
        while (st.next()) {
            Record record;
            ReadRecord(st, record);
            out.push_back(std::move(record));
            ++n;
        }
        return st.ok() ? codeOf(n) : -3;
    });
}

} // namespace

std::atomic<sqlstore::Database *> CTamsin::m_spDb{nullptr};

CTamsin *CTamsin::getInstance()
{
    static CTamsin instance;
    return &instance;
}

CTamsin::CTamsin()
{
    openDataBase();
}

bool CTamsin::openDataBase()
{
    if (isDbOpen()) {
        m_bOpen = true;
        return true;
    }
    try {
        if (!m_spDb)
            m_spDb = GetDataBase();
        m_sName = "tamsin";
        const sqlstore::OpenResult r = m_spDb.load()->open();
        m_bOpen = r == sqlstore::OpenResult::Opened || r == sqlstore::OpenResult::Created;
    } catch (...) {
        m_bOpen = false;
    }
    return m_bOpen;
}

bool CTamsin::isDbOpen() const
{
    return m_bOpen && m_spDb;
}

void CTamsin::closeDataBase()
{
    m_bOpen = false;
    m_spDb = nullptr;
    ReleaseDataBase();
}

bool CTamsin::commitDatabase()
{
    return isDbOpen();
}

// ---- Mail rows --------------------------------------------------------

int CTamsin::addMail(CMailInfo &mail)
{
    stampIfInvalid(mail);
    CMailInfo row = mail;
    const int id = inTransaction(m_spDb.load(), kWrite, -3, [&](Transaction &tx) {
        return insertRecord(tx, row) ? static_cast<int>(row.uDbMailUid) : -3;
    });
    if (id != -3)
        mail.uDbMailUid = row.uDbMailUid;
    return id;
}

void CTamsin::addMail(const std::list<CMailInfo> &mails)
{
    inTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) {
        for (CMailInfo mail : mails) {
            stampIfInvalid(mail);
            if (!insertRecord(tx, mail))
                return false;
        }
        return true;
    });
}

bool CTamsin::addMail2Folder(unsigned, CMailInfo &mail)
{
    stampIfInvalid(mail);
    CMailInfo row = mail;
    const bool ok = inTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) {
        const int64_t exists = queryNumber(tx, "SELECT count(*) FROM CMailInfo WHERE uDbMailUid=?", row.uDbMailUid);
        if (exists < 0)
            return false;
        return exists > 0 ? updateRecord(tx, row.uDbMailUid, row) : insertRecord(tx, row);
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
    return inTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) {
        return change(tx, setMailNumberSql(*f, "uDbMailUid=?"), numberValue(f->kind, value), id) > 0;
    });
}

bool CTamsin::setMail(const std::vector<unsigned> &ids, MAIL_FIELD field, unsigned value)
{
    if (field != MAIL_FIELD_SIZE && field != MAIL_FIELD_STAR && field != MAIL_FIELD_STATUS
        && field != MAIL_FIELD_HAVE_ATTACH)
        return false;
    const NumberField *f = mailNumberField(field);
    // Every listed mail is set: one that is gone does not keep the others
    // from being changed.
    return inTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) {
        const std::string sql = setMailNumberSql(*f, "uDbMailUid=?");
        bool any = false;
        for (unsigned id : ids) {
            const int n = change(tx, sql, numberValue(f->kind, value), id);
            if (n < 0)
                return false;
            any = any || n > 0;
        }
        return any;
    });
}

bool CTamsin::setMailInFolder(unsigned folderId, const std::vector<std::string> &serverUids, MAIL_FIELD field,
                              unsigned value)
{
    const NumberField *f = mailNumberField(field);
    if (!f)
        return false;
    return inTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) {
        const std::string sql = setMailNumberSql(*f, "uFolderID=? AND sMailUid=?");
        bool any = false;
        for (const std::string &uid : serverUids) {
            // An empty UID would select the folder's local mails.
            if (uid.empty())
                continue;
            const int n = change(tx, sql, numberValue(f->kind, value), folderId, uid);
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
    return inTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) {
        return change(tx, std::string("UPDATE CMailInfo SET ") + column + "=? WHERE uDbMailUid=?", value, id) > 0;
    });
}

bool CTamsin::setMail(unsigned id, MAIL_FIELD field, const std::list<std::string> &values)
{
    const char *column = mailListColumn(field);
    if (!column)
        return false;
    const std::string joined = CTrans::StringJoin(std::vector<std::string>(values.begin(), values.end()), ";");
    return inTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) {
        return change(tx, std::string("UPDATE CMailInfo SET ") + column + "=? WHERE uDbMailUid=?", joined, id) > 0;
    });
}

bool CTamsin::setMail(unsigned id, const CMailInfo &mail)
{
    return inTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) {
        return updateRecord(tx, id, mail) && tx.changes() > 0;
    });
}

bool CTamsin::getMail(unsigned id, CMailInfo &out)
{
    return inTransaction(m_spDb.load(), kRead, false,
                         [&](Transaction &tx) { return readFirst(tx, " WHERE uDbMailUid=?", out, id) == 1; });
}

bool CTamsin::getMail(const std::string &serverUid, CMailInfo &out)
{
    return inTransaction(m_spDb.load(), kRead, false, [&](Transaction &tx) {
        return readFirst(tx, " WHERE sMailUid=? ORDER BY uDbMailUid", out, serverUid) == 1;
    });
}

int CTamsin::getMailByServerUid(const std::string &serverUid, int folderId, CMailInfo &out)
{
    return inTransaction(m_spDb.load(), kRead, -3, [&](Transaction &tx) {
        CMailInfo mail;
        const int found = readFirst(tx, " WHERE uFolderID=? AND sMailUid=? ORDER BY uDbMailUid", mail,
                                    static_cast<uint32_t>(folderId), serverUid);
        if (found != 1)
            return codeOf(found);
        if (mail.sMailUid.empty())
            return -10;
        out = std::move(mail);
        return 0;
    });
}

bool CTamsin::deleteMail(unsigned id)
{
    return inTransaction(m_spDb.load(), kWrite, false,
                         [&](Transaction &tx) { return change(tx, "DELETE FROM CMailInfo WHERE uDbMailUid=?", id) > 0; });
}

bool CTamsin::deleteMail(const std::string &serverUid)
{
    return inTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) {
        return change(tx, "DELETE FROM CMailInfo WHERE sMailUid=?", serverUid) > 0;
    });
}

bool CTamsin::isDuplicate(const CMailInfo &mail)
{
    return inTransaction(m_spDb.load(), kRead, false, [&](Transaction &tx) {
        return queryNumber(tx,
                           "SELECT count(*) FROM (SELECT 1 FROM CMailInfo WHERE uFolderID=? AND sSubject=? "
                           "AND cMailTime=? LIMIT 1)",
                           mail.uFolderID, mail.sSubject, mail.cMailTime)
            > 0;
    });
}

bool CTamsin::getAllMailUid(std::vector<std::string> &uids)
{
    return inTransaction(m_spDb.load(), kRead, false, [&](Transaction &tx) {
        return forEachRow(tx, "SELECT sMailUid FROM CMailInfo ORDER BY uDbMailUid", [&uids](const Statement &st) {
                   std::string uid = st.get<std::string>(0);
                   if (!uid.empty())
                       uids.push_back(std::move(uid));
               })
            > 0;
    });
}

bool CTamsin::getAllMailUid(std::list<unsigned> &ids)
{
    return inTransaction(m_spDb.load(), kRead, false, [&](Transaction &tx) {
        return forEachRow(tx, "SELECT uDbMailUid FROM CMailInfo ORDER BY uDbMailUid",
                          [&ids](const Statement &st) { ids.push_back(st.get<uint32_t>(0)); })
            > 0;
    });
}

bool CTamsin::getAllMails(std::list<CMailInfo> &mails)
{
    return inTransaction(m_spDb.load(), kRead, false,
                         [&](Transaction &tx) { return readAll<CMailInfo>(tx, " ORDER BY uDbMailUid", mails) > 0; });
}

void CTamsin::getAllMailUid(unsigned accountId, std::vector<std::string> &uids)
{
    inTransaction(m_spDb.load(), kRead, false, [&](Transaction &tx) {
        return forEachRow(tx,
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
    return inTransaction(m_spDb.load(), kRead, -3, [&](Transaction &tx) {
        return codeOf(forEachRow(tx,
                                 "SELECT uDbMailUid FROM CMailInfo WHERE uAccountFolderID=? "
                                 "ORDER BY cMailTime DESC, uDbMailUid DESC",
                                 [&ids](const Statement &st) { ids.push_back(st.get<uint32_t>(0)); }, accountId));
    });
}

void CTamsin::mailTotalNum(unsigned accountId, unsigned &count)
{
    const int64_t n = inTransaction(m_spDb.load(), kRead, int64_t(-1), [&](Transaction &tx) {
        return queryNumber(tx, "SELECT count(*) FROM CMailInfo WHERE uAccountFolderID=?", accountId);
    });
    if (n > 0)
        count = static_cast<unsigned>(n);
}

unsigned CTamsin::getMailTotalNum(unsigned folderId)
{
    return inTransaction(m_spDb.load(), kRead, 0u, [&](Transaction &tx) {
        if (queryNumber(tx, "SELECT count(*) FROM CMailFolderInfo WHERE uFolderId=?", folderId) <= 0)
            return 0u;
        const int64_t n = queryNumber(tx, "SELECT count(*) FROM CMailInfo WHERE uAccountFolderID=?", folderId);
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
    const char *sql = unread
        ? "SELECT count(*) FROM CMailInfo WHERE uFolderID=? AND iDelFalg!=? AND isMailRead(iMailStatus)<=0"
        : "SELECT count(*) FROM CMailInfo WHERE uFolderID=? AND iDelFalg!=? AND isMailRead(iMailStatus)>=1";
    return inTransaction(m_spDb.load(), kRead, 0u, [&](Transaction &tx) {
        const int64_t n = queryNumber(tx, sql, folderId, 2);
        return n > 0 ? static_cast<unsigned>(n) : 0u;
    });
}

bool CTamsin::isMailInFolder(unsigned mailId, unsigned folderId)
{
    return inTransaction(m_spDb.load(), kRead, false, [&](Transaction &tx) {
        return queryNumber(tx, "SELECT count(*) FROM CMailInfo WHERE uFolderID=? AND uDbMailUid=?", folderId, mailId)
            > 0;
    });
}

bool CTamsin::getMailsInFolder(unsigned folderId, std::list<CMailInfo> &mails)
{
    return inTransaction(m_spDb.load(), kRead, false, [&](Transaction &tx) {
        std::list<CMailInfo> rows;
        const long n = readAll<CMailInfo>(tx, " WHERE uFolderID=? AND iDelFalg!=? ORDER BY uDbMailUid", rows,
                                          folderId, 2);
        for (CMailInfo &mail : rows)
            if (!mail.sMailUid.empty())
                mails.push_back(std::move(mail));
        return n > 0;
    });
}

bool CTamsin::getMailsInFolder(unsigned folderId, std::vector<int> &ids)
{
    return inTransaction(m_spDb.load(), kRead, false, [&](Transaction &tx) {
        return forEachRow(tx, "SELECT uDbMailUid FROM CMailInfo WHERE uFolderID=? AND iDelFalg!=? ORDER BY uDbMailUid",
                          [&ids](const Statement &st) { ids.push_back(st.get<int>(0)); }, folderId, 2)
            > 0;
    });
}

bool CTamsin::getMailsUIDInFolder(unsigned folderId, std::vector<int> &uids)
{
    return inTransaction(m_spDb.load(), kRead, false, [&](Transaction &tx) {
        return forEachRow(tx, "SELECT sMailUid FROM CMailInfo WHERE uFolderID=? ORDER BY uDbMailUid",
                          [&uids](const Statement &st) {
                              const std::string uid = st.get<std::string>(0);
                              if (uid.empty())
                                  return;
                              bool ok = false;
                              const int n = QString::fromStdString(uid).toInt(&ok, 10);
                              if (ok)
                                  uids.push_back(n);
                          },
                          folderId)
            > 0;
    });
}

std::string CTamsin::getAttachName(unsigned mailId)
{
    return inTransaction(m_spDb.load(), kRead, std::string(), [&](Transaction &tx) {
        std::string name;
        forEachRow(tx, "SELECT sAttachName FROM CMailInfo WHERE uDbMailUid=?",
                   [&name](const Statement &st) { name = st.get<std::string>(0); }, mailId);
        return name;
    });
}

int CTamsin::getMailTotalSizeByAccID(int accountId, int &count, int64_t &totalSize)
{
    int64_t rows = 0;
    int64_t size = 0;
    const int rc = inTransaction(m_spDb.load(), kRead, -1, [&](Transaction &tx) {
        const long n = forEachRow(tx,
                                  "SELECT count(*), coalesce(sum(uMailSize), 0) FROM CMailInfo WHERE uAccountFolderID=?",
                                  [&](const Statement &st) { st.row(rows, size); },
                                  static_cast<uint32_t>(accountId));
        return n < 0 ? -1 : rows > 0 ? 0 : -2;
    });
    if (rc == 0) {
        count += static_cast<int>(rows);
        totalSize += size;
    }
    return rc;
}

int CTamsin::getMailsOfSentFail(std::vector<CMailInfo> &mails)
{
    return inTransaction(m_spDb.load(), kRead, -3, [&](Transaction &tx) {
        std::vector<uint32_t> drafts;
        const long n = forEachRow(tx, "SELECT uFolderId FROM CMailFolderInfo WHERE iFolderType=? ORDER BY uFolderId",
                                  [&drafts](const Statement &st) { drafts.push_back(st.get<uint32_t>(0)); },
                                  static_cast<int>(FOLDER_TYPE_DRAFTS));
        if (n <= 0)
            return codeOf(n);
        for (uint32_t folder : drafts)
            if (readAll<CMailInfo>(tx, " WHERE uFolderID=? AND iSendStatus=2 ORDER BY uDbMailUid", mails, folder) < 0)
                return -3;
        return 0;
    });
}

void CTamsin::repairMailTime()
{
    inTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) {
        return change(tx, "UPDATE CMailInfo SET cMailTime=? WHERE cMailTime=-1", sqlstore::DateTime::current()) >= 0;
    });
}

bool CTamsin::removeAccountMails(unsigned accountId)
{
    return inTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) {
        return change(tx, "DELETE FROM CMailInfo WHERE uAccountFolderID=?", accountId) > 0;
    });
}

// ---- Folder rows ------------------------------------------------------

bool CTamsin::addMailFolder(CMailFolderInfo &folder)
{
    CMailFolderInfo row = folder;
    const bool ok = inTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) { return insertRecord(tx, row); });
    if (ok)
        folder.uFolderId = row.uFolderId;
    return ok;
}

bool CTamsin::deleteMailFolder(unsigned folderId)
{
    return inTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) {
        return change(tx, "DELETE FROM CMailFolderInfo WHERE uFolderId=?", folderId) > 0;
    });
}

bool CTamsin::modifyMailFolder(const CMailFolderInfo &folder)
{
    return inTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) {
        return updateRecord(tx, folder.uFolderId, folder) && tx.changes() > 0;
    });
}

bool CTamsin::modifyMailFolderName(unsigned folderId, const std::string &newName)
{
    return inTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) {
        CMailFolderInfo folder;
        if (readFirst(tx, " WHERE uFolderId=?", folder, folderId) != 1)
            return false;
        const std::string oldPath = folder.sLocalPath;
        const size_t slash = oldPath.rfind('/');
        const std::string newPath = slash == std::string::npos ? newName : oldPath.substr(0, slash + 1) + newName;
        if (change(tx, "UPDATE CMailFolderInfo SET sFolderName=?, sLocalPath=? WHERE uFolderId=?", newName, newPath,
                   folderId)
            < 0)
            return false;
        std::set<uint32_t> seen;
        return rewriteChildPaths(tx, folderId, oldPath, newPath, seen);
    });
}

bool CTamsin::modifyChildFolderLocalPath(unsigned parentId, const std::string &oldPath, const std::string &newPath)
{
    return inTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) {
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
        v = static_cast<uint32_t>(value);
        break;
    case FOLDER_FIELD_SORT_TYPE:
        sql = "UPDATE CMailFolderInfo SET iSortType=? WHERE uFolderId=?";
        v = static_cast<int16_t>(value & 0xFFFFu);
        break;
    default:
        return false;
    }
    return inTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) { return change(tx, sql, v, folderId) > 0; });
}

void CTamsin::mailFolderIsexist(int folderId, bool &exists)
{
    const int64_t n = inTransaction(m_spDb.load(), kRead, int64_t(-1), [&](Transaction &tx) {
        return queryNumber(tx, "SELECT count(*) FROM CMailFolderInfo WHERE uFolderId=?", static_cast<uint32_t>(folderId));
    });
    if (n >= 0)
        exists = n > 0;
}

bool CTamsin::getMailSortType(unsigned folderId, int16_t &sortType)
{
    CMailFolderInfo folder;
    if (!getMailFolder(folderId, folder))
        return false;
    sortType = folder.iSortType;
    return true;
}

bool CTamsin::getMailFolder(unsigned folderId, CMailFolderInfo &out)
{
    return inTransaction(m_spDb.load(), kRead, false,
                         [&](Transaction &tx) { return readFirst(tx, " WHERE uFolderId=?", out, folderId) == 1; });
}

bool CTamsin::getAllMailFolders(std::list<CMailFolderInfo> &folders)
{
    return inTransaction(m_spDb.load(), kRead, false, [&](Transaction &tx) {
        return readAll<CMailFolderInfo>(tx, " ORDER BY uFolderId", folders) > 0;
    });
}

bool CTamsin::getSubFolder(unsigned parentId, unsigned index, unsigned &childId)
{
    return inTransaction(m_spDb.load(), kRead, false, [&](Transaction &tx) {
        return forEachRow(tx, "SELECT uFolderId FROM CMailFolderInfo WHERE uParentId=? ORDER BY uFolderId LIMIT 1 OFFSET ?",
                          [&childId](const Statement &st) { childId = st.get<uint32_t>(0); }, parentId,
                          static_cast<int64_t>(index))
            > 0;
    });
}

bool CTamsin::getSubFolder(unsigned parentId, FOLDER_TYPE type, CMailFolderInfo &out)
{
    return inTransaction(m_spDb.load(), kRead, false, [&](Transaction &tx) {
        return readFirst(tx, " WHERE uParentId=? AND iFolderType=? ORDER BY uFolderId", out, parentId,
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
    return inTransaction(m_spDb.load(), kRead, -1, [&](Transaction &tx) {
        int id = -1;
        forEachRow(tx, "SELECT uFolderId FROM CMailFolderInfo WHERE sLocalPath=? AND iProtocol=? ORDER BY uFolderId LIMIT 1",
                   [&id](const Statement &st) { id = st.get<int>(0); }, localPath, static_cast<int>(protocol));
        return id;
    });
}

bool CTamsin::getRootFolderId(unsigned folderId, unsigned &accountFolderId)
{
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
    return inTransaction(m_spDb.load(), kRead, 0u, [&](Transaction &tx) {
        const int64_t n = queryNumber(tx, "SELECT count(*) FROM CMailFolderInfo WHERE uParentId=?", folderId);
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
    return inTransaction(m_spDb.load(), kRead, false, [&](Transaction &tx) {
        return forEachRow(tx, "SELECT uFolderId FROM CMailFolderInfo WHERE uParentId=1 ORDER BY uFolderId",
                          [&ids](const Statement &st) { ids.push_back(st.get<uint32_t>(0)); })
            > 0;
    });
}

bool CTamsin::getFolderByName(const std::string &name, std::vector<unsigned> &ids)
{
    ids.clear();
    return inTransaction(m_spDb.load(), kRead, false, [&](Transaction &tx) {
        return forEachRow(tx, "SELECT uFolderId FROM CMailFolderInfo WHERE sFolderName=? ORDER BY uFolderId",
                          [&ids](const Statement &st) { ids.push_back(st.get<uint32_t>(0)); }, name)
            > 0;
    });
}

bool CTamsin::deleteMailFolderTree(unsigned folderId)
{
    return inTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) {
        if (change(tx, "DELETE FROM CMailFolderInfo WHERE uFolderId=?", folderId) <= 0)
            return false;
        return removeSubtree(tx, folderId);
    });
}

bool CTamsin::deleteFolderTree(unsigned parentId)
{
    return inTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) { return removeSubtree(tx, parentId); });
}

void CTamsin::printFolder(const CMailFolderInfo &folder)
{
    std::printf("id=%d, name=%s, parentId=%d\r\n", static_cast<int>(folder.uFolderId), folder.sFolderName.c_str(),
                static_cast<int>(folder.uParentId));
}

bool CTamsin::removeAccountFolders(unsigned accountId)
{
    return inTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) {
        return change(tx, "DELETE FROM CMailFolderInfo WHERE uAccountId=? OR uFolderId=?", accountId, accountId) > 0;
    });
}

// ---- Attachment rows and the link tables --------------------------------

bool CTamsin::addAttach2Mail(const CMailInfo &mail, const std::list<CAttachmentInfo> &attachments)
{
    // All of the mail's attachments go in one transaction: all or none.
    return inTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) {
        if (queryNumber(tx, "SELECT count(*) FROM CMailInfo WHERE uDbMailUid=?", mail.uDbMailUid) <= 0)
            return false;
        for (CAttachmentInfo attachment : attachments) {
            attachment.uDbMailUid = mail.uDbMailUid;
            attachment.uFolderID = mail.uFolderID;
            attachment.uTime = mail.cMailTime;
            attachment.uAccountId = mail.uAccountFolderID;
            if (!insertRecord(tx, attachment))
                return false;
        }
        return true;
    });
}

bool CTamsin::getAttachsInMail(unsigned mailId, std::list<CAttachmentInfo> &out)
{
    return inTransaction(m_spDb.load(), kRead, false, [&](Transaction &tx) {
        return readAll<CAttachmentInfo>(tx, " WHERE uDbMailUid=? ORDER BY uAttachmentId", out, mailId) > 0;
    });
}

bool CTamsin::deleteAttachInMail(unsigned attachmentId)
{
    return inTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) {
        return change(tx, "DELETE FROM CAttachmentInfo WHERE uAttachmentId=?", attachmentId) > 0;
    });
}

bool CTamsin::setAttachment(unsigned attachmentId, ATTACHMENT_FIELD field, const std::string &value)
{
    if (field != ATTACHMENT_FIELD_NAME)
        return false;
    return inTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) {
        return change(tx, "UPDATE CAttachmentInfo SET sAttachmentName=? WHERE uAttachmentId=?", value, attachmentId) > 0;
    });
}

bool CTamsin::setAttachment(unsigned attachmentId, ATTACHMENT_FIELD field, unsigned value)
{
    const char *sql = field == ATTACHMENT_FIELD_MAIL_ID ? "UPDATE CAttachmentInfo SET uDbMailUid=? WHERE uAttachmentId=?"
        : field == ATTACHMENT_FIELD_FOLDER_ID          ? "UPDATE CAttachmentInfo SET uFolderID=? WHERE uAttachmentId=?"
                                                       : nullptr;
    if (!sql)
        return false;
    return inTransaction(m_spDb.load(), kWrite, false,
                         [&](Transaction &tx) { return change(tx, sql, value, attachmentId) > 0; });
}

bool CTamsin::removeAccountAttachments(unsigned accountId)
{
    return inTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) {
        return change(tx, "DELETE FROM CAttachmentInfo WHERE uAccountId=?", accountId) > 0;
    });
}

bool CTamsin::deleteMailAttachMapByAttachId(unsigned)
{
    return true;
}

bool CTamsin::setMailAttachMap(unsigned, ATTACHMENT_FIELD, unsigned)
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

// ---- Filter rules ---------------------------------------------------------

int CTamsin::addRuleInfo(CRuleInfo &rule)
{
    CRuleInfo row = rule;
    const int rc = inTransaction(m_spDb.load(), kWrite, -3,
                                 [&](Transaction &tx) { return insertRecord(tx, row) ? 0 : -3; });
    if (rc == 0)
        rule.uRuleID = row.uRuleID;
    return rc;
}

int CTamsin::getRuleInfo(unsigned accountId, std::list<CRuleInfo> &rules, std::string tail)
{
    // The tail may only order the rules; a condition would be caller text in SQL.
    static const std::vector<std::string> columns(TableOf<CRuleInfo>::columns.begin(),
                                                  TableOf<CRuleInfo>::columns.end());
    QueryCondition order;
    if (!order.parse(tail, columns) || order.sql().find(" WHERE ") != std::string::npos)
        return -3;
    return inTransaction(m_spDb.load(), kRead, -3, [&](Transaction &tx) {
        return codeOf(readAll<CRuleInfo>(tx, " WHERE uAccountID=?" + order.sql(), rules, accountId));
    });
}

int CTamsin::updateRuleInfo(unsigned accountId, const CRuleInfo &rule)
{
    return inTransaction(m_spDb.load(), kWrite, -3, [&](Transaction &tx) {
        CRuleInfo first;
        const int found = readFirst(tx, " WHERE uAccountID=? ORDER BY uRuleID", first, accountId);
        if (found != 1)
            return codeOf(found);
        return updateRecord(tx, first.uRuleID, rule) ? 0 : -3;
    });
}

int CTamsin::deleteRuleInfo(unsigned accountId)
{
    return inTransaction(m_spDb.load(), kWrite, -3, [&](Transaction &tx) {
        return codeOf(change(tx, "DELETE FROM CRuleInfo WHERE uAccountID=?", accountId));
    });
}

// ---- Authority rows -------------------------------------------------------

int CTamsin::addAuthorityInfo(const CAuthorityInfo &info)
{
    CAuthorityInfo row = info;
    return inTransaction(m_spDb.load(), kWrite, -3, [&](Transaction &tx) { return insertRecord(tx, row) ? 0 : -3; });
}

int CTamsin::getAuthorityInfo(const std::string &computerUser, std::list<CAuthorityInfo> &out)
{
    return inTransaction(m_spDb.load(), kRead, -3, [&](Transaction &tx) {
        return codeOf(readAll<CAuthorityInfo>(tx, " WHERE sComputerUser=? ORDER BY rowid", out, computerUser));
    });
}

int CTamsin::updateAuthorityInfo(unsigned accountId, const CAuthorityInfo &info)
{
    return inTransaction(m_spDb.load(), kWrite, -3, [&](Transaction &tx) {
        int64_t rowid = -1;
        const long n = forEachRow(tx, "SELECT rowid FROM CAuthorityInfo WHERE uAccountID=? ORDER BY rowid LIMIT 1",
                                  [&rowid](const Statement &st) { rowid = st.get<int64_t>(0); }, accountId);
        if (n <= 0)
            return codeOf(n);
        return updateRecord(tx, rowid, info) ? 0 : -3;
    });
}

int CTamsin::deleteAuthorityInfo(unsigned accountId)
{
    return inTransaction(m_spDb.load(), kWrite, -3, [&](Transaction &tx) {
        return codeOf(change(tx, "DELETE FROM CAuthorityInfo WHERE uAccountID=?", accountId));
    });
}

// ---- Last known IMAP UID per folder -----------------------------------------

int CTamsin::SetImapNumControl(const CImapNumContol &row)
{
    // Readers want the number stored last; keeping one row per folder gives
    // them that and keeps the table from growing with every receive pass.
    CImapNumContol copy = row;
    return inTransaction(m_spDb.load(), kWrite, -3, [&](Transaction &tx) {
        if (change(tx, "DELETE FROM CImapNumContol WHERE uFolderID=?", copy.uFolderID) < 0)
            return -3;
        return insertRecord(tx, copy) ? 0 : -3;
    });
}

int CTamsin::SetImapNumControl(unsigned folderId, unsigned imapId)
{
    CImapNumContol row;
    row.uFolderID = folderId;
    row.uImapID = imapId;
    return SetImapNumControl(row);
}

int CTamsin::GetImapNumControl(unsigned folderId, CImapNumContol &row)
{
    return inTransaction(m_spDb.load(), kRead, -3, [&](Transaction &tx) {
        return codeOf(readFirst(tx, " WHERE uFolderID=? ORDER BY rowid DESC", row, folderId));
    });
}

int CTamsin::GetImapNumControl(unsigned folderId, unsigned &imapId)
{
    CImapNumContol row;
    const int rc = GetImapNumControl(folderId, row);
    imapId = row.uImapID;
    return rc;
}

// ---- Queued IMAP commands ---------------------------------------------------

int CTamsin::addImapCommand(const std::vector<MAIL_IMAP_COMMAND> &commands)
{
    if (commands.empty())
        return -1;
    return inTransaction(m_spDb.load(), kWrite, -3, [&](Transaction &tx) {
        for (const MAIL_IMAP_COMMAND &command : commands) {
            CImapCommand row;
            row.iType = static_cast<int16_t>(command.uType);
            row.iStatus = command.iValue;
            row.uSrcFolderID = command.uFolderID;
            row.uDesFolderID = command.uFolderID;
            row.uAccountID = command.uAccountID;
            row.sMailUid = command.sText;
            if (!insertRecord(tx, row))
                return -3;
        }
        return 0;
    });
}

int CTamsin::updateImapCommand(const std::vector<CImapCommand> &commands)
{
    if (commands.empty())
        return -1;
    return inTransaction(m_spDb.load(), kWrite, -3, [&](Transaction &tx) {
        for (CImapCommand command : commands) {
            int64_t id = -1;
            const long n = forEachRow(tx,
                                      "SELECT uCommandID FROM CImapCommand WHERE uDbMailUid=? AND uAccountID=? "
                                      "AND iType=? ORDER BY uCommandID LIMIT 1",
                                      [&id](const Statement &st) { id = st.get<int64_t>(0); }, command.uDbMailUid,
                                      command.uAccountID, command.iType);
            if (n < 0)
                return -3;
            const bool ok = n > 0
                ? change(tx,
                         "UPDATE CImapCommand SET iStatus=?, uAccountID=?, uSrcFolderID=?, uDesFolderID=? "
                         "WHERE uCommandID=?",
                         command.iStatus, command.uAccountID, command.uSrcFolderID, command.uDesFolderID, id)
                    >= 0
                : insertRecord(tx, command);
            if (!ok)
                return -3;
        }
        return 0;
    });
}

int CTamsin::getImapCommands(unsigned id, IMAP_MAIL_EXECUTE_TYPE type, int byAccount, std::vector<CImapCommand> &out)
{
    const char *where = byAccount == 1 ? " WHERE uAccountID=? AND iType=? ORDER BY uCommandID"
                                       : " WHERE uDesFolderID=? AND iType=? ORDER BY uCommandID";
    return inTransaction(m_spDb.load(), kRead, -3, [&](Transaction &tx) {
        return codeOf(readAll<CImapCommand>(tx, where, out, id, static_cast<int>(type)));
    });
}

int CTamsin::getImapCommandByMail(unsigned mailId, IMAP_MAIL_EXECUTE_TYPE type, CImapCommand &out)
{
    return inTransaction(m_spDb.load(), kRead, -3, [&](Transaction &tx) {
        return codeOf(readFirst(tx, " WHERE uDbMailUid=? AND iType=? ORDER BY uCommandID DESC", out, mailId,
                                static_cast<int>(type)));
    });
}

int CTamsin::deleteImapCommand(unsigned commandId)
{
    return inTransaction(m_spDb.load(), kWrite, -3, [&](Transaction &tx) {
        return codeOf(change(tx, "DELETE FROM CImapCommand WHERE uCommandID=?", commandId));
    });
}

int CTamsin::deleteImapCommandByMail(unsigned mailId)
{
    return inTransaction(m_spDb.load(), kWrite, -3, [&](Transaction &tx) {
        return codeOf(change(tx, "DELETE FROM CImapCommand WHERE uDbMailUid=?", mailId));
    });
}

bool CTamsin::removeAccountImapCommands(unsigned accountId)
{
    return inTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) {
        return change(tx, "DELETE FROM CImapCommand WHERE uAccountID=?", accountId) > 0;
    });
}

// ---- Mail extension rows ----------------------------------------------------

int CTamsin::addMailEx(const CMailExtendInfo &row)
{
    CMailExtendInfo copy = row;
    return inTransaction(m_spDb.load(), kWrite, -3, [&](Transaction &tx) {
        return insertRecord(tx, copy) ? static_cast<int>(copy.uDbMailUid) : -3;
    });
}

int CTamsin::setMailEx(unsigned mailId, MAIL_FIELD field, const std::string &value)
{
    const char *column = extensionColumn(field);
    return inTransaction(m_spDb.load(), kWrite, -3, [&](Transaction &tx) {
        int64_t rowid = -1;
        const long n = forEachRow(tx, "SELECT rowid FROM CMailExtendInfo WHERE uDbMailUid=? ORDER BY rowid LIMIT 1",
                                  [&rowid](const Statement &st) { rowid = st.get<int64_t>(0); }, mailId);
        if (n <= 0)
            return codeOf(n);
        if (column && change(tx, std::string("UPDATE CMailExtendInfo SET ") + column + "=? WHERE rowid=?", value, rowid) < 0)
            return -3;
        return 0;
    });
}

int CTamsin::setMailEx(unsigned mailId, MAIL_FIELD, unsigned)
{
    // The row has no number field; only whether it exists is answered.
    return inTransaction(m_spDb.load(), kRead, -3, [&](Transaction &tx) {
        const int64_t n = queryNumber(tx, "SELECT count(*) FROM CMailExtendInfo WHERE uDbMailUid=?", mailId);
        return n < 0 ? -3 : n > 0 ? 0 : -2;
    });
}

int CTamsin::getMailEx(unsigned mailId, CMailExtendInfo &out)
{
    return inTransaction(m_spDb.load(), kRead, -3, [&](Transaction &tx) {
        return codeOf(readFirst(tx, " WHERE uDbMailUid=? ORDER BY rowid", out, mailId));
    });
}

int CTamsin::getMailExByPCFlag(const std::string &pcFlag, CMailExtendInfo &out)
{
    return inTransaction(m_spDb.load(), kRead, -3, [&](Transaction &tx) {
        return codeOf(readFirst(tx, " WHERE sPCFlag=? ORDER BY rowid", out, pcFlag));
    });
}

int CTamsin::deleteMailEx(unsigned mailId)
{
    return inTransaction(m_spDb.load(), kWrite, -3, [&](Transaction &tx) {
        return change(tx, "DELETE FROM CMailExtendInfo WHERE uDbMailUid=?", mailId) >= 0 ? 0 : -3;
    });
}

// ---- Table snapshots ----------------------------------------------------------

int CTamsin::getMailsFromDBTool(std::list<CMailInfo> &out, const std::string &condition)
{
    return snapshot(m_spDb.load(), out, condition);
}

int CTamsin::getMailFolderInfoFromDBTool(std::list<CMailFolderInfo> &out, const std::string &condition)
{
    return snapshot(m_spDb.load(), out, condition);
}

int CTamsin::getMailAttachMapInfoFromDBTool(std::list<CMailAttachMapInfo> &out, const std::string &condition)
{
    return snapshot(m_spDb.load(), out, condition);
}

int CTamsin::getMailFolderMapInfoFromDBTool(std::list<CMailFolderMapInfo> &out, const std::string &condition)
{
    return snapshot(m_spDb.load(), out, condition);
}

int CTamsin::getAttachmentInfoFromDBTool(std::list<CAttachmentInfo> &out, const std::string &condition)
{
    return snapshot(m_spDb.load(), out, condition);
}

int CTamsin::getAuthorityInfoInfoFromDBTool(std::list<CAuthorityInfo> &out, const std::string &condition)
{
    return snapshot(m_spDb.load(), out, condition);
}

int CTamsin::getCImapCommandInfoInfoFromDBTool(std::list<CImapCommand> &out, const std::string &condition)
{
    return snapshot(m_spDb.load(), out, condition);
}
