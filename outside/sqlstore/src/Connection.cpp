/*
 * Runs SQL on one SQLite handle and keeps its prepared statements for reuse, keyed by their exact
 * text. A statement leaves the cache while in use and comes back through checkin, so two users of
 * the same text at once get two separate statements. The count of idle statements must change with
 * each move in or out, because it enforces the cache limit.
 */
#include "Internal.h"

#include <cctype>

namespace sqlstore::detail {

namespace {
// Idle prepared statements kept per connection; the stores use a few dozen
// distinct texts, so this keeps them all without growing without bound.
constexpr std::size_t kMaxCachedStatements = 128;

bool onlySpace(const char *p, const char *end)
{
    for (; p < end; ++p)
        if (!std::isspace(static_cast<unsigned char>(*p)))
            return false;
    return true;
}
} // namespace

Connection::~Connection()
{
    // Statements go first: sqlite3_close_v2 keeps a handle alive until its last statement is
    // finalized.
    for (auto &entry : m_cache)
        for (sqlite3_stmt *stmt : entry.second)
            sqlite3_finalize(stmt);
    sqlite3_close_v2(handle);
}

Error Connection::lastError(int code) const
{
    return Error{code, sqlite3_errmsg(handle)};
}

bool Connection::execute(const char *sql, Error &error)
{
    int rc = sqlite3_exec(handle, sql, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        return true;
    error = lastError(rc);
    error.message += std::string(" (") + sql + ")";
    return false;
}

sqlite3_stmt *Connection::checkout(std::string_view sql, Error &error)
{
    auto it = m_cache.find(std::string(sql));
    if (it != m_cache.end() && !it->second.empty()) {
        sqlite3_stmt *stmt = it->second.back();
        it->second.pop_back();
        --m_cached;
        return stmt;
    }
    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    int rc = sqlite3_prepare_v3(handle, sql.data(), static_cast<int>(sql.size()),
                                SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
    if (rc != SQLITE_OK) {
        // The message is taken before any other call on the handle can replace it.
        error = lastError(rc);
        error.message += " in: " + std::string(sql);
        sqlite3_finalize(stmt);
        return nullptr;
    }
    // Empty text or a lone comment prepares without error but yields no statement.
    if (!stmt) {
        error = Error{SQLITE_MISUSE, "no statement in: " + std::string(sql)};
        return nullptr;
    }
    // "SELECT 1; " passes, while "SELECT 1; SELECT 2" leaves a tail and is refused.
    if (!onlySpace(tail, sql.data() + sql.size())) {
        sqlite3_finalize(stmt);
        error = Error{SQLITE_MISUSE, "more than one statement in: " + std::string(sql)};
        return nullptr;
    }
    return stmt;
}

void Connection::checkin(const std::string &sql, sqlite3_stmt *stmt)
{
    // A reset keeps bound values, so they are cleared separately; otherwise the next user could
    // run with old ones.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (m_cached >= kMaxCachedStatements) {
        sqlite3_finalize(stmt);
        return;
    }
    m_cache[sql].push_back(stmt);
    ++m_cached;
}

} // namespace sqlstore::detail
