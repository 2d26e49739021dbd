#pragma once
// A large mail with a style sheet of its own is laid out in parts, as fast as
// one without, unless its rules could see the parts: the rules of either
// kind, and a mail whose harmless rules each draw something of their own.

#include "SameMailOnlySooner.h"

#include <string>
#include <vector>

namespace fastasbefore {

struct Rule {
    const char *css;
    bool keepsParts;  // nothing of it can see the parts' divisions
};

// Rules of a mail's own sheet, by what their selectors can reach. Those that
// keep the parts select by an element's type (never a bare division), class,
// id, attributes other than the style, states of links and form controls,
// and through ancestors no division can be; those that lay the text out
// whole could match a division, reach a cut container's child through its
// parent, count or compare siblings, take a first line or letter, count, or
// lie beyond reading.
inline const std::vector<Rule> &rules()
{
    static const std::vector<Rule> table{
        {"p { letter-spacing: 0 }", true},
        {".note b { color: #a00000 }", true},
        {"#top td { padding: 3px }", true},
        {"a:hover { color: red }", true},
        {"p::before { content: '- ' }", true},
        {"td p, th p { margin: 0 }", true},
        {"ul > li { margin: 0 }", true},
        {"p > b { color: blue }", true},
        {"[title] { text-decoration: underline }", true},
        {"p[style] { color: #333333 }", true},
        {":link { color: #0000c0 }", true},
        {"input:checked + label { color: red }", false},
        {"html p, :root h3 { color: #202020 }", true},
        {".\\31 23 p { color: #101010 }", true},
        {"@media screen { p { color: #303030 } }", true},
        {"@font-face { font-family: own; src: local(Arial) }", true},
        {"p { counter-increment: line }", false},
        {"div { border-top: 1px solid red }", false},
        {"DIV { color: #111111 }", false},
        {"* { letter-spacing: 0 }", false},
        {"body > p { color: red }", false},
        {".log > p { color: red }", false},
        {"td > p { color: red }", false},
        {"p + p { margin-top: 3px }", false},
        {"h3 ~ p { color: red }", false},
        {"p:nth-child(2n) { color: red }", false},
        {"p:first-child { color: red }", false},
        {"p:last-of-type { color: red }", false},
        {"b:only-child { color: red }", false},
        {"p:empty { height: 4px }", false},
        {"div p { color: red }", false},
        {"[style] { color: red }", false},
        {":hover { color: red }", false},
        {":not(p) { color: red }", false},
        {"p::first-line { color: red }", false},
        {".\\31 23 > p { color: red }", false},
        {"@media screen { div { color: red } }", false},
    };
    return table;
}

// A mail of `count` paragraphs (large enough to be held and cut) under the
// sheet `css`.
inline samemail::Mail underRule(const std::string &css, int count = 5000)
{
    samemail::Mail mail{"under a rule", samemail::header("under a rule", "text/html"), {}, false};
    mail.text += "<html><head><style>" + css + "</style></head><body>";
    for (int n = 1; n <= count; ++n)
        mail.text += "<p>line " + std::to_string(n) + ": the quick brown fox jumps over the lazy dog</p>\r\n";
    mail.text += "</body></html>\r\n";
    return mail;
}

// The selectors of harmlessRules' sheet.
inline const QStringList &harmlessSelectors()
{
    static const QStringList selectors{"p", ".note b", "#top td", "h3", "blockquote p", "td p", "[title]",
                                       "span.tag", "p::before"};
    return selectors;
}

// Paragraphs, headings, a table, quotes, floats and notes under a sheet of
// rules none of which sees the parts, each drawing something of its own
// (margins that collapse through the parts' edges among them). Its own
// rules select the same elements in parts and laid out whole; the mail is
// not one of `ownRules` (whose rules could see the parts).
inline samemail::Mail harmlessRules(int count = 4000)
{
    samemail::Mail mail{"paragraphs under harmless rules", samemail::header("harmless rules", "text/html"), {}, false};
    mail.text += "<html><head><style>"
                 "p { margin: 7px 0 5px; letter-spacing: 0.2px }"
                 ".note b { color: #a02020 }"
                 "#top td { padding: 6px; background: #e0f0e0 }"
                 "h3 { border-bottom: 3px solid #206020; margin: 14px 0 }"
                 "blockquote p { color: #204080 }"
                 "td p { font-style: italic; margin: 0 }"
                 "[title] { text-decoration: underline }"
                 "span.tag { float: right; width: 40px; height: 50px; background: #c0c0f0 }"
                 "p::before { content: '\\00bb  '; color: #808080 }"
                 "a:hover { color: #ff0000 }"
                 "</style></head><body>"
                 "<table id=\"top\"><tr><td><p>the top table</p></td><td>its second cell</td></tr></table>";
    for (int n = 1; n <= count; ++n) {
        const std::string mark = "line " + std::to_string(n) + ":";
        mail.marks << QString::fromStdString(mark);
        if (n % 50 == 0)
            mail.text += "<h3>" + mark + " a heading</h3>\r\n";
        else if (n % 71 == 0)
            mail.text += "<blockquote><p>" + mark + " quoted</p><p>and more</p></blockquote>\r\n";
        else if (n % 37 == 0)
            mail.text += "<p class=\"note\">" + mark + " a <b>note</b> with a <span title=\"t\">title</span></p>\r\n";
        else if (n % 301 == 0)
            mail.text += "<p>" + mark + " before a float<span class=\"tag\"></span></p>\r\n";
        else
            mail.text += "<p>" + mark + " the quick brown fox jumps over the lazy dog " +
                         std::string(size_t(n % 40), 'o') + "</p>\r\n";
    }
    mail.text += "</body></html>\r\n";
    return mail;
}

} // namespace fastasbefore
