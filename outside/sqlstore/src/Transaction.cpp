/*
 * Hands out statements within a transaction and ends, rolls back or restarts it on its thread's
 * connection. Open transactions form a stack there: an outermost one ends with COMMIT or ROLLBACK,
 * a nested one is a savepoint, and ending a scope first rolls back those above it. The first error
 * in a scope stays, and from then on a commit turns into a rollback. A transaction destroyed while
 * still running is rolled back too.
 */
#include "sqlstore/Transaction.h"

#include "Internal.h"

#include <algorithm>

namespace sqlstore {

namespace detail {

void Scope::fail(const Error &e)
{
    // The first error is kept as the likely cause of those that follow, but every one is reported.
    if (!error)
        error = e;
    db->report(e);
    // Some errors (a full disk, I/O, out of memory) make SQLite roll the
    // whole transaction back by itself; then every enclosing scope is lost too.
    if (connection && sqlite3_get_autocommit(connection->handle))
        for (Scope *s : connection->scopes)
            if (!s->error)
                s->error = error;
}

// The slots belong to their Statements, which may outlive the transaction; a cleared handle is
// what tells them that it is over.
void Scope::reclaimStatements()
{
    for (StatementSlot *slot : slots) {
        if (slot->stmt)
            connection->checkin(slot->sql, slot->stmt);
        slot->stmt = nullptr;
        slot->running = false;
    }
    slots.clear();
}

void Scope::finish(bool commit)
{
    if (finished)
        return;
    Connection *c = connection;
    // Transactions nested in this one end first, whatever their owners do later.
    while (!c->scopes.empty() && c->scopes.back() != this)
        c->scopes.back()->finish(false);
    // Handles go back before COMMIT or ROLLBACK, so no Statement can step on one after the
    // transaction has ended.
    reclaimStatements();

    // False when SQLite has already rolled everything back by itself. The savepoint is gone then,
    // and releasing it would only raise a second error.
    const bool active = !sqlite3_get_autocommit(c->handle);
    Error e;
    if (savepoint.empty()) {
        if (commit && !error) {
            if (c->execute("COMMIT", e))
                committed = true;
            else
                fail(e);
        }
        // Also reached after a failed COMMIT, since fail() has set the error. A COMMIT refused as
        // busy leaves the transaction open, and it must be closed before the connection is used
        // again.
        if ((!commit || error) && !sqlite3_get_autocommit(c->handle) && !c->execute("ROLLBACK", e))
            db->report(e);
    } else if (active) {
        if (commit && !error) {
            if (c->execute(("RELEASE " + savepoint).c_str(), e))
                committed = true;
            else
                fail(e);
        }
        if (!commit || error) {
            // ROLLBACK TO undoes the changes but leaves the savepoint on SQLite's stack; the
            // RELEASE takes it off.
            if (!c->execute(("ROLLBACK TO " + savepoint).c_str(), e)
                || !c->execute(("RELEASE " + savepoint).c_str(), e))
                db->report(e);
        }
    }

    // The turn passes on only after SQLite's own write lock is free, so the next writer does not
    // run into it.
    if (holdsWriteGate)
        db->writeGate.release();
    holdsWriteGate = false;
    finished = true;
    connection = nullptr;
    // The loop above left this scope on top of the stack, so the pop removes exactly this one.
    c->scopes.pop_back();
    if (c->scopes.empty())
        db->detach(c);  // may close the connection
}

} // namespace detail

Transaction::Transaction()
    : m_scope(std::make_shared<detail::Scope>())
{
    // With an error set and the scope marked finished, every call is refused and finish() returns
    // before it would use the null database or connection.
    m_scope->error = Error{SQLITE_MISUSE, "no transaction"};
    m_scope->finished = true;
}

Transaction::Transaction(std::shared_ptr<detail::Scope> scope) : m_scope(std::move(scope)) {}

Transaction::Transaction(Transaction &&other) noexcept = default;

Transaction &Transaction::operator=(Transaction &&other) noexcept
{
    if (this != &other) {
        // The transaction being replaced is rolled back unless it has already ended.
        if (m_scope)
            m_scope->finish(false);
        m_scope = std::move(other.m_scope);
    }
    return *this;
}

Transaction::~Transaction()
{
    if (m_scope)
        m_scope->finish(false);
}

bool Transaction::ok() const
{
    return m_scope && !m_scope->error;
}

const Error &Transaction::error() const
{
    // Answers for a transaction that was moved from and has no scope.
    static const Error moved{SQLITE_MISUSE, "no transaction"};
    return m_scope ? m_scope->error : moved;
}

Transaction::Mode Transaction::mode() const
{
    return m_scope ? m_scope->mode : Mode::Read;
}

Statement Transaction::prepare(std::string_view sql) &
{
    if (!m_scope)
        return Statement();
    auto &scope = *m_scope;
    if (!scope.usable()) {
        Statement inert;
        inert.m_error = scope.error ? scope.error : Error{SQLITE_MISUSE, "transaction has ended"};
        return inert;
    }
    Error error;
    if (scope.connection->owner != std::this_thread::get_id()) {
        // Another thread's connection must not be touched while it may run.
        error = Error{SQLITE_MISUSE, "transaction used on another thread than the one that began it"};
        // The error goes to the returned statement and the report but not into the scope, so the
        // owner thread can carry on with its transaction.
        scope.db->report(error);
        Statement inert;
        inert.m_error = error;
        return inert;
    }
    sqlite3_stmt *stmt = scope.connection->checkout(sql, error);
    if (!stmt) {
        // SQL that does not compile fails the whole transaction, so a later commit() rolls back.
        scope.fail(error);
        Statement inert;
        inert.m_error = error;
        return inert;
    }
    auto slot = std::make_unique<detail::StatementSlot>();
    slot->stmt = stmt;
    slot->sql.assign(sql);
    // The scope holds a plain pointer and the Statement owns the slot; Statement::release() takes
    // the pointer out before the slot is freed. The Statement also shares the scope, which
    // therefore lives at least as long.
    scope.slots.push_back(slot.get());
    return Statement(m_scope, std::move(slot));
}

std::int64_t Transaction::lastInsertId() const
{
    return m_scope && m_scope->connection ? sqlite3_last_insert_rowid(m_scope->connection->handle) : 0;
}

int Transaction::changes() const
{
    return m_scope && m_scope->connection ? sqlite3_changes(m_scope->connection->handle) : 0;
}

bool Transaction::writeOut()
{
    if (!m_scope || !m_scope->usable() || m_scope->mode != Mode::Write)
        return false;
    detail::Connection *c = m_scope->connection;
    if (c->owner != std::this_thread::get_id())
        return false;
    // Writes changed pages out of the page cache without committing them. A failure is told only
    // by the return value and does not fail the transaction.
    return sqlite3_db_cacheflush(c->handle) == SQLITE_OK;
}

bool Transaction::commit()
{
    if (!m_scope)
        return false;
    // finish() does nothing the second time, so a repeated commit() gives the first outcome again,
    // and one after a rollback gives false.
    m_scope->finish(true);
    return m_scope->committed;
}

// Makes the work so far permanent and goes on in a new transaction under the same scope.
// Statements handed out stay usable, since they are reset rather than taken back.
bool Transaction::precommit()
{
    if (!m_scope || !m_scope->usable())
        return false;
    auto &scope = *m_scope;
    detail::Connection *c = scope.connection;
    // Committing here would also end the savepoints of the transactions nested inside.
    if (c->scopes.back() != &scope) {
        scope.fail(Error{SQLITE_MISUSE, "precommit while a nested transaction runs"});
        return false;
    }
    // A statement on a row would lose its place in the reset, so it is refused; the others are
    // reset so that none keeps the old transaction busy.
    for (detail::StatementSlot *slot : scope.slots) {
        if (slot->running) {
            scope.fail(Error{SQLITE_MISUSE, "precommit while a statement is walking rows: " + slot->sql});
            return false;
        }
        sqlite3_reset(slot->stmt);
        slot->stepped = false;
    }
    Error e;
    if (scope.savepoint.empty()) {
        if (!c->execute("COMMIT", e)) {
            scope.fail(e);
            return false;
        }
        if (scope.holdsWriteGate) {
            // Writers that queued meanwhile go first.
            scope.db->writeGate.release();
            // When the turn does not come, the flag is false and finish() will not release a turn
            // that this scope no longer has. What was committed above stays.
            scope.holdsWriteGate = scope.db->writeGate.acquire(scope.db->options.busyTimeoutMs);
            if (!scope.holdsWriteGate) {
                scope.fail(Error{SQLITE_BUSY, "another write did not end in time (" + scope.db->options.path + ")"});
                return false;
            }
        }
        // IMMEDIATE takes the write lock now rather than at the first write. A plain BEGIN takes
        // its snapshot at the first read, so a reader sees newer commits after this.
        if (!c->execute(scope.mode == Mode::Write ? "BEGIN IMMEDIATE" : "BEGIN", e)) {
            scope.fail(e);
            return false;
        }
    } else if (!c->execute(("RELEASE " + scope.savepoint).c_str(), e)
               || !c->execute(("SAVEPOINT " + scope.savepoint).c_str(), e)) {
        scope.fail(e);
        return false;
    }
    return true;
}

void Transaction::rollback()
{
    if (m_scope)
        m_scope->finish(false);
}

} // namespace sqlstore
