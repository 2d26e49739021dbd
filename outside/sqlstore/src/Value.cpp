/*
 * Gives a user function typed access to the values SQLite passes to it. An index outside the
 * arguments reads as NULL, zero or empty text without touching the array, and conversions between
 * types are SQLite's own.
 */
#include "sqlstore/Value.h"

#include <sqlite3.h>

namespace sqlstore {

ValueType FunctionArgs::type(int i) const
{
    if (i < 0 || i >= m_count)
        return ValueType::Null;
    switch (sqlite3_value_type(m_values[i])) {
    case SQLITE_INTEGER: return ValueType::Integer;
    case SQLITE_FLOAT: return ValueType::Real;
    case SQLITE_TEXT: return ValueType::Text;
    case SQLITE_BLOB: return ValueType::Blob;
    default: return ValueType::Null;
    }
}

std::int64_t FunctionArgs::integer(int i) const
{
    return i >= 0 && i < m_count ? sqlite3_value_int64(m_values[i]) : 0;
}

double FunctionArgs::real(int i) const
{
    return i >= 0 && i < m_count ? sqlite3_value_double(m_values[i]) : 0.0;
}

// The view points into memory owned by SQLite, so a function must copy the text if it wants to
// keep it.
std::string_view FunctionArgs::text(int i) const
{
    if (i < 0 || i >= m_count)
        return {};
    sqlite3_value *v = m_values[i];
    const void *data = sqlite3_value_type(v) == SQLITE_BLOB ? sqlite3_value_blob(v) : sqlite3_value_text(v);
    const int size = sqlite3_value_bytes(v);
    return data ? std::string_view(static_cast<const char *>(data), static_cast<std::size_t>(size))
                : std::string_view();
}

} // namespace sqlstore
