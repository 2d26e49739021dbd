/*
 * Keeps calendar nodes in an SQLite database and adds or reads them, one transaction per call.
 * GetCalendarDB builds the database object once and hands out the same one from then on;
 * openDataBase, which the constructor calls, puts it in a static pointer shared by all instances
 * and opens it. The open flag, in contrast, belongs to each instance, so isDbOpen tests both
 * before a row operation starts. The unsigned results are 0 for success and two wrapped negative
 * codes for a failure and for no rows.
 */
#include "tamsin/CCalendarDB.h"

#include "Schema.h"

#include <filesystem>
#include <memory>

using sqlstore::Transaction;

namespace {

// -3 and -2 wrapped to unsigned: 4294967293 and 4294967294 with 32 bits. Callers must compare with
// these values or cast back to int; a test for less than zero can't match.
const unsigned kFailed = static_cast<unsigned>(-3);
const unsigned kNone = static_cast<unsigned>(-2);
// Passed as the id, this asks getCalendarNote for the whole table, so it can't serve as the id of
// a single node.
const unsigned kAllNodes = 0xFFFFFFFFu;

// Only the calendar tree has operations; the other tables are carried.
const char *const kCalendarTables =
    "CREATE TABLE IF NOT EXISTS CCalendarNode(uNodeID INTEGER PRIMARY KEY, iType INTEGER NOT NULL DEFAULT 0,"
    " uParentID INTEGER NOT NULL DEFAULT 0, sName TEXT NOT NULL DEFAULT '', sAccount TEXT NOT NULL DEFAULT '');"
    "CREATE TABLE IF NOT EXISTS CCalendarLabel(uNodeID INTEGER NOT NULL DEFAULT 0, sLabelID TEXT NOT NULL DEFAULT '',"
    " sLabelName TEXT NOT NULL DEFAULT '', iType INTEGER NOT NULL DEFAULT 0, isShare INTEGER NOT NULL DEFAULT 0,"
    " sDesc TEXT NOT NULL DEFAULT '', sColor TEXT NOT NULL DEFAULT '', ModifyTime INTEGER NOT NULL DEFAULT -1,"
    " isPublic INTEGER NOT NULL DEFAULT 0, iSynStatus INTEGER NOT NULL DEFAULT 0);"
    "CREATE INDEX IF NOT EXISTS CCalendarLabel_uNodeID ON CCalendarLabel(uNodeID);"
    "CREATE TABLE IF NOT EXISTS CCalendarInfo(uInfoID INTEGER PRIMARY KEY, sSeqNo TEXT NOT NULL DEFAULT '',"
    " uNodeID INTEGER NOT NULL DEFAULT 0, iType INTEGER NOT NULL DEFAULT 0, sTitle TEXT NOT NULL DEFAULT '',"
    " isAttach INTEGER NOT NULL DEFAULT 0, sSite TEXT NOT NULL DEFAULT '', sContent TEXT NOT NULL DEFAULT '',"
    " StartDate INTEGER NOT NULL DEFAULT -1, EndDate INTEGER NOT NULL DEFAULT -1, sStartTime TEXT NOT NULL DEFAULT '',"
    " sEndTime TEXT NOT NULL DEFAULT '', sDateDesc TEXT NOT NULL DEFAULT '', isEnable INTEGER NOT NULL DEFAULT 0,"
    " uSpecialAppID INTEGER NOT NULL DEFAULT 0, isRecSMS INTEGER NOT NULL DEFAULT 0,"
    " isRecMail INTEGER NOT NULL DEFAULT 0, isRecLocal INTEGER NOT NULL DEFAULT 0,"
    " sRecMobile TEXT NOT NULL DEFAULT '', sRecMail TEXT NOT NULL DEFAULT '',"
    " ModifyTime INTEGER NOT NULL DEFAULT -1, iSynStatus INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS CCalendarRule(uInfoID INTEGER NOT NULL DEFAULT 0, uNodeID INTEGER NOT NULL DEFAULT 0,"
    " uCalendarType INTEGER NOT NULL DEFAULT 0, sDateFlag TEXT NOT NULL DEFAULT '',"
    " iBeforeType INTEGER NOT NULL DEFAULT 0, uBeforeTime INTEGER NOT NULL DEFAULT 0,"
    " iSendInterval INTEGER NOT NULL DEFAULT 0, iEachTime INTEGER NOT NULL DEFAULT 0,"
    " StartDate INTEGER NOT NULL DEFAULT -1, EndDate INTEGER NOT NULL DEFAULT -1,"
    " sEndDateFlag TEXT NOT NULL DEFAULT '');"
    "CREATE INDEX IF NOT EXISTS CCalendarRule_uInfoID ON CCalendarRule(uInfoID);"
    "CREATE TABLE IF NOT EXISTS CCalendarLeaderGroup(uGroupID INTEGER PRIMARY KEY,"
    " uNodeID INTEGER NOT NULL DEFAULT 0, sGID TEXT NOT NULL DEFAULT '', sGroupName TEXT NOT NULL DEFAULT '',"
    " sGroupAdminUin TEXT NOT NULL DEFAULT '', sGroupAdminName TEXT NOT NULL DEFAULT '',"
    " isOpen INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS CCalendarLeaderMember(uGroupID INTEGER NOT NULL DEFAULT 0,"
    " sMemberUin TEXT NOT NULL DEFAULT '', sMemberName TEXT NOT NULL DEFAULT '',"
    " iMemberType INTEGER NOT NULL DEFAULT 0);"
    "CREATE INDEX IF NOT EXISTS CCalendarLeaderMember_uGroupID ON CCalendarLeaderMember(uGroupID);"
    // A table of that name made for other rows makes the open fail.
    "SELECT sLabelID, isPublic, iSynStatus FROM CCalendarLabel LIMIT 0;"
    "SELECT sRecMail, iSynStatus FROM CCalendarInfo LIMIT 0;"
    "SELECT sEndDateFlag FROM CCalendarRule LIMIT 0;"
    "SELECT sGroupAdminName, isOpen FROM CCalendarLeaderGroup LIMIT 0;"
    "SELECT iMemberType FROM CCalendarLeaderMember LIMIT 0;";

// Owns the database object. A static inside a function is made on first use, and the reference
// lets GetCalendarDB fill it.
std::unique_ptr<dbDatabase> &calendarObject()
{
    static std::unique_ptr<dbDatabase> db;
    return db;
}

} // namespace

// Neither pointer owns the database: calendarObject does, so clearing m_spDb frees nothing.
CCalendarDB *CCalendarDB::m_spInstance = nullptr;
dbDatabase *CCalendarDB::m_spDb = nullptr;

// Builds and configures the object without opening it; openDataBase does that.
dbDatabase *GetCalendarDB()
{
    auto &db = calendarObject();
    if (!db) {
        // Made absolute on the first call, so a later change of the working directory doesn't move
        // the file.
        sqlstore::Options options(std::filesystem::absolute("CalendarDb.fdb").string());
        // The node probe must come after the CREATE statements, as it reads a table that a new
        // file doesn't have before them.
        options.schema = std::string(kCalendarTables) + sqlstore::TableSql<CCalendarNode>::probe();
        options.busyTimeoutMs = sqlstore::kWaitForever;
        options.onError = LogDatabaseError;
        db = std::make_unique<dbDatabase>(options);
        AddReadBitFunction(*db, "isRead");
    }
    return db.get();
}

CCalendarDB *CCalendarDB::getInstance()
{
    // The pointer is set only after the constructor returns, so nothing the constructor calls may
    // call getInstance: it would recurse.
    if (!m_spInstance)
        m_spInstance = new CCalendarDB();
    return m_spInstance;
}

CCalendarDB::CCalendarDB()
{
    // The result can't be returned from here; callers learn of a failed open through isDbOpen.
    openDataBase(nullptr);
}

// Copies only the flag and the name. The database pointer is static and thus shared already.
CCalendarDB::CCalendarDB(const CCalendarDB &other) : m_bOpen(other.m_bOpen), m_sName(other.m_sName) {}

CCalendarDB &CCalendarDB::operator=(const CCalendarDB &other)
{
    m_bOpen = other.m_bOpen;
    m_sName = other.m_sName;
    return *this;
}

CCalendarDB::~CCalendarDB()
{
    // Only the shared instance closes the database; destroying a copy leaves it open for the
    // others.
    if (this == m_spInstance) {
        closeDataBase();
        m_spInstance = nullptr;
    }
}

bool CCalendarDB::isDbOpen() const
{
    // Both tests count: after one instance closes the database, a copy may still have its flag
    // set, but the shared pointer is null.
    return m_bOpen && m_spDb;
}

// The argument is ignored; the database is the one from GetCalendarDB.
bool CCalendarDB::openDataBase(dbDatabase *)
{
    if (isDbOpen()) {
        m_bOpen = true;
        return true;
    }
    if (!m_spDb)
        m_spDb = GetCalendarDB();
    m_sName = "CalendarDb";
    const sqlstore::OpenResult r = m_spDb->open();
    // Any other result leaves the flag false but m_spDb set, so the next call tries the same
    // object again.
    m_bOpen = r == sqlstore::OpenResult::Opened || r == sqlstore::OpenResult::Created;
    return m_bOpen;
}

void CCalendarDB::closeDataBase()
{
    // The object stays for a later open: GetCalendarDB hands out the same one.
    if (m_spDb)
        m_spDb->close();
    // Makes isDbOpen false for every instance, copies included.
    m_spDb = nullptr;
    m_bOpen = false;
}

unsigned int CCalendarDB::addCalendarNote(const CCalendarNode &node)
{
    if (!isDbOpen())
        return kFailed;
    return sqlstore::InTransaction(m_spDb, Transaction::Mode::Write, kFailed, [&](Transaction &tx) {
        // The insert works on a copy, so the caller's node stays as given.
        CCalendarNode row = node;
        return sqlstore::InsertRecord(tx, row) ? 0u : kFailed;
    });
}

unsigned int CCalendarDB::getCalendarNote(std::list<CCalendarNode> &nodes, unsigned int id)
{
    if (!isDbOpen())
        return kFailed;
    // Read into a list of our own first: a failure part-way appends nothing twice.
    std::list<CCalendarNode> found;
    // A negative count means failure, zero no match; the two become kFailed and kNone below.
    const long n = sqlstore::InTransaction(m_spDb, Transaction::Mode::Read, -1L, [&](Transaction &tx) {
        return id == kAllNodes ? sqlstore::ReadAll<CCalendarNode>(tx, " ORDER BY uNodeID", found)
                               : sqlstore::ReadAll<CCalendarNode>(tx, " WHERE uNodeID=?", found, id);
    });
    if (n < 0)
        return kFailed;
    // Moves the rows behind those the caller already has, without copying them.
    nodes.splice(nodes.end(), found);
    return n > 0 ? 0u : kNone;
}
