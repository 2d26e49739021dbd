#pragma once
// One prepared SQL statement inside a Transaction: bound parameters in,
// typed columns out. Texts from callers are always bound, never pasted into
// the SQL. Made by Transaction::prepare/query; used on the transaction's
// thread and dropped before the transaction ends.
//
//   auto st = tx.query("SELECT uDbMailUid, sSubject FROM CMailInfo WHERE uFolderID=?", folder);
//   while (st.next())
//       st.row(mail.uDbMailUid, mail.sSubject);
//   if (!st.ok()) return -3;
//
// Integers keep their C++ width: a value is stored as the number its C++
// type holds (an unsigned 32-bit all-ones is 4294967295, not -1) and read
// back through a static_cast to the target type, so a narrow field
// truncates the way a C++ assignment does. Booleans are 0/1, DateTime its
// stamp, texts their bytes as given (no validation, embedded NULs kept).

#include "sqlstore/DateTime.h"
#include "sqlstore/Error.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

struct sqlite3_stmt;

namespace sqlstore {

namespace detail {
struct Scope;
struct StatementSlot;
}

class Statement {
public:
    Statement();  // inert: every call fails
    Statement(Statement &&) noexcept;
    Statement &operator=(Statement &&) noexcept;
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // False once this statement or its transaction has failed.
    bool ok() const;
    const Error &error() const;

    // Parameters, counted from 1. Binding after the statement ran starts it
    // over with the other bindings kept.
    Statement &bindNull(int index);
    Statement &bind(int index, std::nullptr_t) { return bindNull(index); }
    Statement &bind(int index, bool value) { return bindInt64(index, value ? 1 : 0); }
    template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    Statement &bind(int index, T value) { return bindInt64(index, static_cast<std::int64_t>(value)); }
    template <class T, std::enable_if_t<std::is_enum_v<T>, int> = 0>
    Statement &bind(int index, T value) { return bind(index, static_cast<std::underlying_type_t<T>>(value)); }
    Statement &bind(int index, double value);
    Statement &bind(int index, std::string_view text);
    Statement &bind(int index, const std::string &text) { return bind(index, std::string_view(text)); }
    Statement &bind(int index, const char *text) { return bind(index, std::string_view(text)); }
    Statement &bind(int index, DateTime value) { return bindInt64(index, value.stamp()); }
    Statement &bindBlob(int index, const void *data, std::size_t size);

    template <class... A>
    Statement &bindAll(const A &...args)
    {
        int i = 0;
        (bind(++i, args), ...);
        return *this;
    }

    // Steps to the next row: true while there is one, false at the end and
    // on failure (tell them apart with ok()).
    bool next();
    // Runs the statement to its end and makes it ready to run again with
    // new bindings; true when it succeeded.
    bool exec();

    // Columns of the current row, counted from 0. NULL reads as 0, empty,
    // false or a DateTime that is not valid.
    int columnCount() const;
    bool isNull(int column) const;
    template <class T>
    T get(int column) const
    {
        T value{};
        get(column, value);
        return value;
    }
    void get(int column, bool &out) const { out = columnInt64(column) != 0; }
    template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    void get(int column, T &out) const { out = static_cast<T>(columnInt64(column)); }
    template <class T, std::enable_if_t<std::is_enum_v<T>, int> = 0>
    void get(int column, T &out) const { out = static_cast<T>(get<std::underlying_type_t<T>>(column)); }
    void get(int column, double &out) const;
    void get(int column, std::string &out) const;
    void get(int column, DateTime &out) const;

    // Columns 0, 1, 2, ... into the given fields, each at its own type.
    template <class... T>
    void row(T &...out) const
    {
        int i = 0;
        (get(i++, out), ...);
    }

private:
    friend class Transaction;
    Statement(std::shared_ptr<detail::Scope> scope, std::unique_ptr<detail::StatementSlot> slot);
    Statement &bindInt64(int index, std::int64_t value);
    std::int64_t columnInt64(int column) const;
    sqlite3_stmt *handle() const;
    bool usable();
    bool beginBind();
    void fail(int code);
    void release();

    std::shared_ptr<detail::Scope> m_scope;
    std::unique_ptr<detail::StatementSlot> m_slot;
    Error m_error;
};

} // namespace sqlstore
