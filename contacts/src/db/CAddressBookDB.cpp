#include "CAddressBookDB.h"

#include "ABSchema.h"

#include "base/LogInit.h"
#include "sqlstore/Database.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <log4cpp/Category.hh>

#include <mutex>

namespace {

constexpr const char *kName = "mailABDb";
constexpr std::int64_t kSizeLimit = 314572800; // 300 MiB

std::mutex g_instanceMutex;
CAddressBookDB *g_instance = nullptr;
std::string g_folder; // where the files were looked for at the first open

// Closes the database when the library is unloaded.
struct CloseAtUnload {
    ~CloseAtUnload() { CAddressBookDB::releaseInstance(); }
} g_closeAtUnload;

std::string folder()
{
    if (g_folder.empty())
        g_folder = QDir::currentPath().toStdString();
    return g_folder;
}

bool exists(const std::string &path)
{
    return QFile::exists(QString::fromStdString(path));
}

bool renameFile(const std::string &from, const std::string &to)
{
    return QFile::rename(QString::fromStdString(from), QString::fromStdString(to));
}

std::unique_ptr<sqlstore::Database> makeDatabase(const std::string &path)
{
    sqlstore::Options options(path);
    options.busyTimeoutMs = 5000;
    options.foreignKeys = true;
    options.sizeLimit = kSizeLimit;
    options.schema = addressBookSchema();
    options.onError = [](int code, const std::string &message) {
        if (!message.empty())
            mail_storage_log.error("error = %d, msg = %s", code, message.c_str());
        else
            mail_storage_log.error("error = %d", code);
    };
    auto db = std::make_unique<sqlstore::Database>(std::move(options));
    addAddressBookFunctions(*db);
    return db;
}

// Moves a database file that cannot be opened, with its journal files, to
// "mailABDb_unreadable_<date>.fdb" beside it, so that nothing of the user's is
// ever deleted. False when the file could not be moved.
bool moveAside(const std::string &dbFile)
{
    const std::string stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss")).toStdString();
    std::string target = folder() + "/" + kName + "_unreadable_" + stamp + ".fdb";
    for (int n = 2; exists(target); ++n)
        target = folder() + "/" + kName + "_unreadable_" + stamp + "_" + std::to_string(n) + ".fdb";
    if (!renameFile(dbFile, target)) {
        mail_storage_log.error("cannot move the unreadable address book %s aside", dbFile.c_str());
        return false;
    }
    for (const char *suffix : {"-wal", "-journal"}) {
        if (exists(dbFile + suffix))
            renameFile(dbFile + suffix, target + suffix);
    }
    QFile::remove(QString::fromStdString(dbFile + "-shm"));
    mail_storage_log.error("unreadable address book moved to %s", target.c_str());
    return true;
}

} // namespace

std::string addressBookFile()
{
    return folder() + "/" + kName + ".fdb";
}

std::string addressBookBackupFile()
{
    return folder() + "/" + kName + "_Backup.fdb";
}

sqlstore::Database *GetAddressBookDB()
{
    return CAddressBookDB::getInstance()->getDatabase();
}

CAddressBookDB *CAddressBookDB::getInstance()
{
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    if (!g_instance) {
        g_instance = new CAddressBookDB();
        g_instance->openDataBase();
    }
    return g_instance;
}

void CAddressBookDB::releaseInstance()
{
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    delete g_instance;
    g_instance = nullptr;
    g_folder.clear();
}

CAddressBookDB::CAddressBookDB() = default;

CAddressBookDB::~CAddressBookDB()
{
    closeDataBase();
}

bool CAddressBookDB::isDbOpen() const
{
    return m_open && m_db && m_db->isOpen();
}

bool CAddressBookDB::openDataBase()
{
    if (isDbOpen())
        return m_open = true;
    m_name = kName;
    if (folder().empty()) {
        // Without a known current folder the files would land in "/".
        mail_storage_log.error("cannot open the address book: the current folder is unknown");
        m_open = false;
        return false;
    }
    const std::string dbFile = addressBookFile();
    m_db = makeDatabase(dbFile);
    const sqlstore::OpenResult result = m_db->open();
    switch (result) {
    case sqlstore::OpenResult::Opened:
    case sqlstore::OpenResult::Created:
        mail_storage_log.info("address book %s: %s", result == sqlstore::OpenResult::Created ? "created" : "opened",
                              dbFile.c_str());
        m_open = true;
        return true;
    case sqlstore::OpenResult::Unreadable:
        return openBackupDataBase(addressBookBackupFile(), dbFile);
    case sqlstore::OpenResult::Failed:
        break;
    }
    mail_storage_log.error("cannot create the address book %s", dbFile.c_str());
    m_open = false;
    return false;
}

// The file exists but cannot be opened: move it aside, put the backup copy in
// its place when there is one, and open that; when that fails too (or there is
// no backup) start with an empty address book. The size limit holds on every
// road.
bool CAddressBookDB::openBackupDataBase(const std::string &backupFile, const std::string &dbFile)
{
    m_usedBackup = true;
    m_open = false;
    mail_storage_log.error("normal open database error, start backup Database");
    m_db.reset();
    if (!moveAside(dbFile))
        return false;

    if (exists(backupFile)) {
        if (renameFile(backupFile, dbFile)) {
            m_db = makeDatabase(dbFile);
            const sqlstore::OpenResult result = m_db->open();
            if (result == sqlstore::OpenResult::Opened || result == sqlstore::OpenResult::Created) {
                mail_storage_log.error("address book restored from its backup copy");
                return m_open = true;
            }
            mail_storage_log.error("open backup database error");
            m_db.reset();
            if (result != sqlstore::OpenResult::Unreadable || !moveAside(dbFile))
                return false;
        } else {
            mail_storage_log.error("open backup database error: cannot rename %s", backupFile.c_str());
        }
    }

    m_db = makeDatabase(dbFile);
    const sqlstore::OpenResult result = m_db->open();
    m_open = result == sqlstore::OpenResult::Opened || result == sqlstore::OpenResult::Created;
    if (m_open)
        mail_storage_log.error("started with an empty address book");
    else
        mail_storage_log.error("open backup database error");
    return m_open;
}

void CAddressBookDB::closeDataBase()
{
    if (m_db && m_db->isOpen()) {
        m_db->close();
        m_db.reset();
        mail_storage_log.debug("database normal close");
    }
    m_db.reset();
    m_open = false;
}
