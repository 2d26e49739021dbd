/*
 * Turns a small filter text, such as "a = 1 and b = 'x' order by c desc", into the tail of an SQL
 * statement with its values bound separately. A lexer cuts the text into tokens, and the parser
 * takes them one at a time into clauses and an optional order column. The SQL text is then built
 * with a "?" for each value, and the binding walks the same clauses in the same order. Parse
 * first, then prepare a statement from the SQL, then bind to it.
 */
#include "store/QueryCondition.h"

#include <sqlstore/Statement.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace {

enum class Kind { Word, Number, Text, Op, End, Bad };

struct Token {
    Kind kind = Kind::End;
    std::string text;
};

// Gives one token per call and End once the text is used up. It keeps a reference to the text, so
// the string must outlive it. A Bad token may leave the position where it was, so the caller has
// to stop there.
class Lexer {
public:
    explicit Lexer(const std::string &text) : m_text(text) {}

    Token next()
    {
        while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos])))
            ++m_pos;
        Token t;
        if (m_pos >= m_text.size())
            return t;
        const char c = m_text[m_pos];
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            const size_t start = m_pos;
            while (m_pos < m_text.size()
                   && (std::isalnum(static_cast<unsigned char>(m_text[m_pos])) || m_text[m_pos] == '_'))
                ++m_pos;
            t.kind = Kind::Word;
            t.text = m_text.substr(start, m_pos - start);
        } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '-') {
            // A '-' is taken only as a sign, so "-5" is one Number and a lone "-" is Bad.
            const size_t start = m_pos++;
            while (m_pos < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[m_pos])))
                ++m_pos;
            t.text = m_text.substr(start, m_pos - start);
            t.kind = t.text == "-" ? Kind::Bad : Kind::Number;
        } else if (c == '\'') {
            // Stays Bad until the closing quote is found, so an unterminated text is refused. A
            // doubled quote stands for one: 'it''s' gives it's.
            t.kind = Kind::Bad;
            for (++m_pos; m_pos < m_text.size(); ++m_pos) {
                if (m_text[m_pos] != '\'') {
                    t.text += m_text[m_pos];
                } else if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '\'') {
                    t.text += '\'';
                    ++m_pos;
                } else {
                    ++m_pos;
                    t.kind = Kind::Text;
                    break;
                }
            }
        } else {
            // Two-character operators come first: with "<" ahead of "<=", the "=" would be left
            // over as a token of its own.
            static const char *const ops[] = {"<=", ">=", "!=", "<>", "==", "=", "<", ">"};
            t.kind = Kind::Bad;
            for (const char *op : ops) {
                const size_t n = std::char_traits<char>::length(op);
                if (m_text.compare(m_pos, n, op) == 0) {
                    t.kind = Kind::Op;
                    t.text = op;
                    m_pos += n;
                    break;
                }
            }
        }
        return t;
    }

private:
    const std::string &m_text;
    size_t m_pos = 0;
};

// `word` must be given in lower case, as only the token's letters are folded.
bool isWord(const Token &t, const char *word)
{
    if (t.kind != Kind::Word || t.text.size() != std::char_traits<char>::length(word))
        return false;
    return std::equal(t.text.begin(), t.text.end(), word, [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

} // namespace

bool QueryCondition::parse(const std::string &text, const std::vector<std::string> &columns)
{
    m_clauses.clear();
    m_orderColumn.clear();
    m_descending = false;
    // Column names go into the SQL as they are, so only an exact, case-sensitive match with
    // `columns` passes.
    const auto known = [&columns](const Token &t) {
        return t.kind == Kind::Word && std::find(columns.begin(), columns.end(), t.text) != columns.end();
    };

    Lexer lexer(text);
    Token t = lexer.next();
    // An empty text skips the loop and is a valid condition without clauses.
    while (t.kind != Kind::End && !isWord(t, "order")) {
        if (!m_clauses.empty()) {
            if (!isWord(t, "and"))
                return false;
            t = lexer.next();
        }
        if (!known(t))
            return false;
        Clause clause;
        clause.column = t.text;
        const Token op = lexer.next();
        if (op.kind != Kind::Op)
            return false;
        clause.op = op.text == "==" ? "=" : op.text;
        const Token value = lexer.next();
        if (value.kind == Kind::Number) {
            // strtoll leaves errno alone on success, so an old ERANGE would refuse a good number.
            errno = 0;
            const long long n = std::strtoll(value.text.c_str(), nullptr, 10);
            if (errno == ERANGE)
                return false;
            clause.value = static_cast<int64_t>(n);
        } else if (value.kind == Kind::Text) {
            clause.value = value.text;
        } else {
            return false;
        }
        m_clauses.push_back(std::move(clause));
        t = lexer.next();
    }
    if (isWord(t, "order")) {
        if (!isWord(lexer.next(), "by"))
            return false;
        const Token column = lexer.next();
        if (!known(column))
            return false;
        m_orderColumn = column.text;
        t = lexer.next();
        if (isWord(t, "asc") || isWord(t, "desc")) {
            m_descending = isWord(t, "desc");
            t = lexer.next();
        }
    }
    // Anything left over refuses the text, such as the comma in "order by a, b".
    if (t.kind != Kind::End) {
        m_clauses.clear();
        m_orderColumn.clear();
        return false;
    }
    return true;
}

std::string QueryCondition::sql() const
{
    std::string out;
    for (size_t i = 0; i < m_clauses.size(); ++i)
        out += (i == 0 ? " WHERE " : " AND ") + m_clauses[i].column + m_clauses[i].op + "?";
    // The closing rowid settles ties, and is the whole order when no column was named.
    out += " ORDER BY ";
    if (!m_orderColumn.empty())
        out += m_orderColumn + (m_descending ? " DESC," : ",");
    out += "rowid";
    return out;
}

void QueryCondition::bind(sqlstore::Statement &st) const
{
    // Parameters count from 1, in the order `sql` wrote their "?".
    int index = 1;
    for (const Clause &clause : m_clauses) {
        if (const auto *n = std::get_if<int64_t>(&clause.value))
            st.bind(index++, *n);
        else
            st.bind(index++, std::get<std::string>(clause.value));
    }
}
