#pragma once
// Reading HTML as the HTML standard's tokenizer reads it, as far as the
// program needs it: where a tag starts and ends and what attributes it has,
// what a "<" starts (a tag, an end tag, a comment, a doctype, or nothing but
// a "<" of the text), and where the text of an element the tokenizer reads
// as text (a style sheet, a script, a text area, a title...) ends. The one
// reader of tags of the program: the page instructions taken out of a mail's
// reach and the hold of a large text (basewidgets), the file addresses the
// MIME writer takes into a mail (quarlen) and the writer's pictures
// (FileUrls.h) all read a text through it, so they cannot disagree.
//
// A text is read as code units: UTF-8 bytes (std::string_view) or UTF-16
// units (std::u16string_view, a QString's). Everything told apart here is
// ASCII, and no unit of another character is an ASCII one in either form, so
// both read a text alike; offsets count the text's own units (a text is read
// up to its first 2^31 - 1 units).
//
// One set of rules: white space is the tokenizer's (a CR counts, as the
// input stream makes it a line feed); tag and attribute names are compared
// with ASCII letters folded only, as the tokenizer lowers them (a Unicode
// letter that folds to an ASCII one, "ſ" or "İ", is no "s" or "i" here);
// something that never ends (a comment, a tag, a quoted value) reaches to
// the text's end.
//
//   Tag tag;
//   for (int at = NextStartTag(html, 0, &tag); at >= 0; at = NextStartTag(html, AfterStartTag(html, tag), &tag))
//       ...  // tag.named(html, "img"), tag.attributes, tag.end (-1: the text ended in it)
//
// What the tree builder makes of the tokens (where an element goes, which
// are dropped, the foreign content of <svg> and <math> that reads no style
// or script as text) is not read here: a caller that depends on it says so.

#include <string_view>
#include <vector>

namespace textcodec::tagreader {

// The tokenizer's white space between a tag's parts, and an ASCII letter,
// of one code unit.
bool IsSpace(char32_t unit);
bool IsAsciiLetter(char32_t unit);

// Whether `text` holds `name` (lower case ASCII) at `at`, ASCII letters in
// any case.
template <class Char>
bool NamedAt(std::basic_string_view<Char> text, int at, std::string_view name);
// Whether a tag name that starts at `at` is `name` exactly: white space, "/"
// or ">" (or the text's end) follows it.
template <class Char>
bool TagNamedAt(std::basic_string_view<Char> text, int at, std::string_view name);

struct Attribute {
    int start = 0;        // where its name starts in the text
    int length = 0;       // of its name
    int valueStart = -1;  // where its value starts, inside its quotes; -1: it has none
    int valueEnd = -1;    // where its value ends, before its closing quote

    // Whether it is named `name` (lower case ASCII).
    template <class Char>
    bool named(std::basic_string_view<Char> text, std::string_view name) const;
};

struct Tag {
    int nameStart = 0;                  // where its name starts in the text
    int nameLength = 0;
    std::vector<Attribute> attributes;  // as written, a name twice too
    int end = -1;                       // after its ">"; -1: the text ends first

    // Whether it is named `name` (lower case ASCII).
    template <class Char>
    bool named(std::basic_string_view<Char> text, std::string_view name) const;
    // Whether one of its attributes is named `name` (lower case ASCII).
    template <class Char>
    bool has(std::basic_string_view<Char> text, std::string_view name) const;
    // Its first attribute named `name`, the one the tokenizer keeps (it drops
    // a later one of the same name); null when it has none.
    template <class Char>
    const Attribute *first(std::basic_string_view<Char> text, std::string_view name) const;
};

// The tag whose name starts at `at` (just after "<" or "</"): the name up
// to white space, "/" or ">", then attribute names (the first character of
// one may be "=") with values after "=", in quotes or up to white space or
// ">".
template <class Char>
Tag ReadTag(std::basic_string_view<Char> text, int at);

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
template <class Char>
Markup MarkupAt(std::basic_string_view<Char> text, int at);

// How the tokenizer reads what follows a start tag.
enum class Content {
    Markup,  // tags and text
    Text,    // text up to its own end tag (style, xmp, iframe, noembed, noframes, title, textarea)
    Script,  // a script's text, with its escaped parts
    Plain,   // all the rest of the text (plaintext)
};
template <class Char>
Content ContentAfter(std::basic_string_view<Char> text, const Tag &tag);

// Where the tokenizer is next after the start tag `tag`: after its element's
// text where that is read as text (at the "<" of its end tag), else after
// the tag; the text's end when the tag or its text never ends.
template <class Char>
int AfterStartTag(std::basic_string_view<Char> text, const Tag &tag);

// The next start tag from `from` on, read in the tokenizer's data state
// (comments, doctypes and end tags passed over): where its "<" stands, -1
// when there is none; `tag` is read.
template <class Char>
int NextStartTag(std::basic_string_view<Char> text, int from, Tag *tag);

} // namespace textcodec::tagreader
