#include "textcodec/AddressList.h"

#include "textcodec/HeaderDecoder.h"
#include "textcodec/TextHelpers.h"

namespace textcodec {

namespace {

const size_t kNameBytes = 10239; // a decoded name or address is cut there

// What a name written before "<address>" holds only inside quotes: the
// specials of a mail header, '.' with them (a phrase of plain words has none).
const char kNameSpecials[] = "()<>[]:;@\\,.\"";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trimmed(std::string_view text)
{
    size_t first = 0, last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

// Walks a header text and tells which characters are structure: those outside
// quoted strings, comments and encoded words. A backslash inside a quoted
// string or a comment takes the next character with it; comments nest (a
// counter, so any depth costs nothing); an unclosed quote or comment runs to
// the end of the text. An encoded word is whole as the decoder reads it, so
// nothing that ends up in a decoded name is ever taken for structure.
class Lexer {
public:
    // Without `comments`, parentheses are text (a list the program joined,
    // whose names are quoted where they hold one).
    explicit Lexer(std::string_view text, bool comments = true) : m_text(text), m_words(text), m_comments(comments) {}
    // Steps over m_text[i] (and over what a backslash escapes or an encoded
    // word holds, by moving i); true when m_text[i] is structure. The quote
    // and parentheses that open and close a quoted string or a comment are not.
    bool step(size_t &i)
    {
        const char c = m_text[i];
        if (m_quoted || m_comment > 0) {
            if (c == '\\' && i + 1 < m_text.size())
                ++i;
            else if (m_quoted && c == '"')
                m_quoted = false;
            else if (!m_quoted && c == '(')
                ++m_comment;
            else if (!m_quoted && c == ')')
                --m_comment;
            return false;
        }
        if (c == '"') {
            m_quoted = true;
            return false;
        }
        if (c == '(' && m_comments) {
            m_comment = 1;
            return false;
        }
        if (c == '=') {
            const size_t end = m_words.wordEnd(i);
            if (end != std::string_view::npos) {
                i = end - 1;
                return false;
            }
        }
        return true;
    }

private:
    std::string_view m_text;
    EncodedWordScanner m_words;
    bool m_comments;
    bool m_quoted = false;
    size_t m_comment = 0;
};

// Position of the first structural `wanted` in text[from, end), npos when none.
size_t FindStructural(std::string_view text, char wanted, size_t from = 0)
{
    Lexer lexer(text);
    for (size_t i = from; i < text.size(); ++i) {
        const size_t at = i;
        if (lexer.step(i) && text[at] == wanted)
            return at;
    }
    return std::string_view::npos;
}

// Calls visit(at, c, angle) for each structural character of `value` but
// the angle brackets, which it follows itself (`angle`: inside "<...>"), in
// order; stops as soon as visit returns false, and then returns false.
template <typename Visit>
bool ForEachStructural(std::string_view value, bool comments, Visit visit)
{
    Lexer lexer(value, comments);
    bool angle = false;
    for (size_t i = 0; i < value.size(); ++i) {
        const size_t at = i;
        if (!lexer.step(i))
            continue;
        const char c = value[at];
        if (c == '<')
            angle = true;
        else if (c == '>')
            angle = false;
        else if (!visit(at, c, angle))
            return false;
    }
    return true;
}

// The text of a phrase or a bare address as a person reads it: quoted strings
// without their quotes and escapes, comments left out. The text of the last
// comment goes to `lastComment`, unless nothing stands before it (a comment in
// front of an address names nobody) when `onlyTrailing`.
std::string WithoutComments(std::string_view text, bool keepQuotes, std::string &lastComment, bool onlyTrailing)
{
    std::string out, comment;
    size_t depth = 0;
    bool quoted = false;
    EncodedWordScanner words(text);
    const auto endComment = [&] {
        if (!onlyTrailing || !Trimmed(out).empty())
            lastComment = comment;
        comment.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (depth > 0) {
            if (c == '\\' && i + 1 < text.size()) {
                comment += text[++i];
            } else if (c == '(') {
                ++depth;
                comment += c;
            } else if (c == ')') {
                if (--depth == 0)
                    endComment();
                else
                    comment += c;
            } else {
                comment += c;
            }
        } else if (quoted) {
            if (c == '\\' && i + 1 < text.size()) {
                out += text[++i];
            } else if (c == '"') {
                quoted = false;
                if (keepQuotes)
                    out += c;
            } else {
                out += c;
            }
        } else if (c == '"') {
            quoted = true;
            if (keepQuotes)
                out += c;
        } else if (c == '(') {
            depth = 1;
        } else if (const size_t end = c == '=' ? words.wordEnd(i) : std::string_view::npos;
                   end != std::string_view::npos) {
            out.append(text.substr(i, end - i)); // whole, as the decoder will read it
            i = end - 1;
        } else {
            out += c;
        }
    }
    if (depth > 0)
        endComment(); // an unclosed comment runs to the end
    return out;
}

std::string DecodeOrConvert(std::string_view text)
{
    const std::string raw(Trimmed(text));
    std::string decoded = DecodeMimeHeader(raw, kNameBytes);
    return decoded.empty() ? AnsiToUtf8(raw) : decoded;
}

// Quote marks carry no text of a name; apostrophes only when they enclose the
// whole of it ('Bob Smith').
std::string CleanName(std::string name)
{
    std::string out;
    out.reserve(name.size());
    for (char c : name)
        if (c != '"')
            out += c;
    std::string_view trimmed = Trimmed(out);
    if (trimmed.size() >= 2 && trimmed.front() == '\'' && trimmed.back() == '\'')
        trimmed = Trimmed(trimmed.substr(1, trimmed.size() - 2));
    return std::string(trimmed);
}

// An address never holds a bracket, a list separator or a quote mark, so that
// "name<address>" and a list joined with ';' read back to what was read here.
std::string CleanAddress(const std::string &address)
{
    std::string out;
    out.reserve(address.size());
    for (char c : address)
        if (c != '"' && c != '<' && c != '>' && c != ',' && c != ';')
            out += c;
    std::string_view trimmed = Trimmed(out);
    if (trimmed.size() >= 2 && trimmed.front() == '\'' && trimmed.back() == '\'')
        trimmed = Trimmed(trimmed.substr(1, trimmed.size() - 2));
    return std::string(trimmed);
}

// A piece made of encoded words only ("=?utf-8?B?...?=" for "Name <a@b>").
bool IsEncodedWordsOnly(std::string_view text)
{
    return text.size() >= 8 && text.substr(0, 2) == "=?" && text.substr(text.size() - 2) == "?=";
}

void PushPiece(std::vector<std::string> &pieces, std::string_view piece)
{
    const std::string_view trimmed = Trimmed(piece);
    if (!trimmed.empty())
        pieces.emplace_back(trimmed);
}

} // namespace

std::vector<std::string> SplitAddressList(std::string_view value, size_t maxPieces)
{
    std::vector<std::string> pieces;
    if (maxPieces == 0)
        return pieces;
    // The piece read so far is value[start, at): every character but a
    // separator or a group's ':' belongs to it.
    size_t start = 0;
    bool literal = false;
    const bool whole = ForEachStructural(value, true, [&](size_t at, char c, bool angle) {
        if (c == '[' && !angle) {
            literal = true;
        } else if (c == ']') {
            literal = false;
        } else if (c == ':' && !angle && !literal) {
            start = at + 1; // a group's display name is no mailbox
        } else if ((c == ',' || c == ';') && !angle) {
            PushPiece(pieces, value.substr(start, at - start));
            if (pieces.size() == maxPieces)
                return false;
            start = at + 1;
            literal = false;
        }
        return true;
    });
    if (whole && start < value.size())
        PushPiece(pieces, value.substr(start));
    return pieces;
}

std::vector<std::string> SplitAtSeparator(std::string_view value, char separator, bool keepBlank,
                                          size_t maxPieces)
{
    std::vector<std::string> pieces;
    if (value.empty() || maxPieces == 0)
        return pieces;
    const auto push = [&](std::string_view piece) {
        if (keepBlank || !Trimmed(piece).empty())
            pieces.emplace_back(piece);
    };
    size_t start = 0;
    const bool whole = ForEachStructural(value, false, [&](size_t at, char c, bool angle) {
        if (c == separator && !angle) {
            push(value.substr(start, at - start));
            if (pieces.size() == maxPieces)
                return false;
            start = at + 1;
        }
        return true;
    });
    if (whole)
        push(value.substr(start));
    return pieces;
}

MailboxAddress ReadMailbox(std::string_view piece)
{
    MailboxAddress out;
    std::string g(Trimmed(piece));
    if (g.empty())
        return out;
    size_t lt = FindStructural(g, '<');
    bool decoded = false;
    if (lt == std::string::npos && FindStructural(g, '>') == std::string::npos && IsEncodedWordsOnly(g)) {
        // Read again once, as decoded; a decoded text is never decoded again.
        const std::string text = DecodeMimeHeader(g, kNameBytes);
        if (!text.empty()) {
            g = std::string(Trimmed(ToLocalCodePage(text, "UTF-8")));
            decoded = true;
        }
        lt = FindStructural(g, '<');
    }
    const auto read = [decoded](std::string_view text) {
        return decoded ? std::string(Trimmed(text)) : DecodeOrConvert(text);
    };

    std::string name, address;
    if (lt == std::string::npos) {
        // A bare address; the old form "user@host (Full Name)" names its owner
        // in the comment after it.
        std::string comment;
        const size_t gt = FindStructural(g, '>');
        const std::string bare = WithoutComments(std::string_view(g).substr(0, gt), true, comment, true);
        address = read(bare);
        if (!comment.empty())
            name = read(comment);
    } else {
        const size_t close = FindStructural(g, '>', lt + 1);
        if (close != std::string::npos)
            address = g.substr(lt + 1, close - lt - 1);
        else if (g.size() >= lt + 2)
            address = g.substr(lt + 1, g.size() - lt - 2);
        std::string comment;
        std::string phrase = WithoutComments(std::string_view(g).substr(0, lt), false, comment, false);
        if (Trimmed(phrase).empty())
            phrase = comment; // "(Ann) <a@x>": the comment is all the name there is
        name = read(phrase);
        std::string none;
        address = WithoutComments(address, true, none, false);
    }
    name = CleanName(name);
    address = CleanAddress(address);
    if (address.empty())
        address = CleanAddress(name);
    const size_t at = name.find('@');
    if (at != std::string::npos && at > 0)
        name = std::string(Trimmed(std::string_view(name).substr(0, at)));
    out.name = std::move(name);
    out.address = std::move(address);
    return out;
}

std::vector<MailboxAddress> ParseAddressList(std::string_view value, size_t maxEntries)
{
    std::vector<MailboxAddress> list;
    for (const std::string &piece : SplitAddressList(value, maxEntries)) {
        MailboxAddress mailbox = ReadMailbox(piece);
        if (!mailbox.name.empty() || !mailbox.address.empty())
            list.push_back(std::move(mailbox));
    }
    return list;
}

std::string ShownName(const MailboxAddress &mailbox)
{
    if (!mailbox.name.empty())
        return mailbox.name;
    const size_t at = mailbox.address.find('@');
    return at == std::string::npos || at == 0 ? mailbox.address : mailbox.address.substr(0, at);
}

std::string QuotedString(const std::string &text)
{
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

std::string QuotedDisplayName(const std::string &name)
{
    if (name.empty())
        return name;
    const bool plain = Trimmed(name).size() == name.size() && name.find_first_of(kNameSpecials) == std::string::npos;
    return plain ? name : QuotedString(name);
}

} // namespace textcodec
