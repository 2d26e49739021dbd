#pragma once
// One storage operation on a Database, on the calling thread's own
// connection. Ends with commit(); any other way out (an early return, an
// exception, a failed statement) rolls it back, so no write lock outlives
// the operation. After the first failure inside it every later statement
// does nothing and commit() answers false.
//
//   auto tx = db.write();
//   tx.exec("INSERT INTO CMailFolderInfo(uFolderId, sFolderName) VALUES(NULL, ?)", name);
//   folder.uFolderId = static_cast<unsigned>(tx.lastInsertId());
//   if (!tx.commit()) return false;
//
// A transaction begun while the same thread already runs one on the same
// database is nested in it (a savepoint): its commit keeps its changes for
// the outer one to commit, its rollback undoes only its own part. A write
// cannot nest in a read transaction: begin the outer one as a write.
//
// Use a Transaction and its statements only on the thread that began it.

#include "sqlstore/Error.h"
#include "sqlstore/Statement.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace sqlstore {

namespace detail {
struct Scope;
}

class Transaction {
public:
    enum class Mode { Read, Write };

    Transaction();  // inert and failed
    Transaction(Transaction &&) noexcept;
    Transaction &operator=(Transaction &&) noexcept;
    ~Transaction();  // rolls back unless committed
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // False when the transaction could not begin (database not open, busy
    // past the wait) or anything inside it failed.
    bool ok() const;
    explicit operator bool() const { return ok(); }
    const Error &error() const;
    Mode mode() const;

    // One SQL statement; a text holding a second statement is refused.
    // Only on a named transaction: on a temporary (db.read().query(...)) the
    // transaction would end before the statement runs.
    Statement prepare(std::string_view sql) &;
    template <class... A>
    Statement query(std::string_view sql, const A &...args) &
    {
        Statement st = prepare(sql);
        st.bindAll(args...);
        return st;
    }
    // Runs one statement to its end; true when it succeeded.
    template <class... A>
    bool exec(std::string_view sql, const A &...args) &
    {
        return query(sql, args...).exec();
    }
    Statement prepare(std::string_view sql) && = delete;
    template <class... A>
    Statement query(std::string_view sql, const A &...args) && = delete;
    template <class... A>
    bool exec(std::string_view sql, const A &...args) && = delete;

    // Row id given by the last insert on this thread's connection (the
    // AUTOINCREMENT id), and the rows changed by the last statement.
    std::int64_t lastInsertId() const;
    int changes() const;

    // Writes the changed pages this connection holds out to the database's
    // log, uncommitted and unsynced: a file-system sync taken before the
    // commit then carries them to the disk with the files it syncs, and the
    // commit itself has little left to write. Readers see nothing of them
    // before the commit; a process that dies first leaves them ignored. False
    // when they could not be written (the transaction goes on unharmed).
    bool writeOut();
    // Makes the changes durable and ends the transaction; false (and
    // everything rolled back) when it had failed, had ended already without
    // a commit, or the commit fails.
    bool commit();
    // Commits what is done so far and goes on in a new transaction of the
    // same mode, letting other threads' writes run in between. Statements
    // still walking rows must be finished first (else it fails). In a nested
    // transaction it only marks the point.
    bool precommit();
    // Undoes everything since the begin (or the last precommit) and ends.
    void rollback();

private:
    friend class Database;
    explicit Transaction(std::shared_ptr<detail::Scope> scope);

    std::shared_ptr<detail::Scope> m_scope;
};

} // namespace sqlstore
