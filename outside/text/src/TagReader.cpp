// Reading HTML as the standard's tokenizer reads it: tags, comments and the
// texts of elements read as text, over UTF-8 bytes and UTF-16 units alike.
#include "textcodec/TagReader.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <type_traits>

namespace textcodec::tagreader {

namespace {

template <class Char>
using Text = std::basic_string_view<Char>;

template <class Char>
int sizeOf(Text<Char> text)
{
    return static_cast<int>(std::min<size_t>(text.size(), INT_MAX));
}

template <class Char>
char32_t unitAt(Text<Char> text, int at)
{
    return static_cast<char32_t>(static_cast<std::make_unsigned_t<Char>>(text[static_cast<size_t>(at)]));
}

char32_t asciiLower(char32_t u)
{
    return u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u;
}

// Whether the ASCII text `what` stands at `at`, exactly.
template <class Char>
bool holdsAt(Text<Char> text, int at, std::string_view what)
{
    if (at < 0 || at > sizeOf(text) - static_cast<int>(what.size()))
        return false;
    for (size_t i = 0; i < what.size(); ++i)
        if (unitAt(text, at + static_cast<int>(i)) != static_cast<unsigned char>(what[i]))
            return false;
    return true;
}

// Where the ASCII text `what` stands first from `from` on; -1 when nowhere.
template <class Char>
int find(Text<Char> text, std::string_view what, int from)
{
    const int size = sizeOf(text);
    for (int at = std::max(from, 0); at < size;) {
        const size_t hit = text.find(static_cast<Char>(what[0]), static_cast<size_t>(at));
        if (hit >= static_cast<size_t>(size))
            return -1;
        if (holdsAt(text, static_cast<int>(hit), what))
            return static_cast<int>(hit);
        at = static_cast<int>(hit) + 1;
    }
    return -1;
}

// Whether a tag's name ends before `at`.
template <class Char>
bool endsName(Text<Char> text, int at)
{
    if (at >= sizeOf(text))
        return true;
    const char32_t c = unitAt(text, at);
    return IsSpace(c) || c == '/' || c == '>';
}

// Whether `name` follows at `at` and white space, "/" or ">" after it: at
// the text's end the tokenizer takes the letters for text.
template <class Char>
bool nameThenEnd(Text<Char> text, int at, std::string_view name)
{
    return at + static_cast<int>(name.size()) < sizeOf(text) && TagNamedAt(text, at, name);
}

// Where the text of an element named `name` that is read as text ends: at
// the first "</name" that white space, "/" or ">" follows (the end tag
// itself is read as a tag then); the text's end when none does.
template <class Char>
int textEnd(Text<Char> text, int from, std::string_view name)
{
    for (int at = find(text, "</", from); at >= 0; at = find(text, "</", at + 2))
        if (nameThenEnd(text, at + 2, name))
            return at;
    return sizeOf(text);
}

// Where a script's text ends, through the tokenizer's escaped states: a
// "<!--" in it starts an escaped part, in which "<script" starts a part
// that "</script" does not end (it returns to the escaped part), and "-->"
// ends the escaped part.
template <class Char>
int scriptEnd(Text<Char> text, int from)
{
    enum { Data, Escaped, DoubleEscaped } state = Data;
    const std::string_view script("script");
    const int size = sizeOf(text);
    for (int i = from; i < size; ++i) {
        const char32_t c = unitAt(text, i);
        if (c == '-' && state != Data && holdsAt(text, i, "-->")) {
            state = Data;
            i += 2;
            continue;
        }
        if (c != '<')
            continue;
        if (state == Data && holdsAt(text, i, "<!--")) {
            // Its dashes may be those of the "-->" that ends it ("<!-->").
            state = Escaped;
            ++i;
            continue;
        }
        if (holdsAt(text, i, "</") && nameThenEnd(text, i + 2, script)) {
            if (state != DoubleEscaped)
                return i;
            state = Escaped;
            continue;
        }
        if (state == Escaped && nameThenEnd(text, i + 1, script))
            state = DoubleEscaped;
    }
    return size;
}

// Where a comment that starts at `at` ("<!--") ends, as the tokenizer ends
// it: "<!-->" and "<!--->" at once, else after the first "-->" or "--!>";
// -1 when the text ends first.
template <class Char>
int commentEnd(Text<Char> text, int at)
{
    if (holdsAt(text, at + 4, ">"))
        return at + 5;
    if (holdsAt(text, at + 4, "->"))
        return at + 6;
    const int plain = find(text, "-->", at + 4);
    const int bang = find(text, "--!>", at + 4);
    if (plain < 0 && bang < 0)
        return -1;
    if (bang < 0 || (plain >= 0 && plain < bang))
        return plain + 3;
    return bang + 4;
}

} // namespace

bool IsSpace(char32_t unit)
{
    return unit == ' ' || unit == '\t' || unit == '\n' || unit == '\f' || unit == '\r';
}

bool IsAsciiLetter(char32_t unit)
{
    const char32_t u = asciiLower(unit);
    return u >= 'a' && u <= 'z';
}

template <class Char>
bool NamedAt(Text<Char> text, int at, std::string_view name)
{
    if (at < 0 || at > sizeOf(text) - static_cast<int>(name.size()))
        return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (asciiLower(unitAt(text, at + static_cast<int>(i))) != static_cast<unsigned char>(name[i]))
            return false;
    return true;
}

template <class Char>
bool TagNamedAt(Text<Char> text, int at, std::string_view name)
{
    return NamedAt(text, at, name) && endsName(text, at + static_cast<int>(name.size()));
}

template <class Char>
bool Attribute::named(Text<Char> text, std::string_view name) const
{
    return length == static_cast<int>(name.size()) && NamedAt(text, start, name);
}

template <class Char>
bool Tag::named(Text<Char> text, std::string_view name) const
{
    return nameLength == static_cast<int>(name.size()) && NamedAt(text, nameStart, name);
}

template <class Char>
bool Tag::has(Text<Char> text, std::string_view name) const
{
    return first(text, name) != nullptr;
}

template <class Char>
const Attribute *Tag::first(Text<Char> text, std::string_view name) const
{
    const auto found = std::find_if(attributes.begin(), attributes.end(),
                                    [&](const Attribute &attribute) { return attribute.named(text, name); });
    return found == attributes.end() ? nullptr : &*found;
}

template <class Char>
Tag ReadTag(Text<Char> text, int at)
{
    Tag tag;
    const int size = sizeOf(text);
    int i = at;
    while (!endsName(text, i))
        ++i;
    tag.nameStart = at;
    tag.nameLength = i - at;
    for (;;) {
        while (i < size && (IsSpace(unitAt(text, i)) || unitAt(text, i) == '/'))
            ++i;
        if (i >= size)
            return tag;
        if (unitAt(text, i) == '>') {
            tag.end = i + 1;
            return tag;
        }
        const int name = i++;  // a name may start with "="
        while (!endsName(text, i) && unitAt(text, i) != '=')
            ++i;
        tag.attributes.push_back(Attribute{name, i - name});
        Attribute &attribute = tag.attributes.back();
        while (i < size && IsSpace(unitAt(text, i)))
            ++i;
        if (i >= size || unitAt(text, i) != '=')
            continue;
        ++i;
        while (i < size && IsSpace(unitAt(text, i)))
            ++i;
        const char32_t quote = i < size ? unitAt(text, i) : 0;
        if (quote == '"' || quote == '\'') {
            attribute.valueStart = i + 1;
            i = find(text, quote == '"' ? "\"" : "'", i + 1);
            attribute.valueEnd = i < 0 ? size : i;
            if (i < 0)
                return tag;
            ++i;
        } else {
            attribute.valueStart = i;
            while (i < size && !IsSpace(unitAt(text, i)) && unitAt(text, i) != '>')
                ++i;
            attribute.valueEnd = i;
        }
    }
}

template <class Char>
Markup MarkupAt(Text<Char> text, int at)
{
    const int size = sizeOf(text);
    const char32_t next = at + 1 < size ? unitAt(text, at + 1) : 0;
    // Up to the first ">", as a doctype and a bogus comment end.
    const auto toClose = [&](Token token, int from) {
        const int close = find(text, ">", from);
        return close < 0 ? Markup{token, size, false} : Markup{token, close + 1, true};
    };
    if (IsAsciiLetter(next)) {
        const Tag tag = ReadTag(text, at + 1);
        return tag.end < 0 ? Markup{Token::StartTag, size, false} : Markup{Token::StartTag, tag.end, true};
    }
    if (next == '!') {
        if (holdsAt(text, at, "<!--")) {
            const int end = commentEnd(text, at);
            return end < 0 ? Markup{Token::Comment, size, false} : Markup{Token::Comment, end, true};
        }
        return toClose(NamedAt(text, at + 2, "doctype") ? Token::Doctype : Token::Comment, at + 2);
    }
    if (next == '?')
        return toClose(Token::Comment, at + 2);
    if (next == '/') {
        const char32_t first = at + 2 < size ? unitAt(text, at + 2) : 0;
        if (IsAsciiLetter(first)) {
            const Tag tag = ReadTag(text, at + 2);
            return tag.end < 0 ? Markup{Token::EndTag, size, false} : Markup{Token::EndTag, tag.end, true};
        }
        if (first == '>')
            return Markup{Token::Nothing, at + 3, true};
        if (at + 2 >= size)
            return Markup{Token::Text, size, true};  // "</" at the text's end is text
        return toClose(Token::Comment, at + 2);
    }
    return Markup{Token::Text, at + 1, true};
}

namespace {

const std::string_view kTextElements[] = {"style", "xmp", "iframe", "noembed", "noframes", "title", "textarea"};

} // namespace

template <class Char>
Content ContentAfter(Text<Char> text, const Tag &tag)
{
    if (std::any_of(std::begin(kTextElements), std::end(kTextElements),
                    [&](std::string_view name) { return tag.named(text, name); }))
        return Content::Text;
    if (tag.named(text, "script"))
        return Content::Script;
    return tag.named(text, "plaintext") ? Content::Plain : Content::Markup;
}

template <class Char>
int AfterStartTag(Text<Char> text, const Tag &tag)
{
    if (tag.end < 0)
        return sizeOf(text);
    switch (ContentAfter(text, tag)) {
    case Content::Markup:
        break;
    case Content::Text:
        for (std::string_view name : kTextElements)
            if (tag.named(text, name))
                return textEnd(text, tag.end, name);
        break;
    case Content::Script:
        return scriptEnd(text, tag.end);
    case Content::Plain:
        return sizeOf(text);
    }
    return tag.end;
}

template <class Char>
int NextStartTag(Text<Char> text, int from, Tag *tag)
{
    const int size = sizeOf(text);
    for (int at = find(text, "<", from); at >= 0 && at < size; at = find(text, "<", at)) {
        if (at + 1 < size && IsAsciiLetter(unitAt(text, at + 1))) {
            *tag = ReadTag(text, at + 1);
            return at;
        }
        at = MarkupAt(text, at).end;
    }
    return -1;
}

// The two forms a text is read in.
#define TAGREADER_FOR(Char)                                                                               \
    template bool NamedAt<Char>(Text<Char>, int, std::string_view);                                        \
    template bool TagNamedAt<Char>(Text<Char>, int, std::string_view);                                     \
    template bool Attribute::named<Char>(Text<Char>, std::string_view) const;                              \
    template bool Tag::named<Char>(Text<Char>, std::string_view) const;                                    \
    template bool Tag::has<Char>(Text<Char>, std::string_view) const;                                      \
    template const Attribute *Tag::first<Char>(Text<Char>, std::string_view) const;                        \
    template Tag ReadTag<Char>(Text<Char>, int);                                                           \
    template Markup MarkupAt<Char>(Text<Char>, int);                                                       \
    template Content ContentAfter<Char>(Text<Char>, const Tag &);                                          \
    template int AfterStartTag<Char>(Text<Char>, const Tag &);                                             \
    template int NextStartTag<Char>(Text<Char>, int, Tag *);
TAGREADER_FOR(char)
TAGREADER_FOR(char16_t)
#undef TAGREADER_FOR

} // namespace textcodec::tagreader
