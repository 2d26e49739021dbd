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

using sqlstore::Change;
using sqlstore::QueryNumber;

// Result of the int family for a lookup that read (>0), found nothing (0) or failed (<0).
inline int codeOf(long found)
{
    return found > 0 ? 0 : found == 0 ? -2 : -3;
}

} // namespace tamsin_detail
