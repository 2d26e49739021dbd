/*
 * Runs one prepared statement inside a transaction: values are bound, rows are stepped and columns
 * read through a slot that the statement owns and its scope also lists. When the scope ends first,
 * it takes the SQLite handle back and clears the slot's pointer, so binding and stepping check
 * slot and scope before they touch SQLite. A failure is kept here and also passed to the scope,
 * which then refuses further work. Binding after a step resets the statement, so one statement can
 * run many times with new values.
 */
#include "sqlstore/Statement.h"

#include "Internal.h"

#include <algorithm>

namespace sqlstore {

Statement::Statement()
{
    m_error = Error{SQLITE_MISUSE, "no statement"};
}

Statement::Statement(std::shared_ptr<detail::Scope> scope, std::unique_ptr<detail::StatementSlot> slot)
    : m_scope(std::move(scope)), m_slot(std::move(slot))
{
}

Statement::Statement(Statement &&other) noexcept = default;

Statement &Statement::operator=(Statement &&other) noexcept
{
    if (this != &other) {
        // Gives the handle held so far back before the slot is replaced; otherwise the scope's
        // list would keep a pointer to a destroyed slot.
        release();
        m_scope = std::move(other.m_scope);
        m_slot = std::move(other.m_slot);
        m_error = std::move(other.m_error);
    }
    return *this;
}

Statement::~Statement()
{
    release();
}

void Statement::release()
{
    // A statement that was moved from, or made without a slot, has nothing to give back.
    if (!m_slot)
        return;
    // Once the scope has finished, its connection pointer is null and the handle has already gone
    // back, so only the slot itself is left to free.
    if (m_slot->stmt && m_scope && !m_scope->finished) {
        auto &slots = m_scope->slots;
        slots.erase(std::remove(slots.begin(), slots.end(), m_slot.get()), slots.end());
        m_scope->connection->checkin(m_slot->sql, m_slot->stmt);
    }
    m_slot.reset();
}

bool Statement::ok() const
{
    // An error anywhere in the transaction counts, even one raised by another statement of the
    // same scope.
    return !m_error && (!m_scope || !m_scope->error);
}

const Error &Statement::error() const
{
    return m_error || !m_scope ? m_error : m_scope->error;
}

sqlite3_stmt *Statement::handle() const
{
    return m_slot ? m_slot->stmt : nullptr;
}

bool Statement::usable()
{
    if (m_error)
        return false;
    if (!m_scope || !m_slot || !m_slot->stmt || !m_scope->usable()) {
        // A scope that failed already has an error for error() to show, so the misuse error is set
        // only when there is none.
        if (!m_scope || !m_scope->error)
            m_error = Error{SQLITE_MISUSE, "statement used after its transaction ended"};
        return false;
    }
    return true;
}

bool Statement::beginBind()
{
    if (!usable())
        return false;
    // SQLite refuses to bind to a statement that has been stepped and not reset. A reset keeps the
    // earlier bindings, so a caller need only bind the values that change.
    if (m_slot->stepped) {
        sqlite3_reset(m_slot->stmt);
        m_slot->stepped = m_slot->running = false;
    }
    return true;
}

void Statement::fail(int code)
{
    // The error is taken before the reset below, since a later SQLite call may replace what the
    // connection reports.
    Error e = m_scope->connection->lastError(code);
    e.message += " in: " + m_slot->sql;
    m_slot->running = false;
    sqlite3_reset(m_slot->stmt);
    m_error = e;
    m_scope->fail(e);
}

// Parameter indexes start at 1, as in SQLite, while column indexes start at 0. An index the
// statement does not have is refused by SQLite and ends in fail().
Statement &Statement::bindInt64(int index, std::int64_t value)
{
    if (!beginBind())
        return *this;
    int rc = sqlite3_bind_int64(m_slot->stmt, index, value);
    if (rc != SQLITE_OK)
        fail(rc);
    return *this;
}

Statement &Statement::bindNull(int index)
{
    if (!beginBind())
        return *this;
    int rc = sqlite3_bind_null(m_slot->stmt, index);
    if (rc != SQLITE_OK)
        fail(rc);
    return *this;
}

Statement &Statement::bind(int index, double value)
{
    if (!beginBind())
        return *this;
    int rc = sqlite3_bind_double(m_slot->stmt, index, value);
    if (rc != SQLITE_OK)
        fail(rc);
    return *this;
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, so the text need only live as long as this call.
Statement &Statement::bind(int index, std::string_view text)
{
    if (!beginBind())
        return *this;
    // A null data pointer would bind NULL; an empty text must stay a text.
    int rc = sqlite3_bind_text64(m_slot->stmt, index, text.data() ? text.data() : "", text.size(),
                                 SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK)
        fail(rc);
    return *this;
}

Statement &Statement::bindBlob(int index, const void *data, std::size_t size)
{
    if (!beginBind())
        return *this;
    // An empty blob may come with a null pointer, which would bind NULL; a zero-length zeroblob
    // keeps it a blob.
    int rc = size ? sqlite3_bind_blob64(m_slot->stmt, index, data, size, SQLITE_TRANSIENT)
                  : sqlite3_bind_zeroblob(m_slot->stmt, index, 0);
    if (rc != SQLITE_OK)
        fail(rc);
    return *this;
}

bool Statement::next()
{
    if (!usable())
        return false;
    const int rc = sqlite3_step(m_slot->stmt);
    // Set whatever the result, so that the next bind resets the statement first.
    m_slot->stepped = true;
    if (rc == SQLITE_ROW) {
        m_slot->running = true;
        return true;
    }
    m_slot->running = false;
    if (rc != SQLITE_DONE)
        fail(rc);
    return false;
}

bool Statement::exec()
{
    // Rows are walked and dropped, so a statement that returns some still runs to its end.
    while (next()) {
    }
    if (!ok())
        return false;
    // The reset leaves the statement ready to run again with the same values and not holding the
    // transaction's locks open.
    sqlite3_reset(m_slot->stmt);
    m_slot->stepped = false;
    return true;
}

int Statement::columnCount() const
{
    sqlite3_stmt *stmt = handle();
    return stmt ? sqlite3_column_count(stmt) : 0;
}

namespace {
// Columns are read only from a current row and within range: anything else
// reads as NULL instead of being undefined.
bool readable(const detail::StatementSlot *slot, int column)
{
    return slot && slot->stmt && slot->running && column >= 0 && column < sqlite3_column_count(slot->stmt);
}
} // namespace

bool Statement::isNull(int column) const
{
    return !readable(m_slot.get(), column) || sqlite3_column_type(m_slot->stmt, column) == SQLITE_NULL;
}

std::int64_t Statement::columnInt64(int column) const
{
    return readable(m_slot.get(), column) ? sqlite3_column_int64(m_slot->stmt, column) : 0;
}

void Statement::get(int column, double &out) const
{
    out = readable(m_slot.get(), column) ? sqlite3_column_double(m_slot->stmt, column) : 0.0;
}

void Statement::get(int column, std::string &out) const
{
    out.clear();
    if (!readable(m_slot.get(), column))
        return;
    sqlite3_stmt *stmt = m_slot->stmt;
    // A blob is read as it is; any other type is converted to text by SQLite.
    const void *data = sqlite3_column_type(stmt, column) == SQLITE_BLOB ? sqlite3_column_blob(stmt, column)
                                                                        : sqlite3_column_text(stmt, column);
    // The length is asked for after the conversion, because converting a number to text is what
    // settles its size.
    const int size = sqlite3_column_bytes(stmt, column);
    if (data && size > 0)
        out.assign(static_cast<const char *>(data), static_cast<std::size_t>(size));
}

void Statement::get(int column, DateTime &out) const
{
    out = isNull(column) ? DateTime() : DateTime(static_cast<std::int32_t>(columnInt64(column)));
}

} // namespace sqlstore
