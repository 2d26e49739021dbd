// CTamsin: opening and closing the mail database and the table snapshots.
// The rows of each table family are read and changed in CTamsinFolder.cpp,
// CTamsinMail.cpp, CTamsinAttachment.cpp, CTamsinImap.cpp and CTamsinRule.cpp.

#include "store/CTamsin.h"
#include "store/TamsinTransaction.h"
#include "store/QueryCondition.h"

#include "base/LogInit.h"

#include <log4cpp/Category.hh>

using namespace tamsin;

namespace {

// Common body of the snapshot methods below: the record type of `out` picks the table and its
// columns. The condition is parsed before a transaction starts, so a refused one never reaches the
// database; it gives the same -3 as a failed transaction.
template <class Record>
int snapshot(sqlstore::Database *db, std::list<Record> &out, const std::string &condition)
{
    // The static belongs to one instantiation, so each record type builds its own list of allowed
    // column names once.
    static const std::vector<std::string> columns(TableOf<Record>::columns.begin(),
                                                  TableOf<Record>::columns.end());
    QueryCondition parsed;
    if (!parsed.parse(condition, columns))
        return -3;
    return InTransaction(db, kRead, -3, [&](Transaction &tx) {
        Statement st = tx.prepare(TableSql<Record>::select() + parsed.sql());
        // The values are bound to the prepared statement and must be in place before ReadRows runs
        // it.
        parsed.bind(st);
        return codeOf(ReadRows<Record>(st, out));
    });
}

} // namespace

std::atomic<sqlstore::Database *> CTamsin::m_spDb{nullptr};

CTamsin *CTamsin::getInstance()
{
    // The constructor opens the database, so the first caller waits for that, and the language
    // makes other threads wait until it is done.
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
        // A pointer kept from an open that failed is used again; after closeDataBase it is null
        // and GetDataBase is asked anew.
        if (!m_spDb)
            m_spDb = GetDataBase();
        m_sName = "tamsin";
        const sqlstore::OpenResult r = m_spDb.load()->open();
        m_bOpen = r == sqlstore::OpenResult::Opened || r == sqlstore::OpenResult::Created;
        if (m_bOpen)
            mail_storage_log.info("mail database %s: %s", r == sqlstore::OpenResult::Created ? "created" : "opened",
                                  m_spDb.load()->path().c_str());
    } catch (...) {
        // The constructor comes through here too: swallowing the exception leaves a usable object
        // with a closed database, and a later openDataBase can try again.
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
    // The flag and the pointer are cleared before the release, so a call that starts afterwards
    // finds no database instead of a released one.
    m_bOpen = false;
    m_spDb = nullptr;
    ReleaseDataBase();
}

bool CTamsin::commitDatabase()
{
    return isDbOpen();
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
