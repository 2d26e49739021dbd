#pragma once
// What every file of the mail database layer (CTamsin*.cpp) shares: each
// operation runs as one transaction of the calling thread through
// inTransaction, and the small helpers below read, insert and change rows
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

// Runs `body` as one transaction: its result when everything inside worked
// and the commit went through, else `failure`. Nothing escapes.
template <class Result, class Body>
Result inTransaction(sqlstore::Database *db, Transaction::Mode mode, Result failure, Body &&body)
{
    if (!db)
        return failure;
    try {
        Transaction tx = db->begin(mode);
        if (!tx.ok())
            return failure;
        Result result = body(tx);
        if (!tx.commit())
            return failure;
        return result;
    } catch (...) {
        return failure;
    }
}

// The first row that `select` + `where` gives (`select` lists the record's
// columns in table order): 1 read into `out`, 0 none, -1 failure.
template <class Record, class... A>
int readFirstOf(Transaction &tx, const std::string &select, const std::string &where, Record &out,
                const A &...args)
{
    Statement st = tx.query(select + where + " LIMIT 1", args...);
    if (st.next()) {
        ReadRecord(st, out);
        return 1;
    }
    return st.ok() ? 0 : -1;
}

// The first row that `where` selects: 1 read into `out`, 0 none, -1 failure.
template <class Record, class... A>
int readFirst(Transaction &tx, const std::string &where, Record &out, const A &...args)
{
    return readFirstOf(tx, TableSql<Record>::select(), where, out, args...);
}

// Appends every row of a bound TableSql<Record>::select() statement; the
// number of rows, -1 on failure.
template <class Record, class Container>
long readRows(Statement &st, Container &out)
{
    long n = 0;
    while (st.next()) {
        Record record;
        ReadRecord(st, record);
        out.push_back(std::move(record));
        ++n;
    }
    return st.ok() ? n : -1;
}

// Appends every row that `where` selects; the number of rows, -1 on failure.
template <class Record, class Container, class... A>
long readAll(Transaction &tx, const std::string &where, Container &out, const A &...args)
{
    Statement st = tx.query(TableSql<Record>::select() + where, args...);
    return readRows<Record>(st, out);
}

// Calls `each` on every row of a query; the number of rows, -1 on failure.
template <class Each, class... A>
long forEachRow(Transaction &tx, const std::string &sql, Each &&each, const A &...args)
{
    Statement st = tx.query(sql, args...);
    long n = 0;
    while (st.next()) {
        each(st);
        ++n;
    }
    return st.ok() ? n : -1;
}

// One number of a query (a count), or -1 on failure.
template <class... A>
int64_t queryNumber(Transaction &tx, const std::string &sql, const A &...args)
{
    Statement st = tx.query(sql, args...);
    if (st.next())
        return st.get<int64_t>(0);
    return st.ok() ? 0 : -1;
}

// Inserts `record` and writes a store-given id back into its first field.
template <class Record>
bool insertRecord(Transaction &tx, Record &record)
{
    Statement st = tx.prepare(TableSql<Record>::insert());
    BindRecord(st, record);
    if (!st.exec())
        return false;
    if (TableOf<Record>::autoId)
        std::get<0>(TableOf<Record>::fields(record)) = static_cast<uint32_t>(tx.lastInsertId());
    return true;
}

// Overwrites every column but a store-given id of the row `rowid`.
template <class Record>
bool updateRecord(Transaction &tx, int64_t rowid, const Record &record)
{
    Statement st = tx.prepare(TableSql<Record>::update());
    const int next = BindRecord(st, record);
    st.bind(next, rowid);
    return st.exec();
}

// Runs a change; the rows it changed, -1 on failure.
template <class... A>
int change(Transaction &tx, const std::string &sql, const A &...args)
{
    return tx.exec(sql, args...) ? tx.changes() : -1;
}

// Result of the int family for a lookup that read (1), found nothing (0) or failed (-1).
inline int codeOf(long found)
{
    return found > 0 ? 0 : found == 0 ? -2 : -3;
}

} // namespace tamsin
