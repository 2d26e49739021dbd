#pragma once
// A row condition handed over as text (the table snapshots), turned into SQL
// whose values are bound parameters. Only plain comparisons of a table's own
// columns are taken:
//     <column> <op> <value> [and <column> <op> <value> ...] [order by <column> [asc|desc]]
// or just the order clause, or nothing. <op> is = == != <> < <= > >=, <value>
// a decimal integer or a text in single quotes ('' for a quote). Keywords are
// case-insensitive. Anything else is refused, so no text of a caller ever
// becomes SQL.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace sqlstore {
class Statement;
}

class QueryCondition {
public:
    // False when `text` is not of the form above or names a column not in
    // `columns`.
    bool parse(const std::string &text, const std::vector<std::string> &columns);

    // " WHERE ... ORDER BY ..." (empty for an empty condition); rows of equal
    // order keep their stored order.
    std::string sql() const;
    // Binds the values, from parameter 1 on.
    void bind(sqlstore::Statement &st) const;

private:
    struct Clause {
        std::string column;
        std::string op;
        std::variant<int64_t, std::string> value;
    };
    std::vector<Clause> m_clauses;
    std::string m_orderColumn;
    bool m_descending = false;
};
