#pragma once
// Inner objects of the database layer: the shared state of a Database, the
// per-thread connections and the scopes of running transactions.

#include "sqlstore/Database.h"

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace sqlstore::detail {

struct FunctionEntry {
    std::string name;
    int argCount;
    ScalarFunction function;
};

// A statement handed out to a Statement; its scope takes the handle back
// (and clears `stmt`) when the transaction ends first.
struct StatementSlot {
    sqlite3_stmt *stmt = nullptr;
    std::string sql;
    bool stepped = false;  // stepped since the last reset
    bool running = false;  // positioned on a row
};

struct Scope;

// One thread's SQLite connection with its cache of prepared statements and
// the stack of its open transactions (innermost last). Only the owner
// thread uses it; other threads only close it while it is idle, under the
// database's mutex.
class Connection {
public:
    Connection(sqlite3 *handle, std::thread::id owner) : handle(handle), owner(owner) {}
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    sqlite3_stmt *checkout(std::string_view sql, Error &error);
    void checkin(const std::string &sql, sqlite3_stmt *stmt);
    bool execute(const char *sql, Error &error);
    Error lastError(int code) const;

    sqlite3 *const handle;
    const std::thread::id owner;
    std::vector<Scope *> scopes;
    bool busy = false;           // guarded by DatabaseState::mutex
    bool closeWhenIdle = false;  // guarded by DatabaseState::mutex
    std::int64_t appliedSizeLimit = -1;
    unsigned savepoints = 0;

private:
    std::unordered_map<std::string, std::vector<sqlite3_stmt *>> m_cache;
    std::size_t m_cached = 0;
};

// First come, first served turn for the writers of this process. SQLite's
// own busy wait polls with sleeps, so a writer could keep missing the short
// gaps a batch writer leaves at each precommit; queueing here first hands
// the write lock over in arrival order. Other processes still meet SQLite's
// busy wait.
class WriteGate {
public:
    // False when the turn did not come within timeoutMs (kWaitForever: no limit).
    bool acquire(int timeoutMs);
    void release();
    // Writers waiting for their turn now.
    int waiting();

private:
    std::mutex m_mutex;
    std::condition_variable m_turn;
    std::deque<std::uint64_t> m_queue;
    std::uint64_t m_next = 0;
    bool m_held = false;
};

struct DatabaseState;

// The thread that copies the write-ahead log back into the database file
// when a commit asks for it (Options::checkpointAsidePages). It has a
// connection of its own, kept outside the threads' connections, and starts
// on the first request; stop() ends it and closes its connection.
class Checkpointer {
public:
    explicit Checkpointer(DatabaseState &state) : m_state(state) {}
    ~Checkpointer() { stop(); }
    Checkpointer(const Checkpointer &) = delete;
    Checkpointer &operator=(const Checkpointer &) = delete;

    void request();
    void stop();

private:
    void run();

    DatabaseState &m_state;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_wanted = false;
    bool m_stopping = false;
    std::thread m_thread;
};

struct DatabaseState {
    explicit DatabaseState(Options o) : options(std::move(o)), sizeLimit(options.sizeLimit) {}

    void report(const Error &error) const;
    // The calling thread's connection, made on its first use; marked busy.
    Connection *attach(Error &error);
    // The connection's outermost transaction ended.
    void detach(Connection *connection);
    // The thread is ending.
    void dropThread(std::thread::id id);
    std::unique_ptr<Connection> connect(bool create, Error &error);
    bool configure(Connection &connection, Error &error);
    void applySizeLimit(Connection &connection);

    const Options options;
    WriteGate writeGate;
    std::vector<std::unique_ptr<FunctionEntry>> functions;  // fixed once open
    std::atomic<std::int64_t> sizeLimit;

    std::mutex mutex;
    bool open = false;
    std::unordered_map<std::thread::id, std::unique_ptr<Connection>> connections;
    // Last, so that it ends before the rest of the state goes.
    Checkpointer checkpointer{*this};
};

// One Transaction (outermost or nested) while it runs.
struct Scope {
    std::shared_ptr<DatabaseState> db;
    Connection *connection = nullptr;  // null once finished
    Transaction::Mode mode = Transaction::Mode::Read;
    std::string savepoint;             // empty for an outermost transaction
    Error error;
    bool finished = false;
    bool committed = false;
    bool holdsWriteGate = false;
    std::vector<StatementSlot *> slots;

    bool usable() const { return !finished && !error; }
    void fail(const Error &e);
    void reclaimStatements();
    void finish(bool commit);
};

} // namespace sqlstore::detail
