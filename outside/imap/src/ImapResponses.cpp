// Whole responses from the stream and the parse of FETCH and SEARCH answers.

#include "ImapResponses.h"

#include <libetpan/libetpan.h>

#include <cstring>

namespace imapwire {

ResponseReader::ResponseReader(mailstream *stream, uint64_t maxLiteral)
    : m_stream(stream), m_maxLiteral(maxLiteral)
{
}

ResponseReader::~ResponseReader()
{
    // Whatever follows the last response came in the last read, which took
    // the stream's buffer when it was empty: it fits back.
    const size_t left = m_buffer.size() - m_at;
    // After detach() there is no stream to give the bytes back to, and the copy below must never
    // run past the end of the stream's buffer.
    if (!m_stream || left == 0 || left + m_stream->read_buffer_len > m_stream->buffer_max_size)
        return;
    // The leftover was read before anything the stream holds now, so it goes in front. The shifted
    // range can overlap itself, hence memmove.
    std::memmove(m_stream->read_buffer + left, m_stream->read_buffer, m_stream->read_buffer_len);
    std::memcpy(m_stream->read_buffer, m_buffer.data() + m_at, left);
    m_stream->read_buffer_len += left;
}

// Takes what the stream holds, reading when it holds nothing (the stream's
// driver waits within the time-out).
bool ResponseReader::more()
{
    // Dropping the consumed front moves the rest of the buffer, so positions and pointers into
    // m_buffer taken before this call no longer hold.
    if (m_at > 0) {
        m_buffer.erase(0, m_at);
        m_at = 0;
    }
    if (m_stream->read_buffer_len == 0 && mailstream_feed_read_buffer(m_stream) <= 0)
        return false;
    m_buffer.append(m_stream->read_buffer, m_stream->read_buffer_len);
    // Marks the bytes as taken; otherwise the next call would append them a second time.
    m_stream->read_buffer_len = 0;
    return true;
}

namespace {

// The size of a literal announced at the end of `line` ("... {123}"); false
// when the line announces none.
bool announcedLiteral(std::string_view line, uint64_t &size)
{
    if (line.size() < 3 || line.back() != '}')
        return false;
    const size_t open = line.rfind('{');
    // At least one digit must stand between the braces: "{5}" passes, "a{}" does not.
    if (open == std::string_view::npos || open + 2 > line.size() - 1)
        return false;
    uint64_t n = 0;
    for (size_t i = open + 1; i + 1 < line.size(); ++i) {
        const char c = line[i];
        if (c < '0' || c > '9')
            return false;
        if (n > (UINT64_MAX - 9) / 10)
            n = UINT64_MAX; // absurd; refused by the caller's bound
        else
            n = n * 10 + static_cast<uint64_t>(c - '0');
    }
    size = n;
    return true;
}

} // namespace

// Joins lines and literals until a line ends without announcing a literal. "* 1 FETCH (BODY[]
// {5}", CR LF, "hello)" comes back as one response: the first line announces 5 bytes, these are
// copied by count whatever they contain, and the loop goes on with ")" as the next line.
// Afterwards m_at stands at the first byte of the following response.
ResponseReader::Result ResponseReader::next(std::string &response)
{
    response.clear();
    size_t scanned = m_at;
    for (;;) {
        const char *newline = nullptr;
        while (!(newline = static_cast<const char *>(
                     std::memchr(m_buffer.data() + scanned, '\n', m_buffer.size() - scanned)))) {
            // more() resets m_at to 0, so the scan position is kept as a distance from m_at and
            // rebuilt afterwards.
            const size_t offset = scanned - m_at;
            if (!more())
                return StreamFailed;
            scanned = m_at + offset;
        }
        const size_t end = static_cast<size_t>(newline - m_buffer.data());
        // A view into m_buffer, valid only until the next more(); it is last used before the
        // literal is read.
        std::string_view line(m_buffer.data() + m_at, end - m_at);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        response.append(line);
        m_at = end + 1;
        uint64_t literal = 0;
        if (!announcedLiteral(line, literal))
            return Ok;
        // Checked before any byte of the literal is stored. The literal itself is still unread at
        // this point, so another call would start in the middle of it.
        if (literal > m_maxLiteral)
            return Unreadable;
        response.append("\r\n");
        while (literal > 0) {
            if (m_at == m_buffer.size() && !more())
                return StreamFailed;
            // A literal can arrive in several reads: of 5000 bytes with 1200 buffered, 1200 are
            // taken now and the other 3800 after further calls of more().
            const size_t take = static_cast<size_t>(std::min<uint64_t>(literal, m_buffer.size() - m_at));
            response.append(m_buffer, m_at, take);
            m_at += take;
            literal -= take;
        }
        scanned = m_at;
    }
}

namespace {

// Changes only a to z, whatever the locale, because protocol words are ASCII.
char upperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upperAscii(a[i]) != upperAscii(b[i]))
            return false;
    return true;
}

std::string upper(std::string_view text)
{
    std::string out(text);
    for (char &c : out)
        c = upperAscii(c);
    return out;
}

// A read position in one response.
class Cursor {
public:
    // Keeps pointers into the text and copies nothing, so the response must outlive the cursor and
    // the views it hands out.
    explicit Cursor(std::string_view text) : m_p(text.data()), m_end(text.data() + text.size()) {}

    bool atEnd() const { return m_p == m_end; }
    // The '\0' at the end matches neither a digit nor a parenthesis, so callers can test the
    // result without asking atEnd() first.
    char peek() const { return m_p == m_end ? '\0' : *m_p; }
    std::string_view rest() const { return {m_p, static_cast<size_t>(m_end - m_p)}; }

    bool take(char c)
    {
        if (m_p == m_end || *m_p != c)
            return false;
        ++m_p;
        return true;
    }

    // Fails without a digit or when the next step could overflow 64 bits. The cursor is not set
    // back on failure, so callers give up on the response instead of trying another reading.
    bool number(uint64_t &n)
    {
        const char *start = m_p;
        n = 0;
        while (m_p != m_end && *m_p >= '0' && *m_p <= '9') {
            if (n > (UINT64_MAX - 9) / 10)
                return false;
            n = n * 10 + static_cast<uint64_t>(*m_p++ - '0');
        }
        return m_p != start;
    }

    // A run of characters up to a space, a parenthesis or the end.
    std::string_view word()
    {
        // The result is empty when the cursor already stands on a delimiter or at the end; callers
        // use that to notice a missing word.
        const char *start = m_p;
        while (m_p != m_end && *m_p != ' ' && *m_p != '(' && *m_p != ')')
            ++m_p;
        return {start, static_cast<size_t>(m_p - start)};
    }

    // An attribute name of a FETCH response: "UID", "BODY[HEADER]",
    // "BODY[HEADER.FIELDS (A B)]<0>" (a section may hold spaces).
    bool attributeName(std::string_view &name)
    {
        const char *start = m_p;
        while (m_p != m_end && *m_p != ' ' && *m_p != '(' && *m_p != ')' && *m_p != '[')
            ++m_p;
        // The section is searched for its closing bracket as a whole, since the spaces and
        // parentheses in it would otherwise end the name. An "<0>" after it belongs to the name
        // too, so that the next space is the one before the value.
        if (m_p != m_end && *m_p == '[') {
            const char *close = static_cast<const char *>(std::memchr(m_p, ']', static_cast<size_t>(m_end - m_p)));
            if (!close)
                return false;
            m_p = close + 1;
            if (m_p != m_end && *m_p == '<') {
                const char *angle = static_cast<const char *>(std::memchr(m_p, '>', static_cast<size_t>(m_end - m_p)));
                if (!angle)
                    return false;
                m_p = angle + 1;
            }
        }
        name = {start, static_cast<size_t>(m_p - start)};
        return m_p != start;
    }

    // NIL, a quoted string or a literal; `out` gets the text (null: only
    // skipped).
    bool nstring(std::string *out, bool &nil)
    {
        nil = false;
        if (m_p == m_end)
            return false;
        if (*m_p == '"')
            return quoted(out);
        if (*m_p == '{')
            return literal(out);
        // An unquoted word other than NIL is refused. For NIL, `out` is left as it was.
        const std::string_view w = word();
        nil = equalsNoCase(w, "NIL");
        return nil;
    }

    // Any value, lists nested up to a depth.
    bool skipValue(int depth = 0)
    {
        // The depth limit bounds the recursion, as the nesting is decided by the server's answer.
        if (m_p == m_end || depth > 32)
            return false;
        if (*m_p == '(') {
            ++m_p;
            // An empty list has to be caught here: in the loop, skipValue() would find no word
            // before the ')' and fail.
            if (take(')'))
                return true;
            for (;;) {
                if (!skipValue(depth + 1))
                    return false;
                if (take(')'))
                    return true;
                if (!take(' '))
                    return false;
            }
        }
        if (*m_p == '"')
            return quoted(nullptr);
        if (*m_p == '{')
            return literal(nullptr);
        return !word().empty();
    }

private:
    bool quoted(std::string *out)
    {
        ++m_p; // the opening quote
        if (out)
            out->clear();
        while (m_p != m_end) {
            char c = *m_p++;
            if (c == '"')
                return true;
            if (c == '\\') {
                // A backslash may only precede a quote or another backslash, and the character
                // after it is taken as text: "a\"b" gives a"b, and the inner quote does not end
                // the string.
                if (m_p == m_end || (*m_p != '"' && *m_p != '\\'))
                    return false;
                c = *m_p++;
            } else if (c == '\0' || c == '\r' || c == '\n') {
                return false;
            }
            if (out)
                out->push_back(c);
        }
        return false;
    }

    bool literal(std::string *out)
    {
        ++m_p; // {
        uint64_t size = 0;
        // Expects the form in which ResponseReader::next() keeps literals, "{n}" CR LF and n
        // bytes. The size is compared with what is left before m_p moves, so the cursor cannot
        // leave the response.
        if (!number(size) || !take('}') || !take('\r') || !take('\n')
            || size > static_cast<uint64_t>(m_end - m_p))
            return false;
        if (out)
            out->assign(m_p, static_cast<size_t>(size));
        m_p += size;
        return true;
    }

    const char *m_p;
    const char *m_end;
};

bool parseFlags(Cursor &c, FetchedItems &out)
{
    if (!c.take('('))
        return false;
    // "()" is a valid answer: the message has no flags, and both fields keep their false.
    if (c.take(')'))
        return true;
    for (;;) {
        const std::string_view flag = c.word();
        if (flag.empty())
            return false;
        // Other flags are read and passed over without an error.
        if (equalsNoCase(flag, "\\Seen"))
            out.seen = true;
        else if (equalsNoCase(flag, "\\Flagged"))
            out.flagged = true;
        if (c.take(')'))
            return true;
        if (!c.take(' '))
            return false;
    }
}

} // namespace

// Decides by the first character: '+' is a continuation, '*' an untagged response, anything else
// must be a tag with its status. `tag` and `rest` point into `response`, so the caller must keep
// that text alive while using them.
bool parseResponse(std::string_view response, Response &out)
{
    out = Response();
    Cursor c(response);
    if (c.take('+')) {
        out.kind = Response::Continuation;
        return true;
    }
    if (c.take('*')) {
        if (!c.take(' '))
            return false;
        // Untagged responses come in two shapes, number first ("* 12 EXISTS" gives number 12) or
        // word first. An unknown word after a number is still accepted and stays Other.
        if (c.peek() >= '0' && c.peek() <= '9') {
            if (!c.number(out.number) || !c.take(' '))
                return false;
            const std::string_view what = c.word();
            if (equalsNoCase(what, "FETCH")) {
                if (!c.take(' '))
                    return false;
                out.kind = Response::Fetch;
            } else if (equalsNoCase(what, "EXISTS")) {
                out.kind = Response::Exists;
            } else if (equalsNoCase(what, "EXPUNGE")) {
                out.kind = Response::Expunge;
            } else if (what.empty()) {
                return false;
            }
            out.rest = c.rest();
            return true;
        }
        const std::string_view what = c.word();
        if (what.empty())
            return false;
        // The space is optional because a response may end with its word: "* SEARCH" without
        // matches leaves `rest` empty, which parseSearch() reads as no numbers.
        c.take(' ');
        if (equalsNoCase(what, "SEARCH"))
            out.kind = Response::Search;
        else if (equalsNoCase(what, "BYE"))
            out.kind = Response::Bye;
        else if (equalsNoCase(what, "VANISHED"))
            out.kind = Response::Vanished;
        out.rest = c.rest();
        return true;
    }
    out.tag = c.word();
    if (out.tag.empty() || !c.take(' '))
        return false;
    out.status = upper(c.word());
    if (out.status != "OK" && out.status != "NO" && out.status != "BAD")
        return false;
    out.kind = Response::Tagged;
    c.take(' ');
    std::string_view text = c.rest();
    // For "A7 OK [READ-ONLY] done" the scan stops at the ']', giving the code READ-ONLY. The
    // bracketed part also stays in `rest`.
    if (!text.empty() && text.front() == '[') {
        size_t end = 1;
        while (end < text.size() && text[end] != ' ' && text[end] != ']')
            ++end;
        out.code = upper(text.substr(1, end - 1));
    }
    out.rest = text;
    return true;
}

// Reads pairs of name and value separated by single spaces. Each branch must consume its value
// exactly, since the loop then expects either the closing parenthesis or a space. Bytes after the
// closing parenthesis make the whole list unreadable.
bool parseFetch(std::string_view items, FetchedItems &out)
{
    out = FetchedItems();
    Cursor c(items);
    if (!c.take('('))
        return false;
    if (c.take(')'))
        return c.atEnd();
    for (;;) {
        std::string_view name;
        if (!c.attributeName(name) || !c.take(' '))
            return false;
        bool ok;
        if (equalsNoCase(name, "UID")) {
            ok = c.number(out.uid) && out.uid <= UINT32_MAX;
        } else if (equalsNoCase(name, "RFC822.SIZE")) {
            ok = c.number(out.size);
            out.hasSize = ok;
        } else if (equalsNoCase(name, "FLAGS")) {
            ok = parseFlags(c, out);
            out.hasFlags = ok;
        } else if (name.size() > 5 && equalsNoCase(name.substr(0, 5), "BODY[")) {
            // Any section name matches, with the text going to out.section. NIL leaves that text
            // empty but still sets hasSection.
            bool nil = false;
            ok = c.nstring(&out.section, nil);
            out.hasSection = ok;
        } else {
            // The value of an unknown attribute must be stepped over, nested lists and literals
            // included, to reach the next name.
            ok = c.skipValue();
        }
        if (!ok)
            return false;
        if (c.take(')'))
            return c.atEnd();
        if (!c.take(' '))
            return false;
    }
}

// "(EARLIER) 3:5,9" gives earlier = true and count = 3 + 1 = 4. A "*" is refused, because both
// ends have to be numbers.
bool parseVanished(std::string_view rest, bool &earlier, uint64_t &count)
{
    Cursor c(rest);
    earlier = false;
    count = 0;
    if (c.take('(')) {
        if (!equalsNoCase(c.word(), "EARLIER") || !c.take(')') || !c.take(' '))
            return false;
        earlier = true;
    }
    for (;;) {
        uint64_t first = 0, last = 0;
        if (!c.number(first) || first == 0 || first > UINT32_MAX)
            return false;
        last = first;
        if (c.take(':') && (!c.number(last) || last == 0 || last > UINT32_MAX))
            return false;
        // The ends of a range may come in either order: 5:3 counts 3 UIDs just as 3:5 does.
        count += (first > last ? first - last : last - first) + 1;
        if (c.atEnd())
            return true;
        if (!c.take(','))
            return false;
    }
}

bool parseSearch(std::string_view numbers, std::vector<uint64_t> &out)
{
    Cursor c(numbers);
    while (!c.atEnd()) {
        // A parenthesised part must be the last thing: "3 8 (MODSEQ 917)" appends 3 and 8 and then
        // requires the end. Numbers appended before a failure stay in `out`.
        if (c.peek() == '(')
            return c.skipValue() && c.atEnd();
        uint64_t n = 0;
        if (!c.number(n) || n == 0 || n > UINT32_MAX)
            return false;
        out.push_back(n);
        if (!c.atEnd() && !c.take(' '))
            return false;
    }
    return true;
}

} // namespace imapwire
