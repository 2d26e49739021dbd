// A mail's page instructions (meta http-equiv, base) made inert, found as an
// HTML tokenizer finds them.
#include "PageInstructions.h"

#include <algorithm>
#include <vector>

namespace {

const QLatin1String kPrefix("data-orvana-");

bool isSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\f')
        || c == QLatin1Char('\r');
}

bool isAsciiLetter(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

// Whether `name` (lower case) stands at `at`, letter case ignored.
bool namedAt(const QString &text, int at, QLatin1String name)
{
    return text.midRef(at, name.size()).compare(name, Qt::CaseInsensitive) == 0;
}

// Whether a tag's name that starts at `at` is `name` exactly: a space, "/"
// or ">" (or the text's end) follows it.
bool tagNamedAt(const QString &text, int at, QLatin1String name)
{
    if (!namedAt(text, at, name))
        return false;
    const int after = at + name.size();
    return after >= text.size() || isSpace(text[after]) || text[after] == QLatin1Char('/')
        || text[after] == QLatin1Char('>');
}

struct Tag {
    QString name;                              // lower case
    std::vector<std::pair<int, int>> attributes;  // where each name starts, its length
    int end = -1;                              // after its ">", -1: the text ends first
};

// The tag whose name starts at `at`, read as the tokenizer reads a tag: the
// name up to a space, "/" or ">", then names (the first character may be
// "="), values after "=" in quotes or up to a space or ">".
Tag readTag(const QString &text, int at)
{
    Tag tag;
    const int size = text.size();
    int i = at;
    while (i < size && !isSpace(text[i]) && text[i] != QLatin1Char('/') && text[i] != QLatin1Char('>'))
        ++i;
    tag.name = text.mid(at, i - at).toLower();
    for (;;) {
        while (i < size && (isSpace(text[i]) || text[i] == QLatin1Char('/')))
            ++i;
        if (i >= size)
            return tag;
        if (text[i] == QLatin1Char('>')) {
            tag.end = i + 1;
            return tag;
        }
        const int name = i++;
        while (i < size && !isSpace(text[i]) && text[i] != QLatin1Char('/') && text[i] != QLatin1Char('>')
               && text[i] != QLatin1Char('='))
            ++i;
        tag.attributes.emplace_back(name, i - name);
        while (i < size && isSpace(text[i]))
            ++i;
        if (i >= size || text[i] != QLatin1Char('='))
            continue;
        ++i;
        while (i < size && isSpace(text[i]))
            ++i;
        if (i < size && (text[i] == QLatin1Char('"') || text[i] == QLatin1Char('\''))) {
            const int close = text.indexOf(text[i], i + 1);
            if (close < 0)
                return tag;
            i = close + 1;
        } else {
            while (i < size && !isSpace(text[i]) && text[i] != QLatin1Char('>'))
                ++i;
        }
    }
}

// The places where the prefix goes in the tag: before each attribute that
// makes a meta or a base element act.
void disarm(const QString &text, const Tag &tag, std::vector<int> &places)
{
    const bool meta = tag.name == QLatin1String("meta");
    if (!meta && tag.name != QLatin1String("base"))
        return;
    for (const auto &attribute : tag.attributes) {
        const QStringRef name = text.midRef(attribute.first, attribute.second);
        const auto is = [&](const char *wanted) { return name.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0; };
        if (meta ? is("http-equiv") : (is("href") || is("target")))
            places.push_back(attribute.first);
    }
}

// Where a comment that starts at `at` ("<!--") ends, as the tokenizer ends
// it: "<!-->" and "<!--->" at once, else after the first "-->" or "--!>";
// the text's end when it never does.
int commentEnd(const QString &text, int at)
{
    if (text.midRef(at + 4, 1) == QLatin1String(">"))
        return at + 5;
    if (text.midRef(at + 4, 2) == QLatin1String("->"))
        return at + 6;
    const int plain = text.indexOf(QLatin1String("-->"), at + 4);
    const int bang = text.indexOf(QLatin1String("--!>"), at + 4);
    if (plain < 0 && bang < 0)
        return text.size();
    if (bang < 0 || (plain >= 0 && plain < bang))
        return plain + 3;
    return bang + 4;
}

// Where the text of a raw text or RCDATA element named `name` ends: at the
// first "</name" that a space, "/" or ">" follows (the end tag itself is
// read as a tag then).
int rawTextEnd(const QString &text, int from, const QString &name)
{
    const QString end = QStringLiteral("</") + name;
    for (int at = text.indexOf(end, from, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(end, at + 1, Qt::CaseInsensitive)) {
        const int after = at + end.size();
        if (after >= text.size() || isSpace(text[after]) || text[after] == QLatin1Char('/')
            || text[after] == QLatin1Char('>'))
            return at;
    }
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
        if (text.midRef(i, 2) == QLatin1String("</") && tagNamedAt(text, i + 2, script)) {
            if (state == DoubleEscaped)
                state = Escaped;
            else
                return i;
            continue;
        }
        if (state == Escaped && tagNamedAt(text, i + 1, script))
            state = DoubleEscaped;
    }
    return size;
}

// Tags after which the tokenizer reads the element's text as text.
enum class Text { Markup, Raw, Script, Plain };
Text textOf(const QString &name)
{
    static const char *const raw[] = {"style", "xmp", "iframe", "noembed", "noframes", "title", "textarea"};
    if (std::any_of(std::begin(raw), std::end(raw), [&](const char *n) { return name == QLatin1String(n); }))
        return Text::Raw;
    if (name == QLatin1String("script"))
        return Text::Script;
    return name == QLatin1String("plaintext") ? Text::Plain : Text::Markup;
}

// Tags whose children a parser may tokenize otherwise than their place in
// an HTML document says (no raw text inside <svg> and <math>, tags dropped
// inside <select> and after <frameset>).
bool readsOtherwise(const QString &name)
{
    return name == QLatin1String("svg") || name == QLatin1String("math") || name == QLatin1String("select")
        || name == QLatin1String("frameset");
}

// From `from` on, every "<meta" and "<base" that starts a tag anywhere.
void disarmEverywhere(const QString &text, int from, std::vector<int> &places)
{
    for (int at = text.indexOf(QLatin1Char('<'), from); at >= 0; at = text.indexOf(QLatin1Char('<'), at + 1)) {
        if (tagNamedAt(text, at + 1, QLatin1String("meta")) || tagNamedAt(text, at + 1, QLatin1String("base")))
            disarm(text, readTag(text, at + 1), places);
    }
}

// Where the tokenizer is next after the "<" at `at` that starts no start tag.
int afterMarkup(const QString &text, int at)
{
    const int size = text.size();
    const QChar next = at + 1 < size ? text[at + 1] : QChar();
    if (next == QLatin1Char('!')) {
        if (text.midRef(at, 4) == QLatin1String("<!--"))
            return commentEnd(text, at);
        const int close = text.indexOf(QLatin1Char('>'), at);  // a doctype, or a bogus comment
        return close < 0 ? size : close + 1;
    }
    if (next == QLatin1Char('?')) {
        const int close = text.indexOf(QLatin1Char('>'), at);
        return close < 0 ? size : close + 1;
    }
    if (next == QLatin1Char('/')) {
        if (at + 2 < size && isAsciiLetter(text[at + 2])) {
            const Tag end = readTag(text, at + 2);
            return end.end < 0 ? size : end.end;
        }
        if (at + 2 < size && text[at + 2] == QLatin1Char('>'))
            return at + 3;
        const int close = text.indexOf(QLatin1Char('>'), at);
        return at + 2 >= size ? size : close < 0 ? size : close + 1;
    }
    return at + 1;  // a "<" of the text
}

} // namespace

QString DisarmPageInstructions(const QString &html)
{
    std::vector<int> places;
    const int size = html.size();
    for (int at = html.indexOf(QLatin1Char('<')); at >= 0 && at < size; at = html.indexOf(QLatin1Char('<'), at)) {
        if (at + 1 >= size || !isAsciiLetter(html[at + 1])) {
            at = afterMarkup(html, at);
            continue;
        }
        const Tag tag = readTag(html, at + 1);
        disarm(html, tag, places);
        if (readsOtherwise(tag.name)) {
            disarmEverywhere(html, tag.end < 0 ? size : tag.end, places);
            break;
        }
        if (tag.end < 0)
            break;
        at = tag.end;
        switch (textOf(tag.name)) {
        case Text::Markup:
            break;
        case Text::Raw:
            at = rawTextEnd(html, at, tag.name);
            break;
        case Text::Script:
            at = scriptEnd(html, at);
            break;
        case Text::Plain:
            at = size;
            break;
        }
    }
    if (places.empty())
        return html;
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    QString out;
    out.reserve(size + int(places.size()) * kPrefix.size());
    int copied = 0;
    for (const int place : places) {
        out += html.midRef(copied, place - copied);
        out += kPrefix;
        copied = place;
    }
    out += html.midRef(copied);
    return out;
}
