#pragma once
// Values crossing into and out of user functions registered with a Database.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

struct sqlite3_value;

namespace sqlstore {

enum class ValueType { Null, Integer, Real, Text, Blob };

// The result of a user function: null, an integer, a real or a text.
class Value {
public:
    Value() = default;  // SQL NULL
    Value(bool v) : m_v(std::int64_t(v ? 1 : 0)) {}
    template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    Value(T v) : m_v(static_cast<std::int64_t>(v)) {}
    Value(double v) : m_v(v) {}
    Value(std::string v) : m_v(std::move(v)) {}
    Value(const char *v) : m_v(std::string(v)) {}

    const std::variant<std::monostate, std::int64_t, double, std::string> &get() const { return m_v; }

private:
    std::variant<std::monostate, std::int64_t, double, std::string> m_v;
};

// The arguments of one user-function call, valid during the call only.
// Ask an argument's type() before reading it: reading a number as text
// converts it in place.
class FunctionArgs {
public:
    FunctionArgs(int count, sqlite3_value **values) : m_count(count), m_values(values) {}

    int size() const { return m_count; }
    ValueType type(int i) const;
    std::int64_t integer(int i) const;
    double real(int i) const;
    std::string_view text(int i) const;  // bytes of a text or blob; a number as its text

private:
    int m_count;
    sqlite3_value **m_values;
};

// A scalar SQL function. It must not throw; an exception is reported as an
// error of the statement that called it.
using ScalarFunction = std::function<Value(const FunctionArgs &)>;

} // namespace sqlstore
