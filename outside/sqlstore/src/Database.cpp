/*
 * Gives each thread its own configured SQLite connection to one database file and begins
 * transactions on it. Opening prepares the file and schema and then marks the shared state open;
 * from then on, beginning a transaction attaches the thread's connection, queues outermost writes
 * at a gate and nests inner transactions as savepoints. The state's mutex guards the connection
 * table and the busy marks, which let a close or a thread's end postpone closing a connection in
 * use. A separate thread can copy the log back into the database file.
 */
#include "sqlstore/Database.h"

#include "Internal.h"
#include "sqlstore/Text.h"
#include "textcodec/TextOrder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <unistd.h>

namespace sqlstore {

namespace detail {

namespace {

// Closes a thread's connections when the thread ends, so that short-lived
// worker threads do not leave connections (and file handles) behind.
struct ThreadConnections {
    // Weak references, so a thread that once used a database does not keep its state alive.
    std::vector<std::weak_ptr<DatabaseState>> databases;

    ~ThreadConnections()
    {
        const auto id = std::this_thread::get_id();
        for (auto &weak : databases)
            if (auto state = weak.lock())
                state->dropThread(id);
    }

    void add(const std::shared_ptr<DatabaseState> &state)
    {
        // Entries of databases that are gone are dropped on the way, which keeps the list short in
        // a long-lived thread.
        for (auto it = databases.begin(); it != databases.end();) {
            auto known = it->lock();
            if (known == state)
                return;
            it = known ? it + 1 : databases.erase(it);
        }
        databases.push_back(state);
    }
};

thread_local ThreadConnections t_connections;

// Bridges SQLite's C callback to the registered std::function. Exceptions are caught here because
// they must not unwind through SQLite's C code; they become an error of the calling statement.
void callFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    auto *entry = static_cast<FunctionEntry *>(sqlite3_user_data(context));
    try {
        Value result = entry->function(FunctionArgs(argc, argv));
        std::visit(
            [context](const auto &v) {
                using T = std::decay_t<decltype(v)>;
                // No branch for bool is needed, as Value stores it as the integer 0 or 1. Text is
                // passed as SQLITE_TRANSIENT because result is destroyed before SQLite uses it.
                if constexpr (std::is_same_v<T, std::monostate>)
                    sqlite3_result_null(context);
                else if constexpr (std::is_same_v<T, std::int64_t>)
                    sqlite3_result_int64(context, v);
                else if constexpr (std::is_same_v<T, double>)
                    sqlite3_result_double(context, v);
                else
                    sqlite3_result_text64(context, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            },
            result.get());
    } catch (const std::exception &e) {
        sqlite3_result_error(context, e.what(), -1);
    } catch (...) {
        sqlite3_result_error(context, "user function failed", -1);
    }
}

void callUpper(sqlite3_context *context, int, sqlite3_value **argv)
{
    // NULL stays NULL instead of turning into an empty text.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    try {
        const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
        // A search calls it for every row: one buffer per thread, no
        // allocation per row (SQLite copies the result).
        thread_local std::string upper;
        // clear() keeps the capacity, so later rows reuse the buffer.
        upper.clear();
        textcodec::AppendUpperUtf8(std::string_view(text ? text : "", sqlite3_value_bytes(argv[0])), upper);
        sqlite3_result_text64(context, upper.data(), upper.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    } catch (...) {
        sqlite3_result_error_nomem(context);
    }
}

// After every commit on a connection of a database that checkpoints aside:
// a log past the mark wakes the checkpointer; one far past it is copied
// back here, as SQLite's own hook would.
int walCommitted(void *arg, sqlite3 *handle, const char *name, int pages)
{
    auto *state = static_cast<DatabaseState *>(arg);
    const int mark = state->options.checkpointAsidePages;
    // With a mark of 1000, a log of 1000 to 7999 pages wakes the checkpointer, and from 8000 pages
    // the committing thread copies it itself. That bounds the work left over when the checkpointer
    // falls behind or has no thread.
    if (pages >= 8 * mark)
        sqlite3_wal_checkpoint_v2(handle, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    else if (pages >= mark)
        state->checkpointer.request();
    // The commit is already done at this point, so a failed checkpoint must not be returned as an
    // error of it.
    return SQLITE_OK;
}

int collateGb18030(void *, int n1, const void *p1, int n2, const void *p2)
{
    return compareGb18030(std::string_view(static_cast<const char *>(p1), n1),
                          std::string_view(static_cast<const char *>(p2), n2));
}

} // namespace

// Admits one writer at a time in order of arrival. Each caller queues a ticket and waits until the
// gate is free and its ticket is at the front; on a timeout it returns false and does not hold the
// gate.
bool WriteGate::acquire(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const std::uint64_t ticket = m_next++;
    m_queue.push_back(ticket);
    auto myTurn = [this, ticket] { return !m_held && m_queue.front() == ticket; };
    if (timeoutMs == kWaitForever) {
        m_turn.wait(lock, myTurn);
    } else if (!m_turn.wait_for(lock, std::chrono::milliseconds(timeoutMs), myTurn)) {
        // If ticket 5 gives up, ticket 6 becomes the front. It may have been woken earlier and
        // gone back to sleep behind 5, so the waiters must be told to look again.
        m_queue.erase(std::find(m_queue.begin(), m_queue.end(), ticket));
        m_turn.notify_all();
        return false;
    }
    m_queue.pop_front();
    m_held = true;
    return true;
}

void WriteGate::release()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held = false;
    }
    // Wakes every waiter, since notify_one could pick a thread whose ticket is not at the front
    // and the gate would stay idle.
    m_turn.notify_all();
}

int WriteGate::waiting()
{
    // The holder has left the queue in acquire(), so it is not counted.
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_queue.size());
}

// Asks for one checkpoint and starts the thread on first use. Requests made before the thread gets
// to them merge into one flag, and those made during stop() are dropped.
void Checkpointer::request()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopping)
        return;
    m_wanted = true;
    if (!m_thread.joinable()) {
        try {
            m_thread = std::thread([this] { run(); });
        } catch (const std::system_error &) {
            // No thread now: the commits go on, and copy the log back
            // themselves at eight times the mark.
            m_wanted = false;
            return;
        }
    }
    m_changed.notify_one();
}

// Ends the thread and waits for it. The flags are reset afterwards so that a database opened again
// can start a new one.
void Checkpointer::stop()
{
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_changed.notify_one();
        // The thread is moved out under the lock but joined without it, because run() needs the
        // mutex to wake up and leave its loop.
        thread.swap(m_thread);
    }
    if (thread.joinable())
        thread.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopping = false;
    m_wanted = false;
}

void Checkpointer::run()
{
    // Private to this thread and absent from the connection table; it is opened at the first
    // request and reused for later ones.
    std::unique_ptr<Connection> connection;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_wanted || m_stopping; });
        if (m_stopping)
            break;
        // Cleared before the work, so a request arriving during the checkpoint causes another
        // round.
        m_wanted = false;
        lock.unlock();
        bool open = false;
        {
            std::lock_guard<std::mutex> stateLock(m_state.mutex);
            open = m_state.open;
        }
        Error error;
        if (!open) {
            // A commit that ended after the close asked.
            connection.reset();
        } else if (!connection && !(connection = m_state.connect(false, error))) {
            m_state.report(error);
        } else {
            // Passive: it copies what no reader still needs and never makes
            // a writer or a reader wait.
            const int rc = sqlite3_wal_checkpoint_v2(connection->handle, nullptr, SQLITE_CHECKPOINT_PASSIVE,
                                                     nullptr, nullptr);
            // SQLITE_BUSY is no fault here: the log stays in place and a later commit past the
            // mark asks again.
            if (rc != SQLITE_OK && rc != SQLITE_BUSY)
                m_state.report(connection->lastError(rc));
        }
        lock.lock();
    }
    lock.unlock();
    connection.reset();
}

// The checkpointer calls this from its own thread, so onError may run on a thread that began no
// transaction.
void DatabaseState::report(const Error &error) const
{
    if (options.onError)
        options.onError(error.code, error.message);
}

// These settings belong to a connection and not to the file, so each new connection has to go
// through here before use.
bool DatabaseState::configure(Connection &c, Error &error)
{
    sqlite3_extended_result_codes(c.handle, 1);
    // SQLite has no endless busy timeout; INT_MAX milliseconds is about 24 days.
    int timeout = options.busyTimeoutMs == kWaitForever ? INT_MAX : options.busyTimeoutMs;
    sqlite3_busy_timeout(c.handle, timeout);
    // LIKE as the stores query with it: case matters, "%" any run, "_" one character.
    if (!c.execute("PRAGMA case_sensitive_like=ON", error))
        return false;
    if (options.foreignKeys && !c.execute("PRAGMA foreign_keys=ON", error))
        return false;
    // A negative cache_size is in KiB instead of pages: 2048 becomes -2048, a cache of 2 MiB. Zero
    // leaves SQLite's default.
    if (options.cacheKiB > 0
        && !c.execute(("PRAGMA cache_size=-" + std::to_string(options.cacheKiB)).c_str(), error))
        return false;
    // Every commit reaches the disk before the operation returns.
    if (!c.execute("PRAGMA synchronous=FULL", error))
        return false;
    // This replaces SQLite's automatic checkpoint, which uses the same single hook slot.
    if (options.checkpointAsidePages > 0)
        sqlite3_wal_hook(c.handle, walCommitted, this);

    // SQLITE_DETERMINISTIC lets SQLite reuse a result, so registered functions must give the same
    // answer for the same arguments.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    int rc = sqlite3_create_function_v2(c.handle, "upper", 1, flags, nullptr, callUpper, nullptr,
                                        nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_collation_v2(c.handle, kGb18030Collation, SQLITE_UTF8, nullptr,
                                         collateGb18030, nullptr);
    // Registered after the built-in upper, so a user function of that name with one argument
    // replaces it.
    for (const auto &f : functions) {
        if (rc != SQLITE_OK)
            break;
        rc = sqlite3_create_function_v2(c.handle, f->name.c_str(), f->argCount, flags, f.get(),
                                        callFunction, nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        error = c.lastError(rc);
        return false;
    }
    return true;
}

std::unique_ptr<Connection> DatabaseState::connect(bool create, Error &error)
{
    sqlite3 *handle = nullptr;
    // SQLITE_OPEN_NOMUTEX leaves out SQLite's own locking; a connection must therefore not be used
    // by two threads at once.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(options.path.c_str(), &handle, flags, nullptr);
    // Wrapped before the result is checked, because a failed open can still return a handle that
    // has to be closed.
    auto c = std::make_unique<Connection>(handle, std::this_thread::get_id());
    if (rc != SQLITE_OK) {
        error = handle ? c->lastError(rc) : Error{rc, sqlite3_errstr(rc)};
        error.message += " (" + options.path + ")";
        return nullptr;
    }
    if (!configure(*c, error))
        return nullptr;
    return c;
}

// Brings the connection's page limit in line with the shared byte limit. It runs at each attach,
// so a changed limit reaches a thread when it next begins a transaction.
void DatabaseState::applySizeLimit(Connection &c)
{
    const std::int64_t limit = sizeLimit.load();
    if (c.appliedSizeLimit == limit)
        return;
    std::int64_t pageSize = 4096;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(c.handle, "PRAGMA page_size", -1, &stmt, nullptr) == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW)
        pageSize = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    // SQLite caps the page count at its own maximum.
    const std::int64_t pages = limit > 0 ? std::max<std::int64_t>(1, limit / pageSize) : 4294967294LL;
    Error error;
    // Remembered only on success, so a failed attempt is repeated at the next attach.
    if (c.execute(("PRAGMA max_page_count=" + std::to_string(pages)).c_str(), error))
        c.appliedSizeLimit = limit;
    else
        report(error);
}

// Returns the calling thread's connection, marked busy, or null with error set. The outermost
// transaction must give it back through detach().
Connection *DatabaseState::attach(Error &error)
{
    const auto id = std::this_thread::get_id();
    Connection *c = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!open) {
            error = Error{SQLITE_MISUSE, "database is not open (" + options.path + ")"};
            return nullptr;
        }
        auto it = connections.find(id);
        if (it != connections.end()) {
            c = it->second.get();
            // Set under the same lock as the lookup, so that close() on another thread cannot
            // destroy the connection in between.
            c->busy = true;
        }
    }
    if (!c) {
        // Connecting happens without the lock, so other threads are not held up by file access.
        auto made = connect(false, error);
        if (!made) {
            report(error);
            return nullptr;
        }
        std::lock_guard<std::mutex> lock(mutex);
        // close() may have run meanwhile; the new connection is then discarded instead of entering
        // the table of a closed database.
        if (!open) {
            error = Error{SQLITE_MISUSE, "database is not open (" + options.path + ")"};
            return nullptr;
        }
        c = made.get();
        c->busy = true;
        connections[id] = std::move(made);
    }
    applySizeLimit(*c);
    return c;
}

// Ends the use begun by attach(). The connection may be destroyed here, so c must not be used
// afterwards.
void DatabaseState::detach(Connection *c)
{
    std::lock_guard<std::mutex> lock(mutex);
    c->busy = false;
    if (c->closeWhenIdle || !open)
        connections.erase(c->owner);
}

// Removes an ending thread's entry. Thread ids can be reused, and a later thread must not inherit
// this connection.
void DatabaseState::dropThread(std::thread::id id)
{
    std::lock_guard<std::mutex> lock(mutex);
    auto it = connections.find(id);
    if (it == connections.end())
        return;
    if (it->second->busy)
        it->second->closeWhenIdle = true;
    else
        connections.erase(it);
}

} // namespace detail

Database::Database(Options options) : m_state(std::make_shared<detail::DatabaseState>(std::move(options))) {}

Database::~Database()
{
    close();
}

int Database::waitingWriters() const
{
    return m_state->writeGate.waiting();
}

const std::string &Database::path() const
{
    return m_state->options.path;
}

bool Database::addFunction(const std::string &name, int argCount, ScalarFunction function)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // Functions are installed when a connection is configured, so one added after opening would be
    // missing from existing connections. An empty function is refused too.
    if (m_state->open || !function)
        return false;
    m_state->functions.push_back(
        std::make_unique<detail::FunctionEntry>(detail::FunctionEntry{name, argCount, std::move(function)}));
    return true;
}

bool Database::isOpen() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->open;
}

OpenResult Database::open()
{
    auto &state = *m_state;
    if (isOpen())
        return OpenResult::Opened;

    struct stat info {};
    // Looked up before connecting, which creates a missing file. The answer selects the failure
    // result and protects a file that was already there from the cleanup in fail.
    const bool existed = ::stat(state.options.path.c_str(), &info) == 0;
    const OpenResult failure = existed ? OpenResult::Unreadable : OpenResult::Failed;

    Error error;
    std::unique_ptr<detail::Connection> c;
    auto fail = [&](const Error &e) {
        state.report(e);
        if (!existed) {
            // Leave no half-made file behind.
            c.reset();
            removeFiles(state.options.path);
        }
        return failure;
    };
    c = state.connect(true, error);
    if (!c)
        return fail(error);
    // SQLite quietly falls back to read-only when it may not write the file, so a successful open
    // does not prove write access.
    if (existed && sqlite3_db_readonly(c->handle, "main") == 1)
        return fail(Error{SQLITE_READONLY, "database file is read-only (" + state.options.path + ")"});
    // Reading the schema is what finds a file that is not a database or is
    // damaged at its start; the open call itself reads nothing.
    if (!c->execute("SELECT count(*) FROM sqlite_master", error))
        return fail(error);

    sqlite3_stmt *stmt = nullptr;
    std::string mode;
    if (sqlite3_prepare_v2(c->handle, "PRAGMA journal_mode=WAL", -1, &stmt, nullptr) == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW)
        mode = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    if (mode != "wal") {
        // Still correct with a rollback journal, only readers then wait for writers.
        state.report(Error{SQLITE_ERROR, "cannot use WAL, journal mode is '" + mode + "' ("
                                             + state.options.path + ")"});
    }

    // The schema runs at every open, so it must accept objects that already exist, and it must not
    // begin a transaction of its own. BEGIN IMMEDIATE takes the write lock up front, and a failure
    // part way is rolled back as a whole.
    if (!state.options.schema.empty()) {
        if (!c->execute("BEGIN IMMEDIATE", error))
            return fail(error);
        if (!c->execute(state.options.schema.c_str(), error) || !c->execute("COMMIT", error)) {
            // Kept apart so that a failing ROLLBACK does not overwrite the error that caused it.
            Error ignored;
            c->execute("ROLLBACK", ignored);
            return fail(error);
        }
    }

    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.open = true;
        auto &slot = state.connections[std::this_thread::get_id()];
        // A transaction begun before an earlier close() may still use this thread's old
        // connection. It is then kept, and the new one closes on return.
        if (!slot || !slot->busy)
            slot = std::move(c);
    }
    detail::t_connections.add(m_state);
    return existed ? OpenResult::Opened : OpenResult::Created;
}

void Database::close()
{
    // Stopped before the mutex is taken: the checkpointer locks the same mutex to read open, so
    // joining it while holding the lock could deadlock.
    m_state->checkpointer.stop();
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->open = false;
    for (auto it = m_state->connections.begin(); it != m_state->connections.end();) {
        if (it->second->busy) {
            // Its transaction may go on; detach() closes the connection at the end.
            it->second->closeWhenIdle = true;
            ++it;
        } else {
            it = m_state->connections.erase(it);
        }
    }
}

void Database::setSizeLimit(std::int64_t bytes)
{
    m_state->sizeLimit.store(bytes > 0 ? bytes : 0);
}

Transaction Database::read()
{
    return begin(Transaction::Mode::Read);
}

Transaction Database::write()
{
    return begin(Transaction::Mode::Write);
}

// Returns a Transaction in every case; a failed begin gives one that is already finished and
// carries the error. The scope lives on the heap, so its address stays valid when the Transaction
// is moved.
Transaction Database::begin(Transaction::Mode mode)
{
    auto scope = std::make_shared<detail::Scope>();
    scope->db = m_state;
    scope->mode = mode;

    Error error;
    detail::Connection *c = m_state->attach(error);
    if (!c) {
        scope->error = error;
        scope->finished = true;
        return Transaction(std::move(scope));
    }
    detail::t_connections.add(m_state);

    // An outer scope on this connection means nesting. Only the outermost write takes the gate,
    // since a nested one would wait for its own thread.
    const bool outermost = c->scopes.empty();
    bool started = false;
    if (outermost && mode == Transaction::Mode::Write) {
        // The gate orders the writers using this Database; BEGIN IMMEDIATE then deals with other
        // processes under the busy timeout. With 5000 ms a begin can thus wait about 5 seconds at
        // each.
        if (!m_state->writeGate.acquire(m_state->options.busyTimeoutMs)) {
            error = Error{SQLITE_BUSY, "another write did not end in time (" + m_state->options.path + ")"};
        } else {
            scope->holdsWriteGate = true;
            started = c->execute("BEGIN IMMEDIATE", error);
        }
    } else if (outermost) {
        started = c->execute("BEGIN", error);
    } else if (c->scopes.back()->error) {
        error = c->scopes.back()->error;
    } else if (mode == Transaction::Mode::Write && c->scopes.back()->mode == Transaction::Mode::Read) {
        error = Error{SQLITE_MISUSE, "a write cannot nest in a read transaction"};
    } else {
        // The counter gives each savepoint on the connection its own name, s1, s2 and so on, so a
        // later release or rollback cannot hit another one.
        scope->savepoint = "s" + std::to_string(++c->savepoints);
        started = c->execute(("SAVEPOINT " + scope->savepoint).c_str(), error);
    }
    if (!started) {
        m_state->report(error);
        scope->error = error;
        scope->finished = true;
        // Whatever was taken is given back: the gate if it was acquired, and the connection if no
        // outer transaction still uses it.
        if (scope->holdsWriteGate)
            m_state->writeGate.release();
        scope->holdsWriteGate = false;
        if (outermost)
            m_state->detach(c);
        return Transaction(std::move(scope));
    }
    scope->connection = c;
    // The innermost scope is last; the next nested begin reads its mode and error from there.
    c->scopes.push_back(scope.get());
    return Transaction(std::move(scope));
}

// Deletes the database with its log, shared-memory and journal files. A missing file counts as
// success, and a failure on one does not keep the others from being tried.
bool Database::removeFiles(const std::string &path)
{
    bool ok = true;
    for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
        const std::string name = path + suffix;
        if (::unlink(name.c_str()) != 0 && errno != ENOENT)
            ok = false;
    }
    return ok;
}

} // namespace sqlstore
