/*
 * Scans an HTML string once, left to right, and builds its readable text. Tags become line breaks,
 * pending blanks or nothing, while words and decoded references go to a writer as they stand. The
 * writer holds back blanks and line ends until it knows what follows them, so the scanning loop
 * never looks at the output. finish() must come last: it limits empty lines, turns line ends into
 * CR LF and trims both ends.
 */
#include "package/PlainTextFromHtml.h"

#include "codec/MimeUtils.h"
#include "textcodec/TextHelpers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace quarlen;
using namespace textcodec;

namespace mimepackage {

namespace {

// Only ASCII blanks count, so the bytes of a multibyte UTF-8 character stay together in one word.
bool IsHtmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

bool IsLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

void AppendCodePoint(std::string &out, unsigned long cp)
{
    // Zero, surrogates and values past the Unicode range have no valid UTF-8 form and become
    // U+FFFD. An overflowing number ends here too, as strtoul then gives its largest value.
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    AppendUtf8(out, static_cast<char32_t>(cp));
}

// The longest reference read, '&' and ';' included.
const size_t kMaxReference = 13;

// Resolves the character reference at html[pos] ('&'); gives the characters
// it used, 0 when it is none (the '&' then stands for itself). The ';' is
// looked for only as far as a reference can reach: a page of bare '&' would
// otherwise be searched to its end once for each of them.
size_t DecodeReference(const std::string &html, size_t pos, std::string &out)
{
    // The smaller of the two keeps memchr inside the string when '&' stands near its end.
    const size_t reach = std::min(html.size() - pos, kMaxReference);
    const void *found = std::memchr(html.data() + pos, ';', reach);
    if (!found)
        return 0;
    const size_t semicolon = static_cast<size_t>(static_cast<const char *>(found) - html.data());
    if (semicolon == pos + 1)
        return 0;
    const std::string name = html.substr(pos + 1, semicolon - pos - 1);
    if (name[0] == '#') {
        const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
        const std::string digits = name.substr(hex ? 2 : 1);
        if (digits.empty())
            return 0;
        char *end = nullptr;
        const unsigned long cp = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
        // strtoul stops at the first character that is no digit of the base, so "&#12a;" is
        // refused as a whole and stays literal text.
        if (*end != '\0')
            return 0;
        AppendCodePoint(out, cp);
        // For "&#169;" the ';' is 5 past the '&', so 6 characters are used.
        return semicolon - pos + 1;
    }
    static const struct {
        const char *name;
        unsigned long cp;
    } kNamed[] = {{"amp", '&'},     {"lt", '<'},      {"gt", '>'},      {"quot", '"'},
                  {"apos", '\''},   {"nbsp", ' '},    {"copy", 0xA9},   {"reg", 0xAE},
                  {"mdash", 0x2014}, {"ndash", 0x2013}, {"hellip", 0x2026}, {"ldquo", 0x201C},
                  {"rdquo", 0x201D}, {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"middot", 0xB7}};
    for (const auto &entry : kNamed) {
        // The match is case-sensitive: "&AMP;" is left as written.
        if (name == entry.name) {
            AppendCodePoint(out, entry.cp);
            return semicolon - pos + 1;
        }
    }
    return 0;
}

bool IsOneOf(const std::string &name, std::initializer_list<const char *> names)
{
    for (const char *n : names)
        if (name == n)
            return true;
    return false;
}

class TextWriter {
public:
    void text(const std::string &piece)
    {
        // A blank is written only between two pieces on the same line, so none opens the text or a
        // line.
        if (m_pendingSpace && !m_out.empty() && m_out.back() != '\n')
            m_out += ' ';
        m_pendingSpace = false;
        m_out += piece;
    }
    void space() { m_pendingSpace = true; }
    // Ends the current line; `blank` leaves an empty line after it (paragraphs).
    void lineBreak(bool blank)
    {
        m_pendingSpace = false;
        // Such blanks come from references like "&nbsp;", which are written as text and not held
        // back.
        while (!m_out.empty() && m_out.back() == ' ')
            m_out.pop_back();
        m_out += '\n';
        if (blank)
            m_out += '\n';
    }
    // Repeated calls add nothing: "a</p><p>b" breaks twice but gives "a\n\nb". At the start of the
    // text no break is written.
    void blockBreak(bool blank)
    {
        if (m_out.empty())
            return;
        if (m_out.back() != '\n')
            lineBreak(false);
        // The size test comes first because a leading <br> can leave a lone '\n', with no
        // character before it to look at.
        if (blank && (m_out.size() < 2 || m_out[m_out.size() - 2] != '\n'))
            m_out += '\n';
        m_pendingSpace = false;
    }
    std::string finish()
    {
        std::string out;
        out.reserve(m_out.size() + m_out.size() / 16);
        size_t newlines = 0;
        for (char c : m_out) {
            if (c == '\n') {
                // Two line ends in a row make one empty line; further ones are dropped.
                if (++newlines > 2)
                    continue;
                out += "\r\n";
                continue;
            }
            newlines = 0;
            out += c;
        }
        while (out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0)
            out.resize(out.size() - 2);
        size_t start = 0;
        while (out.compare(start, 2, "\r\n") == 0)
            start += 2;
        return out.substr(start);
    }

private:
    std::string m_out;
    bool m_pendingSpace = false;
};

} // namespace

std::string PlainTextFromHtml(const std::string &html)
{
    TextWriter writer;
    size_t i = 0;
    const size_t n = html.size();
    while (i < n) {
        const char c = html[i];
        if (c == '<') {
            // Tested before the search for '>', since a comment may hold tags of its own. An
            // unclosed comment swallows the rest.
            if (html.compare(i, 4, "<!--") == 0) {
                const size_t close = html.find("-->", i + 4);
                i = close == std::string::npos ? n : close + 3;
                continue;
            }
            const size_t end = html.find('>', i);
            if (end == std::string::npos)
                break;
            size_t p = i + 1;
            const bool closing = p < end && html[p] == '/';
            if (closing)
                ++p;
            std::string name;
            // Setting bit 0x20 lowercases letters and leaves digits alone, so "H1" gives "h1". The
            // name stops at the first other character: "<br/>" gives "br".
            while (p < end && IsLetterOrDigit(html[p]))
                name += static_cast<char>(html[p++] | 0x20);
            i = end + 1;
            if (!closing && IsOneOf(name, {"head", "title", "style", "script"})) {
                // Their content is no text of the message.
                const size_t close = FindIgnoreCase(html, "</" + name, i);
                const size_t closeEnd = close == std::string::npos ? std::string::npos : html.find('>', close);
                i = closeEnd == std::string::npos ? n : closeEnd + 1;
                continue;
            }
            if (name == "br")
                writer.lineBreak(false);
            else if (IsOneOf(name, {"p", "h1", "h2", "h3", "h4", "h5", "h6", "blockquote", "table", "ul", "ol"}))
                writer.blockBreak(true);
            else if (IsOneOf(name, {"div", "tr", "li", "hr", "pre", "dt", "dd", "section", "article", "header",
                                    "footer", "center", "address"}))
                writer.blockBreak(false);
            else if (IsOneOf(name, {"td", "th"}) && !closing)
                writer.space();
            continue;
        }
        if (c == '&') {
            std::string decoded;
            const size_t used = DecodeReference(html, i, decoded);
            // Decoded text is not scanned again, so "&lt;b&gt;" shows as "<b>" and is not taken
            // for a tag.
            if (used) {
                writer.text(decoded);
                i += used;
                continue;
            }
        }
        if (IsHtmlSpace(c)) {
            writer.space();
            ++i;
            continue;
        }
        // Starting one past i takes an unresolved '&' as text and makes sure the loop moves on.
        size_t run = i + 1;
        while (run < n && html[run] != '<' && html[run] != '&' && !IsHtmlSpace(html[run]))
            ++run;
        writer.text(html.substr(i, run - i));
        i = run;
    }
    return writer.finish();
}

} // namespace mimepackage
