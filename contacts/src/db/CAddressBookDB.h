#pragma once
// The address-book database "mailABDb" of the process: opened once, by the
// first address-book operator, from "mailABDb.fdb" in the current folder
// (the program folder at run time), and closed when the library is unloaded.
// A file that cannot be opened is never deleted: it is moved aside under a
// dated name, and the backup copy "mailABDb_Backup.fdb" takes its place when
// there is one, else a new, empty database is made.

#include <memory>
#include <string>

namespace sqlstore {
class Database;
}

class CAddressBookDB {
public:
    static CAddressBookDB *getInstance();
    // Closes the database and forgets the singleton, so that the next
    // getInstance opens the files again. Run at library unload; tests use it
    // to restart the address book within one process.
    static void releaseInstance();

    // The database, or null after closeDataBase.
    sqlstore::Database *getDatabase() const { return m_db.get(); }
    bool isDbOpen() const;
    bool openDataBase();
    bool openBackupDataBase(const std::string &backupFile, const std::string &dbFile);
    void closeDataBase();
    bool usedBackup() const { return m_usedBackup; }

    ~CAddressBookDB();

private:
    CAddressBookDB();
    CAddressBookDB(const CAddressBookDB &) = delete;
    CAddressBookDB &operator=(const CAddressBookDB &) = delete;

    bool openAndLimit();

    std::unique_ptr<sqlstore::Database> m_db;
    bool m_open = false;
    bool m_usedBackup = false;
    std::string m_name;
};

// The address-book database of the process, opened on first use; null when it
// could not be made.
sqlstore::Database *GetAddressBookDB();

// Names of the database files, in the folder the database was opened from.
std::string addressBookFile();
std::string addressBookBackupFile();
