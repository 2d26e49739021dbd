#pragma once
// A record class tied to its table once, so that reads, inserts and whole-row
// writes are built from one list of columns. A store declares, for each of
// its record classes,
//
//   template <> struct sqlstore::TableOf<CRuleInfo> {
//       static constexpr const char *name = "CRuleInfo";
//       static constexpr bool autoId = true;     // first column given by the store
//       static constexpr std::array<const char *, 3> columns = {"uRuleID", "uAccountID", "sRuleName"};
//       template <class R> static auto fields(R &r) { return std::tie(r.uRuleID, r.uAccountID, r.sRuleName); }
//   };
//
// and then writes TableSql<CRuleInfo>::select() + " WHERE uAccountID=?",
// ReadRecord(st, rule) and BindRecord(st, rule). SQL text comes from these
// constants alone; every value travels as a bound parameter.
#include "sqlstore/Database.h"
#include "sqlstore/Statement.h"
#include "sqlstore/Transaction.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <type_traits>

namespace sqlstore {

template <class Record>
struct TableOf;

// SQL texts made from a table's constants, built once per table.
template <class Record>
struct TableSql {
    using T = TableOf<Record>;

    // "SELECT <every column> FROM <table>"; append " WHERE ..." as needed.
    static const std::string &select()
    {
        static const std::string sql = "SELECT " + list(0, "") + " FROM " + T::name;
        return sql;
    }
    // Inserts every column but a store-given id.
    static const std::string &insert()
    {
        static const std::string sql = std::string("INSERT INTO ") + T::name + "(" + list(first(), "")
            + ") VALUES(" + marks() + ")";
        return sql;
    }
    // Overwrites every column but a store-given id of the row whose rowid is
    // the last parameter.
    static const std::string &update()
    {
        static const std::string sql = std::string("UPDATE ") + T::name + " SET " + list(first(), "=?")
            + " WHERE rowid=?";
        return sql;
    }
    // A statement that fails unless the table has every column: put it in a
    // schema after "CREATE TABLE IF NOT EXISTS", so a file whose table of that
    // name was made for other records does not open.
    static const std::string &probe()
    {
        static const std::string sql = "SELECT " + list(0, "") + " FROM " + T::name + " LIMIT 0;";
        return sql;
    }
    static constexpr std::size_t first() { return T::autoId ? 1 : 0; }

private:
    static std::string list(std::size_t from, const char *suffix)
    {
        std::string out;
        for (std::size_t i = from; i < T::columns.size(); ++i) {
            if (i > from)
                out += ',';
            out += T::columns[i];
            out += suffix;
        }
        return out;
    }
    static std::string marks()
    {
        std::string out;
        for (std::size_t i = first(); i < T::columns.size(); ++i)
            out += i > first() ? ",?" : "?";
        return out;
    }
};

// Reads the current row of a TableSql::select() statement into `record`.
template <class Record>
void ReadRecord(const Statement &st, Record &record)
{
    std::apply([&st](auto &...field) {
        int column = 0;
        (st.get(column++, field), ...);
    }, TableOf<Record>::fields(record));
}

// Binds the columns of TableSql::insert()/update() from `record`, from
// parameter 1 on; returns the next free parameter index.
template <class Record>
int BindRecord(Statement &st, const Record &record)
{
    int column = 0;
    int parameter = 1;
    std::apply([&](const auto &...field) {
        ((column++ >= static_cast<int>(TableSql<Record>::first()) ? void(st.bind(parameter++, field))
                                                                  : void()),
         ...);
    }, TableOf<Record>::fields(record));
    return parameter;
}

// Runs `body(tx)` as one transaction: its result when everything inside
// worked and the commit went through, else `failure`. Nothing escapes.
template <class Result, class Body>
Result InTransaction(Database *db, Transaction::Mode mode, Result failure, Body &&body)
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
int ReadFirstOf(Transaction &tx, const std::string &select, const std::string &where, Record &out,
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
int ReadFirst(Transaction &tx, const std::string &where, Record &out, const A &...args)
{
    return ReadFirstOf(tx, TableSql<Record>::select(), where, out, args...);
}

// Appends every row of a bound TableSql<Record>::select() statement; the
// number of rows, -1 on failure.
template <class Record, class Container>
long ReadRows(Statement &st, Container &out)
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
long ReadAll(Transaction &tx, const std::string &where, Container &out, const A &...args)
{
    Statement st = tx.query(TableSql<Record>::select() + where, args...);
    return ReadRows<Record>(st, out);
}

// Calls `each` on every row of a query; the number of rows, -1 on failure.
template <class Each, class... A>
long ForEachRow(Transaction &tx, const std::string &sql, Each &&each, const A &...args)
{
    Statement st = tx.query(sql, args...);
    long n = 0;
    while (st.next()) {
        each(st);
        ++n;
    }
    return st.ok() ? n : -1;
}

// The first column of the first row as a number (a count): 0 without a row,
// -1 on failure.
template <class... A>
std::int64_t QueryNumber(Transaction &tx, const std::string &sql, const A &...args)
{
    Statement st = tx.query(sql, args...);
    if (st.next())
        return st.get<std::int64_t>(0);
    return st.ok() ? 0 : -1;
}

// Runs a change; the rows it changed, -1 on failure.
template <class... A>
int Change(Transaction &tx, const std::string &sql, const A &...args)
{
    return tx.exec(sql, args...) ? tx.changes() : -1;
}

// Inserts `record`; with a store-given id, writes it back into the first field.
template <class Record>
bool InsertRecord(Transaction &tx, Record &record)
{
    Statement st = tx.prepare(TableSql<Record>::insert());
    BindRecord(st, record);
    if (!st.exec())
        return false;
    if constexpr (TableOf<Record>::autoId) {
        auto &id = std::get<0>(TableOf<Record>::fields(record));
        id = static_cast<std::remove_reference_t<decltype(id)>>(tx.lastInsertId());
    }
    return true;
}

// Overwrites every column but a store-given id of the row `rowid`.
template <class Record>
bool UpdateRecord(Transaction &tx, std::int64_t rowid, const Record &record)
{
    Statement st = tx.prepare(TableSql<Record>::update());
    const int next = BindRecord(st, record);
    st.bind(next, rowid);
    return st.exec();
}

} // namespace sqlstore
