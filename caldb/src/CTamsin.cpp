// The layer's life cycle and its mail rows.
#include "tamsin/CTamsin.h"

#include "Access.h"

#include <filesystem>
#include <memory>

using namespace tamsin_detail;

namespace {

// Tables first, then one probe per table (a table of that name made for
// other rows, like the core's own "tamsin.fdb", fails the open before
// anything is written), then the indexes.
std::string mailSchema()
{
    using sqlstore::TableSql;
    // An existing table is left as it is, so a column added here doesn't reach a file made
    // earlier. The defaults repeat those of the record classes, such as -1 for a time not set and
    // 10 for a folder's type. CAuthorityInfo has no key of its own, so one account can be bound to
    // several computer users.
    std::string sql =
        "CREATE TABLE IF NOT EXISTS CAttachmentInfo(uAttachmentId INTEGER PRIMARY KEY,"
        " uDbMailUid INTEGER NOT NULL DEFAULT 0, uAttachmentSize INTEGER NOT NULL DEFAULT 0,"
        " sAttachmentName TEXT NOT NULL DEFAULT '');"
        "CREATE TABLE IF NOT EXISTS CMailInfo(uDbMailUid INTEGER PRIMARY KEY, sMailUid TEXT NOT NULL DEFAULT '',"
        " cMailTime INTEGER NOT NULL DEFAULT -1, sSubject TEXT NOT NULL DEFAULT '', sSender TEXT NOT NULL DEFAULT '',"
        " sReceiver TEXT NOT NULL DEFAULT '', sCcReceiver TEXT NOT NULL DEFAULT '',"
        " sBccReceiver TEXT NOT NULL DEFAULT '', uMailSize INTEGER NOT NULL DEFAULT 0,"
        " uMailStar INTEGER NOT NULL DEFAULT 0, iMailStatus INTEGER NOT NULL DEFAULT 0,"
        " uMailReplayFlag INTEGER NOT NULL DEFAULT 0, uMailFwFlag INTEGER NOT NULL DEFAULT 0,"
        " sPlainText TEXT NOT NULL DEFAULT '', uReceiveStatus INTEGER NOT NULL DEFAULT 0,"
        " uFilterStatus INTEGER NOT NULL DEFAULT 0, uAgentStatus INTEGER NOT NULL DEFAULT 0,"
        " uFolderID INTEGER NOT NULL DEFAULT 0, uLastFolderID INTEGER NOT NULL DEFAULT 0,"
        " uAccountFolderID INTEGER NOT NULL DEFAULT 0, uFileID INTEGER NOT NULL DEFAULT 0,"
        " sAttachName TEXT NOT NULL DEFAULT '');"
        "CREATE TABLE IF NOT EXISTS CMailFolderInfo(uFolderId INTEGER PRIMARY KEY,"
        " uParentId INTEGER NOT NULL DEFAULT 0, iFolderType INTEGER NOT NULL DEFAULT 10,"
        " iProtocol INTEGER NOT NULL DEFAULT 2, iSortType INTEGER NOT NULL DEFAULT 2,"
        " sFolderName TEXT NOT NULL DEFAULT '', sLocalPath TEXT NOT NULL DEFAULT '',"
        " uAccountId INTEGER NOT NULL DEFAULT 0);"
        "CREATE TABLE IF NOT EXISTS CRuleInfo(uRuleID INTEGER PRIMARY KEY, uAccountID INTEGER NOT NULL DEFAULT 0,"
        " sRuleName TEXT NOT NULL DEFAULT '', uEnableRule INTEGER NOT NULL DEFAULT 0,"
        " uSeqNum INTEGER NOT NULL DEFAULT 0, sSenderRule TEXT NOT NULL DEFAULT '',"
        " sRecipentRule TEXT NOT NULL DEFAULT '', sSubjectRule TEXT NOT NULL DEFAULT '',"
        " uSize INTEGER NOT NULL DEFAULT 0, uSizeLess INTEGER NOT NULL DEFAULT 0,"
        " uEnableSender INTEGER NOT NULL DEFAULT 0, uEnableRecipent INTEGER NOT NULL DEFAULT 0,"
        " uEnableSubject INTEGER NOT NULL DEFAULT 0, uEnableSize INTEGER NOT NULL DEFAULT 0,"
        " uRuleType INTEGER NOT NULL DEFAULT 0, uResultType INTEGER NOT NULL DEFAULT 0,"
        " uMoveFolderID INTEGER NOT NULL DEFAULT 0, uHasMove INTEGER NOT NULL DEFAULT 0,"
        " uExecHistory INTEGER NOT NULL DEFAULT 0);"
        "CREATE TABLE IF NOT EXISTS CAuthorityInfo(uAccountID INTEGER NOT NULL DEFAULT 0,"
        " sComputerUser TEXT NOT NULL DEFAULT '');";
    // Each probe needs its table to exist, so on a new file these must follow the CREATE
    // statements.
    sql += TableSql<CAttachmentInfo>::probe();
    sql += TableSql<CMailInfo>::probe();
    sql += TableSql<CMailFolderInfo>::probe();
    sql += TableSql<CRuleInfo>::probe();
    sql += TableSql<CAuthorityInfo>::probe();
    // The index on uFolderID and cMailTime serves the folder lists of CDBMailList: it finds the
    // folder, limits the time range and yields the rows already in time order.
    sql +=
        "CREATE INDEX IF NOT EXISTS tamsin_attach_mail ON CAttachmentInfo(uDbMailUid);"
        "CREATE INDEX IF NOT EXISTS tamsin_mail_uid ON CMailInfo(sMailUid);"
        "CREATE INDEX IF NOT EXISTS tamsin_mail_time ON CMailInfo(cMailTime);"
        "CREATE INDEX IF NOT EXISTS tamsin_mail_folder ON CMailInfo(uFolderID, cMailTime);"
        "CREATE INDEX IF NOT EXISTS tamsin_mail_account ON CMailInfo(uAccountFolderID, uFolderID);"
        "CREATE INDEX IF NOT EXISTS tamsin_folder_parent ON CMailFolderInfo(uParentId);"
        "CREATE INDEX IF NOT EXISTS tamsin_authority_account ON CAuthorityInfo(uAccountID);";
    return sql;
}

// Owns the one database object of the mail layer; m_spDb and the table accessors only point at it.
std::unique_ptr<dbDatabase> &mailObject()
{
    static std::unique_ptr<dbDatabase> db;
    return db;
}

// Number and flag fields of the mail by code.
const char *numberColumn(MAIL_FIELD field, bool &isFlag, bool &isShort)
{
    // Both flags are reset first, so a plain number field or an unknown code never leaves an old
    // value in them. Codes of text and list fields give null, which the callers take as a refusal.
    isFlag = isShort = false;
    switch (field) {
    case MAIL_FIELD_SIZE: return "uMailSize";
    case MAIL_FIELD_STAR: isFlag = true; return "uMailStar";
    case MAIL_FIELD_STATUS: isShort = true; return "iMailStatus";
    case MAIL_FIELD_REPLAY_FLAG: isFlag = true; return "uMailReplayFlag";
    case MAIL_FIELD_FW_FLAG: isFlag = true; return "uMailFwFlag";
    case MAIL_FIELD_RECEIVE_STATUS: isFlag = true; return "uReceiveStatus";
    case MAIL_FIELD_FILTER_STATUS: isFlag = true; return "uFilterStatus";
    case MAIL_FIELD_FOLDER_ID: return "uFolderID";
    case MAIL_FIELD_ACCOUNT_FOLDER_ID: return "uAccountFolderID";
    case MAIL_FIELD_FILE_ID: return "uFileID";
    default: return nullptr;
    }
}

// The receiver fields are missing here on purpose of type: they are set from a list, through
// listColumn, and a single text for them is refused.
const char *textColumn(MAIL_FIELD field)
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

const char *listColumn(MAIL_FIELD field)
{
    switch (field) {
    case MAIL_FIELD_RECEIVER: return "sReceiver";
    case MAIL_FIELD_CC_RECEIVER: return "sCcReceiver";
    case MAIL_FIELD_BCC_RECEIVER: return "sBccReceiver";
    default: return nullptr;
    }
}

// The value a number field stores: flags 0/1, the status its low 16 bits.
std::int64_t numberValue(unsigned value, bool isFlag, bool isShort)
{
    // Any non-zero value becomes 1, so 5 is stored as 1.
    if (isFlag)
        return value != 0 ? 1 : 0;
    // Higher bits are dropped and the rest is read as signed, as iMailStatus is: 0x18001 keeps
    // 0x8001, stored as -32767.
    if (isShort)
        return static_cast<std::int16_t>(value & 0xFFFFu);
    return value;
}

// Sets one column of a mail; true when the mail existed.
template <class V>
bool setMailColumn(const Table &mails, unsigned id, const char *column, const V &value)
{
    // A column name can't be bound as a parameter, so it is put into the text; it must come from
    // one of the column functions above. SQLite counts a matched row as changed even if the value
    // is the same, so setting an equal value still gives true.
    return run(mails, kWrite, false, [&](Transaction &tx) {
        return Change(tx, std::string("UPDATE CMailInfo SET ") + column + "=? WHERE uDbMailUid=?", value, id) > 0;
    });
}

} // namespace

CTamsin *CTamsin::m_spInstance = nullptr;
// Set by openDataBase and cleared by closeDataBase, for all instances at once.
dbDatabase *CTamsin::m_spDb = nullptr;

// Builds the object on the first call and returns the same one afterwards, even after a close. It
// doesn't open it; openDataBase does.
dbDatabase *GetDataBase()
{
    auto &db = mailObject();
    if (!db) {
        // The path is fixed on the first call, against the working directory of that moment.
        sqlstore::Options options(std::filesystem::absolute("tamsin.fdb").string());
        options.schema = mailSchema();
        options.busyTimeoutMs = sqlstore::kWaitForever;
        options.onError = LogDatabaseError;
        db = std::make_unique<dbDatabase>(options);
        // Registered once, when the object is built; a close and a new open don't pass here again.
        AddReadBitFunction(*db, "isMailRead");
    }
    return db.get();
}

CTamsin *CTamsin::getInstance()
{
    // The constructor runs before the pointer is set, so nothing it calls may use getInstance.
    if (!m_spInstance)
        m_spInstance = new CTamsin();
    return m_spInstance;
}

CTamsin::CTamsin()
{
    // Must come first, as it sets m_spDb, which the accessors copy below. They get the pointer
    // even when the open fails, so a later successful open needs no new accessors.
    openDataBase(nullptr);
    m_tables = std::make_shared<Tables>();
    m_tables->mails.db = m_tables->folders.db = m_tables->attachments.db = m_tables->rules.db =
        m_tables->authorities.db = m_spDb;
}

// A copy shares the accessors through the shared pointer but has its own open flag, which goes out
// of date when another instance closes the database.
CTamsin::CTamsin(const CTamsin &other) = default;
CTamsin &CTamsin::operator=(const CTamsin &other) = default;

CTamsin::~CTamsin()
{
    // Copies may be destroyed freely; only the shared instance closes the database. Clearing the
    // pointer lets getInstance build a new one.
    if (this == m_spInstance) {
        closeDataBase();
        m_spInstance = nullptr;
    }
}

bool CTamsin::isDbOpen() const
{
    // The flag is per instance and the pointer shared, so a close by one instance is seen by the
    // others through the null pointer.
    return m_bOpen && m_spDb;
}

// The argument is ignored. Calling it on an open database does nothing and returns true.
bool CTamsin::openDataBase(dbDatabase *)
{
    if (isDbOpen()) {
        m_bOpen = true;
        return true;
    }
    if (!m_spDb)
        m_spDb = GetDataBase();
    m_sName = "tamsin";
    const sqlstore::OpenResult r = m_spDb->open();
    // On any other result m_spDb stays set while the flag is false, so a further call retries with
    // the same object.
    m_bOpen = r == sqlstore::OpenResult::Opened || r == sqlstore::OpenResult::Created;
    return m_bOpen;
}

void CTamsin::closeDataBase()
{
    // The object stays: the accessors keep pointing at it, closed, and a
    // later open opens it again.
    if (m_spDb)
        m_spDb->close();
    // Only the shared pointer is cleared. The next open fetches the same object from GetDataBase,
    // so the addresses in m_tables still fit.
    m_spDb = nullptr;
    m_bOpen = false;
}

// Gives null while this instance isn't open. A caller that keeps the pointer, as CDBMailList does,
// doesn't notice a later change.
dbDatabase *CTamsin::getDB()
{
    return m_bOpen ? m_spDb : nullptr;
}

// ---- Mails ---------------------------------------------------------------

int CTamsin::addMail(CMailInfo &mail)
{
    return run(m_tables->mails, kWrite, -3, [&](Transaction &tx) {
        // The id is read after the insert, from the record that was handed to it.
        return sqlstore::InsertRecord(tx, mail) ? static_cast<int>(mail.uDbMailUid) : -3;
    });
}

void CTamsin::addMail(const std::list<CMailInfo> &mails)
{
    run(m_tables->mails, kWrite, false, [&](Transaction &tx) {
        // Each mail is copied, as the list is const and the insert takes a record it may change.
        // All mails share one transaction; the first failure ends the loop, and the caller gets no
        // result.
        for (CMailInfo mail : mails) {
            if (!sqlstore::InsertRecord(tx, mail) || !tx.precommit())
                return false;
        }
        return true;
    });
}

// The server UID isn't unique in the table, so this deletes every mail that carries it, in any
// folder. True means at least one was deleted.
bool CTamsin::deleteMail(const std::string &serverUid)
{
    return run(m_tables->mails, kWrite, false,
               [&](Transaction &tx) { return Change(tx, "DELETE FROM CMailInfo WHERE sMailUid=?", serverUid) > 0; });
}

// Deletes one mail at most, as the id is the primary key. Attachment rows are linked by value only
// and stay; they have to be deleted separately.
bool CTamsin::deleteMail(unsigned id)
{
    return run(m_tables->mails, kWrite, false,
               [&](Transaction &tx) { return Change(tx, "DELETE FROM CMailInfo WHERE uDbMailUid=?", id) > 0; });
}

bool CTamsin::setMail(unsigned id, MAIL_FIELD field, unsigned value)
{
    bool isFlag = false, isShort = false;
    const char *column = numberColumn(field, isFlag, isShort);
    // A code that isn't a number or flag field gives false before the database is touched.
    return column && setMailColumn(m_tables->mails, id, column, numberValue(value, isFlag, isShort));
}

bool CTamsin::setMail(unsigned id, MAIL_FIELD field, const std::string &value)
{
    const char *column = textColumn(field);
    // Takes single texts only; a receiver code gives false here and needs the list form.
    return column && setMailColumn(m_tables->mails, id, column, value);
}

bool CTamsin::setMail(unsigned id, MAIL_FIELD field, const std::list<std::string> &values)
{
    const char *column = listColumn(field);
    if (!column)
        return false;
    // The values "a" and "b" are stored as "a;b", without a separator at the end. An empty list
    // stores an empty text and so clears the field.
    std::string joined;
    bool first = true;
    for (const std::string &v : values) {
        if (!first)
            joined += ';';
        joined += v;
        first = false;
    }
    return setMailColumn(m_tables->mails, id, column, joined);
}

bool CTamsin::setMail(unsigned id, CMailInfo &mail)
{
    return run(m_tables->mails, kWrite, false, [&](Transaction &tx) {
        // Checked in the same transaction as the update, so a missing mail is reported as false
        // and the row can't vanish between the two steps.
        const std::int64_t found = QueryNumber(tx, "SELECT count(*) FROM CMailInfo WHERE uDbMailUid=?", id);
        return found > 0 && sqlstore::UpdateRecord(tx, id, mail);
    });
}

bool CTamsin::setMail(const std::vector<unsigned> &ids, MAIL_FIELD field, unsigned value)
{
    bool isFlag = false, isShort = false;
    const char *column = numberColumn(field, isFlag, isShort);
    if (!column)
        return false;
    // Column and value are the same for all ids, so text and value are prepared once outside the
    // loop.
    const std::string sql = std::string("UPDATE CMailInfo SET ") + column + "=? WHERE uDbMailUid=?";
    const std::int64_t stored = numberValue(value, isFlag, isShort);
    return run(m_tables->mails, kWrite, false, [&](Transaction &tx) {
        int handled = 0;
        for (unsigned id : ids) {
            const int n = Change(tx, sql, stored, id);
            // A negative count is an error and fails the whole call, unlike a missing mail.
            if (n < 0)
                return false;
            if (n == 0)
                break;  // a missing mail ends the run; the earlier ones stay set
            ++handled;
        }
        // With ids 4, 9, 5 and no mail 9, mail 4 is set, 5 isn't reached and the result is true.
        // An empty list, or a missing first mail, gives false.
        return handled > 0;
    });
}

bool CTamsin::getMail(const std::string &serverUid, CMailInfo &mail)
{
    return run(m_tables->mails, kRead, false, [&](Transaction &tx) {
        // Several mails may share a server UID; the order makes the one with the lowest id win
        // each time.
        return sqlstore::ReadFirst(tx, " WHERE sMailUid=? ORDER BY uDbMailUid", mail, serverUid) > 0;
    });
}

bool CTamsin::getMail(unsigned id, CMailInfo &mail)
{
    return run(m_tables->mails, kRead, false,
               [&](Transaction &tx) { return sqlstore::ReadFirst(tx, " WHERE uDbMailUid=?", mail, id) > 0; });
}

// Narrows the server UID to one folder and, unlike the bool forms, tells a missing mail (-2) from
// a failed read (-3); 0 means mail was filled.
int CTamsin::getMailByServerUid(const std::string &serverUid, int folderId, CMailInfo &mail)
{
    return run(m_tables->mails, kRead, -3, [&](Transaction &tx) {
        return codeOf(sqlstore::ReadFirst(tx, " WHERE sMailUid=? AND uFolderID=? ORDER BY uDbMailUid", mail,
                                          serverUid, static_cast<std::uint32_t>(folderId)));
    });
}

bool CTamsin::getAllMailUid(std::vector<std::string> &serverUids)
{
    return run(m_tables->mails, kRead, false, [&](Transaction &tx) {
        Statement st = tx.query("SELECT sMailUid FROM CMailInfo ORDER BY uDbMailUid");
        std::vector<std::string> found;
        while (st.next())
            found.push_back(st.get<std::string>(0));
        // The loop also ends on an error, so the caller's vector is extended only after a complete
        // read.
        if (!st.ok())
            return false;
        serverUids.insert(serverUids.end(), found.begin(), found.end());
        // False stands for an empty table as well as for a failure. UIDs shared by several mails
        // appear once for each mail.
        return !found.empty();
    });
}

bool CTamsin::getAllMailUid(std::list<unsigned> &ids)
{
    return run(m_tables->mails, kRead, false, [&](Transaction &tx) {
        Statement st = tx.query("SELECT uDbMailUid FROM CMailInfo ORDER BY uDbMailUid");
        std::list<unsigned> found;
        while (st.next())
            found.push_back(st.get<unsigned>(0));
        if (!st.ok())
            return false;
        // Must be taken before the splice, which moves the entries out and leaves found empty.
        const bool any = !found.empty();
        ids.splice(ids.end(), found);
        return any;
    });
}

bool CTamsin::getAllMails(std::list<CMailInfo> &mails)
{
    return run(m_tables->mails, kRead, false, [&](Transaction &tx) {
        std::list<CMailInfo> found;
        // No mails and a failed read both give false, and in both cases the caller's list stays
        // unchanged.
        if (sqlstore::ReadAll<CMailInfo>(tx, " ORDER BY uDbMailUid", found) <= 0)
            return false;
        // Appends by moving the list entries, so the mails, with their full plain texts, aren't
        // copied.
        mails.splice(mails.end(), found);
        return true;
    });
}
