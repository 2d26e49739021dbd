#pragma once
// One SQLite database file shared by all threads of the process: the single
// database layer under the mail store, the address book and the calendar
// stores. Each thread gets its own connection the first time it begins a
// transaction on the database (its "attach"); the connection is closed when
// the thread ends or the database is closed. Every connection gets the same
// set-up: WAL journal, the busy wait, foreign keys when asked for, the size
// limit, case-sensitive LIKE, a Unicode upper(), the GB18030 collation and
// the user functions added before open().
//
// A table class holds one Database (or a reference to a shared one) and
// writes each of its operations as one Transaction: see Transaction.h and
// the folder's README.

#include "sqlstore/Error.h"
#include "sqlstore/Transaction.h"
#include "sqlstore/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace sqlstore {

namespace detail {
struct DatabaseState;
}

// Busy wait without a limit.
inline constexpr int kWaitForever = -1;

enum class OpenResult {
    Opened,      // an existing database file was opened
    Created,     // there was no file; a new, empty database was made
    Unreadable,  // the file exists but cannot be used as this database
                 // (not a database, damaged, no access, schema does not fit)
    Failed,      // there was no file and none could be made
};

// Called with SQLite's result code and text for every failure, on the
// failing thread. The message never holds a bound value.
using ErrorHandler = std::function<void(int code, const std::string &message)>;

struct Options {
    Options() = default;
    explicit Options(std::string file) : path(std::move(file)) {}

    std::string path;
    // How long a write waits for another thread's write to end, in ms, or
    // kWaitForever.
    int busyTimeoutMs = 5000;
    // Enforce FOREIGN KEY clauses (reference fields).
    bool foreignKeys = false;
    // Most memory each thread's connection keeps of the file's pages, in
    // KiB; 0 leaves SQLite's own (2 MiB). Pages are kept as they are read,
    // so an idle connection holds little; a write that changes pages
    // scattered over indexes larger than this reads them again.
    int cacheKiB = 0;
    // Where a commit leaves the write-ahead log at this many pages or more,
    // a thread of the database's own copies the log back into the file
    // (SQLite's checkpoint, which syncs the file) beside the writes that
    // follow, instead of the commit that crossed the mark doing it before it
    // returns, as SQLite does at 1000 pages. 0 keeps SQLite's way. A log
    // that reaches eight times the mark is copied back by the commit itself,
    // so it cannot grow without end while readers or writes keep the thread
    // from catching up.
    int checkpointAsidePages = 0;
    // Largest size of the database, in bytes; 0 for none. Writes past it
    // fail with SQLITE_FULL and roll back.
    std::int64_t sizeLimit = 0;
    // SQL run in one write transaction at every open, usually
    // "CREATE TABLE IF NOT EXISTS ..." statements; may hold several.
    std::string schema;
    ErrorHandler onError;
};

class Database {
public:
    explicit Database(Options options);
    ~Database();  // closes
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // User functions must be added before open(); later ones are refused.
    // argCount -1 takes any number of arguments. Deterministic functions
    // only (same arguments, same result).
    bool addFunction(const std::string &name, int argCount, ScalarFunction function);

    OpenResult open();
    bool isOpen() const;
    // Closes every idle connection now and each busy one when its
    // transaction ends. Transactions begun afterwards fail until open().
    void close();
    const std::string &path() const;

    // Applies to every connection from its next transaction on; 0 removes it.
    void setSizeLimit(std::int64_t bytes);

    // Begin an operation on the calling thread. A read sees one consistent
    // state and never waits; a write takes the write lock at once, waiting
    // as the options say. Both fail without touching the file when the
    // database is not open.
    Transaction read();
    Transaction write();
    Transaction begin(Transaction::Mode mode);
    // Writes of this object waiting for the write lock now (another
    // object's or process's wait in SQLite's busy handler is not seen).
    int waitingWriters() const;

    // Deletes a database file together with its "-wal", "-shm" and
    // "-journal" companions (a stale WAL file would otherwise be replayed
    // into a file restored in its place). True when none is left.
    static bool removeFiles(const std::string &path);

private:
    std::shared_ptr<detail::DatabaseState> m_state;
};

} // namespace sqlstore
