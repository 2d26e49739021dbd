#include "textcodec/AddressList.h"

#include "textcodec/HeaderDecoder.h"
#include "textcodec/TextHelpers.h"

namespace textcodec {

namespace {

const size_t kNameBytes = 10239; // a decoded name or address is cut there

// What a name written before "<address>" holds only inside quotes: the
// specials of a mail header, '.' with them (a phrase of plain words has none).
const char kNameSpecials[] = "()<>[]:;@\\,.\"";

// What a name of the program's own "name<address>" holds only inside quotes:
// what ReadNameAddress and the list splitters take for structure.
const char kWrittenSpecials[] = ",;<>\"";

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

// How a text is read, which decides what of it is structure.
enum class Reading {
    Header,  // a header field: quoted strings, comments and encoded words
    Written, // the program's own "name<address>": quoted strings and comments
    Joined,  // a list the program joined with one separator: quoted strings only
};

// Walks a text and tells what each character is: structure (outside quoted
// strings, comments and encoded words), a quote mark that opens or closes a
// quoted string, a character a backslash escapes (inside a quoted string or a
// comment), or text. Comments nest (a counter, so any depth costs nothing).
// An encoded word is whole as the decoder reads it, so nothing that ends up
// in a decoded name is ever taken for structure.
//
// A comment left open at the end is none: its '(' and every later one are
// text ("Bob :-(<bob@example.com>" names bob@example.com). A quoted string left
// open is text too, but in a header field, where it runs to the end so that
// no address inside a name is ever taken. Finding them costs up to three
// passes over the text before the walk.
class Lexer {
public:
    enum Kind { Structure, QuoteMark, Escaped, Text };

    Lexer(std::string_view text, Reading reading) : m_text(text), m_words(text), m_reading(reading)
    {
        // Each kind is given up once at most, from where it was left open:
        // three passes are all there can be.
        for (int pass = 0; pass < 3; ++pass) {
            for (size_t i = 0; i < m_text.size(); ++i)
                step(i);
            if (m_comment > 0 && m_commentsFrom == std::string_view::npos)
                m_commentsFrom = m_opened;
            else if (m_quoted && m_reading != Reading::Header && m_quotesFrom == std::string_view::npos)
                m_quotesFrom = m_opened;
            else
                break;
            m_quoted = false;
            m_comment = 0;
            m_words = EncodedWordScanner(m_text);
        }
        m_quoted = false;
        m_comment = 0;
        m_words = EncodedWordScanner(m_text);
    }

    // What m_text[i] is. A backslash moves i to the character it escapes
    // (Escaped), an encoded word to its last character (Text).
    Kind step(size_t &i)
    {
        const char c = m_text[i];
        if (m_quoted || m_comment > 0) {
            if (c == '\\' && i + 1 < m_text.size()) {
                ++i;
                return Escaped;
            }
            if (m_quoted) {
                if (c != '"')
                    return Text;
                m_quoted = false;
                return QuoteMark;
            }
            if (c == '(')
                ++m_comment;
            else if (c == ')')
                --m_comment;
            return Text;
        }
        if (c == '"' && i < m_quotesFrom) {
            m_quoted = true;
            m_opened = i;
            return QuoteMark;
        }
        if (c == '(' && m_reading != Reading::Joined && i < m_commentsFrom) {
            m_comment = 1;
            m_opened = i;
            return Text;
        }
        if (c == '=' && m_reading == Reading::Header) {
            const size_t end = m_words.wordEnd(i);
            if (end != std::string_view::npos) {
                i = end - 1;
                return Text;
            }
        }
        return Structure;
    }

    // Inside a quoted string (after the step that opened it).
    bool quoted() const { return m_quoted; }

private:
    std::string_view m_text;
    EncodedWordScanner m_words;
    Reading m_reading;
    size_t m_commentsFrom = std::string_view::npos; // from here '(' is text
    size_t m_quotesFrom = std::string_view::npos;   // from here '"' is text
    bool m_quoted = false;
    size_t m_comment = 0;
    size_t m_opened = 0; // where the quoted string or outermost comment open now began
};

// Position of the first structural `wanted` in text[from, end), npos when none.
size_t FindStructural(std::string_view text, char wanted, Reading reading, size_t from = 0)
{
    Lexer lexer(text, reading);
    for (size_t i = from; i < text.size(); ++i) {
        const size_t at = i;
        if (lexer.step(i) == Lexer::Structure && text[at] == wanted)
            return at;
    }
    return std::string_view::npos;
}

// Calls visit(at, c, angle) for each structural character of `value` but
// the angle brackets, which it follows itself (`angle`: inside "<...>"), in
// order; stops as soon as visit returns false, and then returns false.
template <typename Visit>
bool ForEachStructural(std::string_view value, Reading reading, Visit visit)
{
    Lexer lexer(value, reading);
    bool angle = false;
    for (size_t i = 0; i < value.size(); ++i) {
        const size_t at = i;
        if (lexer.step(i) != Lexer::Structure)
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

// A display name as written before "<address>": quoted strings without their
// quote marks, comments kept as they stand (a person reads "Smith (Sales)"),
// encoded words whole for the decoder. A header's quoted string reads every
// escape; the program's own form only "\\" and "\"" (an earlier build
// quoted names without escaping a backslash).
std::string PhraseText(std::string_view text, Reading reading)
{
    Lexer lexer(text, reading);
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const size_t at = i;
        switch (lexer.step(i)) {
        case Lexer::QuoteMark:
            break;
        case Lexer::Escaped:
            if (!lexer.quoted() || (reading != Reading::Header && text[i] != '"' && text[i] != '\\'))
                out += '\\';
            out += text[i];
            break;
        default:
            out.append(text.substr(at, i + 1 - at));
        }
    }
    return out;
}

// A bare address or an angle address of a header without its comments
// (quoted strings as written). The text of the last comment goes to
// `lastComment`, unless nothing stands before it (a comment in front of an
// address names nobody) when `onlyTrailing`; a comment left open runs to the
// end here ("user@host (Full Name").
std::string WithoutComments(std::string_view text, std::string &lastComment, bool onlyTrailing)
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
            } else {
                quoted = c != '"';
                out += c;
            }
        } else if (c == '"') {
            quoted = true;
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
    const bool whole = ForEachStructural(value, Reading::Header, [&](size_t at, char c, bool angle) {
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
    const bool whole = ForEachStructural(value, Reading::Joined, [&](size_t at, char c, bool angle) {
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
    size_t lt = FindStructural(g, '<', Reading::Header);
    bool decoded = false;
    if (lt == std::string::npos && FindStructural(g, '>', Reading::Header) == std::string::npos && IsEncodedWordsOnly(g)) {
        // Read again once, as decoded; a decoded text is never decoded again.
        const std::string text = DecodeMimeHeader(g, kNameBytes);
        if (!text.empty()) {
            g = std::string(Trimmed(ToLocalCodePage(text, "UTF-8")));
            decoded = true;
        }
        lt = FindStructural(g, '<', Reading::Header);
    }
    const auto read = [decoded](std::string_view text) {
        return decoded ? std::string(Trimmed(text)) : DecodeOrConvert(text);
    };

    std::string name, address;
    if (lt == std::string::npos) {
        // A bare address; the old form "user@host (Full Name)" names its owner
        // in the comment after it.
        std::string comment;
        const size_t gt = FindStructural(g, '>', Reading::Header);
        const std::string bare = WithoutComments(std::string_view(g).substr(0, gt), comment, true);
        address = read(bare);
        if (!comment.empty())
            name = read(comment);
    } else {
        const size_t close = FindStructural(g, '>', Reading::Header, lt + 1);
        if (close != std::string::npos)
            address = g.substr(lt + 1, close - lt - 1);
        else if (g.size() >= lt + 2)
            address = g.substr(lt + 1, g.size() - lt - 2);
        name = read(PhraseText(std::string_view(g).substr(0, lt), Reading::Header));
        std::string none;
        address = WithoutComments(address, none, false);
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

namespace {

// What stands inside the '<' at `lt` of "name<address>": up to the next '>',
// without one to the end, trimmed.
std::string_view Bracketed(std::string_view text, size_t lt)
{
    const size_t gt = text.find('>', lt + 1);
    return Trimmed(text.substr(lt + 1, gt == std::string_view::npos ? gt : gt - lt - 1));
}

// The '<' that opens the address of the program's own "name<address>". The
// writers put it straight after a trimmed (or quoted) name and close the
// address at the end of the text, and so it stands where the text has more
// than one '<' outside quotes and comments: among those that follow no blank
// and whose '<...>' ends the text, the last where it encloses a single
// address and no '@' stands between the first and it, else the first. The
// first builds wrote a name as it was, unquoted, and read the last '<'
// ("a<b<own@x.example>", "张三<zhang<own@x.example>", "<<own@x.example>" for
// the name "<" all mean own@x.example), while an address that a header forged
// with a second '<' stays whole, as it was read when stored
// ("Boss<boss@corp.example<attacker@evil.example>"; with a blank before the
// second '<' that one is never taken). A first build's name that held an
// address after its own '<' ("Boss<b@x.example<own@x.example>") is the same
// text as such a forged pair, and stays whole with it. Where no '<' stands
// so, the first does.
size_t AddressBracket(std::string_view text)
{
    const size_t end = text.find_last_not_of(" \t\r\n");
    if (end == std::string_view::npos)
        return end;
    // A '<' after `after` meets no '>' before the one that ends the text.
    const size_t after = text[end] == '>' ? (end == 0 ? std::string_view::npos : text.rfind('>', end - 1))
                                          : text.rfind('>');
    size_t first = std::string_view::npos, ending = std::string_view::npos, last = std::string_view::npos;
    size_t count = 0;
    Lexer lexer(text, Reading::Written);
    for (size_t i = 0; i < text.size(); ++i) {
        const size_t at = i;
        if (lexer.step(i) != Lexer::Structure || text[at] != '<')
            continue;
        if (count++ == 0)
            first = at;
        if ((at == 0 || !IsBlank(text[at - 1])) && (after == std::string_view::npos || at > after)) {
            if (ending == std::string_view::npos)
                ending = at;
            last = at;
        }
    }
    if (count < 2 || ending == std::string_view::npos)
        return first;
    if (last != ending && text.substr(ending + 1, last - ending - 1).find('@') == std::string_view::npos
        && IsSingleAddress(Bracketed(text, last)))
        return last;
    return ending;
}

} // namespace

NameAddress ReadNameAddress(std::string_view text)
{
    NameAddress out;
    const size_t lt = AddressBracket(text);
    if (lt == std::string_view::npos) {
        out.address = std::string(Trimmed(text));
        return out;
    }
    out.bracketed = true;
    out.written = std::string(text.substr(0, lt));
    out.name = std::string(Trimmed(PhraseText(out.written, Reading::Written)));
    out.address = std::string(Bracketed(text, lt));
    return out;
}

std::string NameAddressText(const std::string &name, const std::string &address)
{
    const bool quoted = name.find_first_of(kWrittenSpecials) != std::string::npos;
    return (quoted ? QuotedString(name) : name) + "<" + address + ">";
}

bool IsSingleAddress(std::string_view address)
{
    bool quoted = false;
    int ats = 0;
    for (size_t i = 0; i < address.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(address[i]);
        if (c < 0x20 || c == 0x7f)
            return false;
        if (quoted) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ' ' || c == '<' || c == '>' || c == ',' || c == ';' || (c == '@' && ++ats > 1)) {
            return false;
        }
    }
    return !address.empty() && !quoted;
}

} // namespace textcodec
