#pragma once
// Reading a mail's HTML as the HTML standard's tokenizer reads it, as far as
// the program needs it before the text reaches the engine: where a tag
// starts and ends and what attributes it has, what a "<" starts (a tag, an
// end tag, a comment, a doctype, or nothing but a "<" of the text), and
// where the text of an element the tokenizer reads as text (a style sheet,
// a script, a text area, a title...) ends. The page instructions taken out
// of a mail's reach (PageInstructions.cpp) and the hold of a large text
// (HtmlPage.cpp) both read the text through it, so they cannot disagree.
//
// One set of rules: white space is the tokenizer's (a CR counts, as the
// input stream makes it a line feed); tag and attribute names are compared
// with ASCII letters folded only, as the tokenizer lowers them (a Unicode
// letter that folds to an ASCII one, "ſ" or "İ", is no "s" or "i" here);
// something that never ends (a comment, a tag, a quoted value) reaches to
// the text's end.
//
//   for (int at = tagreader::NextStartTag(html, 0, &tag); at >= 0;
//        at = tagreader::NextStartTag(html, tagreader::AfterStartTag(html, tag), &tag))
//       ...  // tag.name, tag.attributes, tag.end (-1: the text ended in it)
//
// What the tree builder makes of the tokens (where an element goes, which
// are dropped, the foreign content of <svg> and <math> that reads no style
// or script as text) is not read here: a caller that depends on it says so.

#include <QLatin1String>
#include <QString>

#include <vector>

namespace tagreader {

// The tokenizer's white space between a tag's parts.
bool IsSpace(QChar c);
bool IsAsciiLetter(QChar c);
// Whether `text` holds `name` (lower case ASCII) at `at`, ASCII letters in
// any case.
bool NamedAt(const QString &text, int at, QLatin1String name);
// Whether a tag name that starts at `at` is `name` exactly: white space, "/"
// or ">" (or the text's end) follows it.
bool TagNamedAt(const QString &text, int at, QLatin1String name);

struct Attribute {
    int start = 0;   // where its name starts in the text
    int length = 0;  // of its name

    // Whether it is named `name` (lower case ASCII).
    bool named(const QString &text, QLatin1String name) const;
};

struct Tag {
    QString name;                       // ASCII letters lowered
    std::vector<Attribute> attributes;  // as written, a name twice too
    int end = -1;                       // after its ">"; -1: the text ends first

    // Whether one of its attributes is named `name` (lower case ASCII).
    bool has(const QString &text, QLatin1String name) const;
};

// The tag whose name starts at `at` (just after "<" or "</"): the name up
// to white space, "/" or ">", then attribute names (the first character of
// one may be "=") with values after "=", in quotes or up to white space or
// ">".
Tag ReadTag(const QString &text, int at);

// What a "<" starts.
enum class Token {
    StartTag,  // "<" and an ASCII letter
    EndTag,    // "</" and an ASCII letter
    Comment,   // "<!--", and the bogus ones: "<?", "<!" that starts no doctype, "</" and another character
    Doctype,   // "<!DOCTYPE"
    Nothing,   // "</>": no token at all
    Text,      // a "<" of the text
};

struct Markup {
    Token token = Token::Text;
    int end = 0;          // where the tokenizer reads on: after it, the text's end if it never ends
    bool ended = false;   // whether it ended before the text did
};

// What the "<" at `at` starts and where it ends. A comment ends at once as
// "<!-->" or "<!--->", else after the first "-->" or "--!>"; a doctype and a
// bogus comment after the first ">"; a tag as ReadTag reads it.
Markup MarkupAt(const QString &text, int at);

// How the tokenizer reads what follows a start tag of that name.
enum class Content {
    Markup,  // tags and text
    Text,    // text up to its own end tag (style, xmp, iframe, noembed, noframes, title, textarea)
    Script,  // a script's text, with its escaped parts
    Plain,   // all the rest of the text (plaintext)
};
Content ContentAfter(const QString &name);

// Where the tokenizer is next after the start tag `tag`: after its element's
// text where that is read as text (at the "<" of its end tag), else after
// the tag; the text's end when the tag or its text never ends.
int AfterStartTag(const QString &text, const Tag &tag);

// The next start tag from `from` on, read in the tokenizer's data state
// (comments, doctypes and end tags passed over): where its "<" stands, -1
// when there is none; `tag` is read.
int NextStartTag(const QString &text, int from, Tag *tag);

} // namespace tagreader
