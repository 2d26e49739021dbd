#pragma once
// What every operation file of the mail layer shares: the transaction frame
// over a table accessor and a few one-line query forms.

#include "Schema.h"

#include <cstdint>
#include <string>

namespace tamsin_detail {

using sqlstore::Statement;
using sqlstore::Transaction;

inline constexpr Transaction::Mode kRead = Transaction::Mode::Read;
inline constexpr Transaction::Mode kWrite = Transaction::Mode::Write;

// A chain of parents longer than this is damaged (a loop); walks stop.
inline constexpr int kMaxFolderDepth = 4096;

// Runs `body(tx)` as one transaction on the accessor's database.
template <class Result, class Body>
Result run(const Table &table, Transaction::Mode mode, Result failure, Body &&body)
{
    return sqlstore::InTransaction(table.db, mode, failure, std::forward<Body>(body));
}

// The first column of the first row as a number; 0 without a row, -1 on failure.
template <class... A>
std::int64_t number(Transaction &tx, const std::string &sql, const A &...args)
{
    Statement st = tx.query(sql, args...);
    if (st.next())
        return st.get<std::int64_t>(0);
    return st.ok() ? 0 : -1;
}

// Runs a change; the rows it changed, -1 on failure.
template <class... A>
int change(Transaction &tx, const std::string &sql, const A &...args)
{
    return tx.exec(sql, args...) ? tx.changes() : -1;
}

// Result of the int family for a lookup that read (>0), found nothing (0) or failed (<0).
inline int codeOf(long found)
{
    return found > 0 ? 0 : found == 0 ? -2 : -3;
}

} // namespace tamsin_detail
