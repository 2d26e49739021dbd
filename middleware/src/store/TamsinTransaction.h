#pragma once
// What every file of the mail database layer (CTamsin*.cpp) shares: each
// operation runs as one transaction of the calling thread through
// InTransaction, and sqlstore's row helpers read, insert and change rows
// inside it. Private to the layer.

#include "store/MailSchema.h"

#include <sqlstore/Database.h>

#include <cstdint>
#include <string>
#include <tuple>

namespace tamsin {

using sqlstore::Statement;
using sqlstore::Transaction;

const Transaction::Mode kRead = Transaction::Mode::Read;
const Transaction::Mode kWrite = Transaction::Mode::Write;

// The row helpers of the database layer (sqlstore/Table.h).
using sqlstore::Change;
using sqlstore::ForEachRow;
using sqlstore::InsertRecord;
using sqlstore::InTransaction;
using sqlstore::QueryNumber;
using sqlstore::ReadAll;
using sqlstore::ReadFirst;
using sqlstore::ReadFirstOf;
using sqlstore::ReadRows;
using sqlstore::UpdateRecord;

// Result of the int family for a lookup that read (1), found nothing (0) or failed (-1).
inline int codeOf(long found)
{
    return found > 0 ? 0 : found == 0 ? -2 : -3;
}

} // namespace tamsin
