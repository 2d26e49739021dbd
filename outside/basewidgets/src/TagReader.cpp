// Reading HTML as the standard's tokenizer reads it: tags, comments and the
// texts of elements read as text.
#include "TagReader.h"

#include <algorithm>
#include <iterator>

namespace tagreader {

namespace {

ushort asciiLower(ushort u)
{
    return u >= 'A' && u <= 'Z' ? ushort(u + ('a' - 'A')) : u;
}

// Whether a tag's name ends before `at`.
bool endsName(const QString &text, int at)
{
    return at >= text.size() || IsSpace(text[at]) || text[at] == QLatin1Char('/') || text[at] == QLatin1Char('>');
}

QString asciiLowered(const QString &text, int at, int length)
{
    QString name(length, Qt::Uninitialized);
    for (int i = 0; i < length; ++i)
        name[i] = QChar(asciiLower(text[at + i].unicode()));
    return name;
}

// Whether `name` follows at `at` and white space, "/" or ">" after it: at
// the text's end the tokenizer takes the letters for text.
bool nameThenEnd(const QString &text, int at, QLatin1String name)
{
    return at + name.size() < text.size() && TagNamedAt(text, at, name);
}

// Where the text of an element named `name` that is read as text ends: at
// the first "</name" that white space, "/" or ">" follows (the end tag
// itself is read as a tag then); the text's end when none does.
int textEnd(const QString &text, int from, QLatin1String name)
{
    for (int at = text.indexOf(QLatin1String("</"), from); at >= 0; at = text.indexOf(QLatin1String("</"), at + 2))
        if (nameThenEnd(text, at + 2, name))
            return at;
    return text.size();
}

// Where a script's text ends, through the tokenizer's escaped states: a
// "<!--" in it starts an escaped part, in which "<script" starts a part
// that "</script" does not end (it returns to the escaped part), and "-->"
// ends the escaped part.
int scriptEnd(const QString &text, int from)
{
    enum { Data, Escaped, DoubleEscaped } state = Data;
    const QLatin1String script("script");
    const int size = text.size();
    for (int i = from; i < size; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('-') && state != Data && text.midRef(i, 3) == QLatin1String("-->")) {
            state = Data;
            i += 2;
            continue;
        }
        if (c != QLatin1Char('<'))
            continue;
        if (state == Data && text.midRef(i, 4) == QLatin1String("<!--")) {
            // Its dashes may be those of the "-->" that ends it ("<!-->").
            state = Escaped;
            ++i;
            continue;
        }
        if (text.midRef(i, 2) == QLatin1String("</") && nameThenEnd(text, i + 2, script)) {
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
int commentEnd(const QString &text, int at)
{
    if (text.midRef(at + 4, 1) == QLatin1String(">"))
        return at + 5;
    if (text.midRef(at + 4, 2) == QLatin1String("->"))
        return at + 6;
    const int plain = text.indexOf(QLatin1String("-->"), at + 4);
    const int bang = text.indexOf(QLatin1String("--!>"), at + 4);
    if (plain < 0 && bang < 0)
        return -1;
    if (bang < 0 || (plain >= 0 && plain < bang))
        return plain + 3;
    return bang + 4;
}

} // namespace

bool IsSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\f')
        || c == QLatin1Char('\r');
}

bool IsAsciiLetter(QChar c)
{
    const ushort u = asciiLower(c.unicode());
    return u >= 'a' && u <= 'z';
}

bool NamedAt(const QString &text, int at, QLatin1String name)
{
    if (at < 0 || at + name.size() > text.size())
        return false;
    for (int i = 0; i < name.size(); ++i)
        if (asciiLower(text[at + i].unicode()) != ushort(uchar(name.data()[i])))
            return false;
    return true;
}

bool TagNamedAt(const QString &text, int at, QLatin1String name)
{
    return NamedAt(text, at, name) && endsName(text, at + name.size());
}

bool Attribute::named(const QString &text, QLatin1String name) const
{
    return length == name.size() && NamedAt(text, start, name);
}

bool Tag::has(const QString &text, QLatin1String name) const
{
    return std::any_of(attributes.begin(), attributes.end(),
                       [&](const Attribute &attribute) { return attribute.named(text, name); });
}

Tag ReadTag(const QString &text, int at)
{
    Tag tag;
    const int size = text.size();
    int i = at;
    while (!endsName(text, i))
        ++i;
    tag.name = asciiLowered(text, at, i - at);
    for (;;) {
        while (i < size && (IsSpace(text[i]) || text[i] == QLatin1Char('/')))
            ++i;
        if (i >= size)
            return tag;
        if (text[i] == QLatin1Char('>')) {
            tag.end = i + 1;
            return tag;
        }
        const int name = i++;  // a name may start with "="
        while (!endsName(text, i) && text[i] != QLatin1Char('='))
            ++i;
        tag.attributes.push_back(Attribute{name, i - name});
        while (i < size && IsSpace(text[i]))
            ++i;
        if (i >= size || text[i] != QLatin1Char('='))
            continue;
        ++i;
        while (i < size && IsSpace(text[i]))
            ++i;
        if (i < size && (text[i] == QLatin1Char('"') || text[i] == QLatin1Char('\''))) {
            const int close = text.indexOf(text[i], i + 1);
            if (close < 0)
                return tag;
            i = close + 1;
        } else {
            while (i < size && !IsSpace(text[i]) && text[i] != QLatin1Char('>'))
                ++i;
        }
    }
}

Markup MarkupAt(const QString &text, int at)
{
    const int size = text.size();
    const QChar next = at + 1 < size ? text[at + 1] : QChar();
    // Up to the first ">", as a doctype and a bogus comment end.
    const auto toClose = [&](Token token, int from) {
        const int close = text.indexOf(QLatin1Char('>'), from);
        return close < 0 ? Markup{token, size, false} : Markup{token, close + 1, true};
    };
    if (IsAsciiLetter(next)) {
        const Tag tag = ReadTag(text, at + 1);
        return tag.end < 0 ? Markup{Token::StartTag, size, false} : Markup{Token::StartTag, tag.end, true};
    }
    if (next == QLatin1Char('!')) {
        if (text.midRef(at, 4) == QLatin1String("<!--")) {
            const int end = commentEnd(text, at);
            return end < 0 ? Markup{Token::Comment, size, false} : Markup{Token::Comment, end, true};
        }
        return toClose(NamedAt(text, at + 2, QLatin1String("doctype")) ? Token::Doctype : Token::Comment, at + 2);
    }
    if (next == QLatin1Char('?'))
        return toClose(Token::Comment, at + 2);
    if (next == QLatin1Char('/')) {
        const QChar first = at + 2 < size ? text[at + 2] : QChar();
        if (IsAsciiLetter(first)) {
            const Tag tag = ReadTag(text, at + 2);
            return tag.end < 0 ? Markup{Token::EndTag, size, false} : Markup{Token::EndTag, tag.end, true};
        }
        if (first == QLatin1Char('>'))
            return Markup{Token::Nothing, at + 3, true};
        if (at + 2 >= size)
            return Markup{Token::Text, size, true};  // "</" at the text's end is text
        return toClose(Token::Comment, at + 2);
    }
    return Markup{Token::Text, at + 1, true};
}

Content ContentAfter(const QString &name)
{
    static const char *const text[] = {"style", "xmp", "iframe", "noembed", "noframes", "title", "textarea"};
    if (std::any_of(std::begin(text), std::end(text), [&](const char *n) { return name == QLatin1String(n); }))
        return Content::Text;
    if (name == QLatin1String("script"))
        return Content::Script;
    return name == QLatin1String("plaintext") ? Content::Plain : Content::Markup;
}

int AfterStartTag(const QString &text, const Tag &tag)
{
    if (tag.end < 0)
        return text.size();
    switch (ContentAfter(tag.name)) {
    case Content::Markup:
        break;
    case Content::Text: {
        const QByteArray name = tag.name.toLatin1();  // one of the names above
        return textEnd(text, tag.end, QLatin1String(name));
    }
    case Content::Script:
        return scriptEnd(text, tag.end);
    case Content::Plain:
        return text.size();
    }
    return tag.end;
}

int NextStartTag(const QString &text, int from, Tag *tag)
{
    const int size = text.size();
    for (int at = text.indexOf(QLatin1Char('<'), from); at >= 0 && at < size; at = text.indexOf(QLatin1Char('<'), at)) {
        if (at + 1 < size && IsAsciiLetter(text[at + 1])) {
            *tag = ReadTag(text, at + 1);
            return at;
        }
        at = MarkupAt(text, at).end;
    }
    return -1;
}

} // namespace tagreader
