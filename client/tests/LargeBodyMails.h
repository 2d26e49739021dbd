#pragma once
// Mails whose body is one large block of text, for the large-body tests and
// their benchmark: a plain-text mail (the parser makes it one block of lines
// joined by <br>) and an HTML mail of one division of such lines. Their
// lines are numbered, mix Chinese and Latin letters, and carry characters
// that must be escaped; the first and the last say so.

#include <QString>
#include <QStringList>

#include <string>

namespace largebody {

// OwnRuleHtml: one-block HTML that starts with a comment an HTML parser ends
// at "--!>" and sets its own display (the hold must not depend on the text).
// ManyBlockHtml: each line a paragraph of its own. OwnSheetHtml: the same
// paragraphs styled by a sheet of the mail's own, of rules such as quoted
// mails carry (by element, class and id; none that sees how the body's
// children stand among each other).
enum class Kind { Plain, OneBlockHtml, OwnRuleHtml, ManyBlockHtml, OwnSheetHtml };

struct Case {
    const char *name;
    Kind kind;
    int bytes;
};

// The sizes a person meets: a log or digest of a few MB.
constexpr int kMiB = 1024 * 1024;
inline const Case kCases[] = {
    {"plain 1 MB", Kind::Plain, kMiB},
    {"plain 2.5 MB", Kind::Plain, 5 * kMiB / 2},
    {"plain 5 MB", Kind::Plain, 5 * kMiB},
    {"one-block HTML 5 MB", Kind::OneBlockHtml, 5 * kMiB},
};
// For the benchmark beside the plain one-block HTML of its size.
inline const Case kOwnRuleCase = {"own-rule HTML 5 MB", Kind::OwnRuleHtml, 5 * kMiB};
// For the benchmark beside the many-block HTML of its size.
inline const Case kOwnSheetCase = {"own-sheet HTML 5 MB", Kind::OwnSheetHtml, 5 * kMiB};

inline QString firstLine() { return QStringLiteral("the first line of the large mail"); }
inline QString lastLine() { return QStringLiteral("the last line of the large mail"); }

// The body's lines, about `bytes` of UTF-8 in all.
inline QStringList lines(int bytes)
{
    QStringList out{firstLine()};
    int size = firstLine().size();
    for (int n = 1; size < bytes; ++n) {
        out << QStringLiteral("第%1行 log line %1: the quick brown fox jumps over the lazy dog <tag> & 0123456789").arg(n);
        size += out.last().toUtf8().size() + 1;
    }
    out << lastLine();
    return out;
}

// The text a page shows of the body: the lines without their breaks.
inline QString shownText(const QStringList &bodyLines) { return bodyLines.join(QString()); }

inline std::string escaped(const QString &line)
{
    return line.toHtmlEscaped().toStdString();
}

// The whole message of a case, with the lines it carries.
inline std::string message(const Case &c, QStringList *bodyLines = nullptr)
{
    const QStringList body = lines(c.bytes);
    if (bodyLines)
        *bodyLines = body;
    std::string m = "From: Logs <logs@example.com>\r\nTo: bob@x.com\r\nSubject: " + std::string(c.name) +
                    "\r\nDate: Mon, 14 Dec 2026 09:00:00 +0000\r\nMIME-Version: 1.0\r\n";
    if (c.kind == Kind::Plain) {
        m += "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n";
        m += body.join(QStringLiteral("\r\n")).toStdString();
    } else {
        m += "Content-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n";
        // Its own rules would show it while it loads: a root rule of great
        // weight and the root's own important style.
        if (c.kind == Kind::OwnRuleHtml)
            m += "<!-- a --!><style>html:root:root:root:root:root:root:root:root:root{display:block !important}</style>"
                 "<html style=\"display:block !important\">";
        else if (c.kind == Kind::OwnSheetHtml)
            m += "<html><head><style>p { margin: 0; letter-spacing: 0 }"
                 " .signature { color: #555555 } #header td { padding: 4px } a:hover { text-decoration: underline }"
                 " blockquote p { color: #333333 }</style></head>";
        else
            m += "<html>";
        if (c.kind == Kind::ManyBlockHtml || c.kind == Kind::OwnSheetHtml) {
            // The paragraphs' margin set by their own style, or by the sheet.
            const std::string open = c.kind == Kind::OwnSheetHtml ? "<p>" : "<p style=\"margin:0\">";
            m += "<body>";
            for (const QString &line : body)
                m += open + escaped(line) + "</p>\r\n";
            m += "</body></html>";
        } else {
            m += "<body><div style=\"color:#202020\">";
            for (int i = 0; i < body.size(); ++i)
                m += (i ? "<br>\r\n" : "") + escaped(body[i]);
            m += "</div></body></html>";
        }
    }
    return m + "\r\n";
}

// A script for a page that shows the body: whether the whole of it is laid
// out ("whole"), else what is wrong. The text must be the body's, with its
// first and last lines drawn (a box of their own, the last below the first).
// A long text is laid out part by part as it comes near the screen: its
// parts are laid out for the check, and left to come again after it.
inline QString wholeCheck(const QStringList &bodyLines)
{
    return QStringLiteral(R"JS(
(function (first, last, length) {
  var parts = Array.prototype.filter.call(document.querySelectorAll('div'),
                                          function (d) { return d.style.contentVisibility === 'auto'; });
  parts.forEach(function (p) { p.style.contentVisibility = 'visible'; });
  try { return check(); } finally { parts.forEach(function (p) { p.style.contentVisibility = 'auto'; }); }
  function check() {
  if (Array.prototype.some.call(document.documentElement.attributes,
                                function (a) { return a.name.indexOf('data-orvana-hold-') === 0; })) return 'still held';
  if (getComputedStyle(document.documentElement).display === 'none') return 'hidden';
  var body = document.body;
  if (!body) return 'no body';
  var text = body.textContent;
  var from = text.indexOf(first), to = text.lastIndexOf(last);
  if (from < 0 || to < 0) return 'first or last line missing';
  function box(line, lastOne) {
    var walker = document.createTreeWalker(body, NodeFilter.SHOW_TEXT, null), node, found = null;
    while ((node = walker.nextNode())) if (node.nodeValue.indexOf(line) >= 0) { found = node; if (!lastOne) break; }
    if (!found) return null;
    var r = document.createRange(); r.selectNodeContents(found); return r.getBoundingClientRect();
  }
  var a = box(first, false), b = box(last, true);
  if (!a || !b || a.height <= 0 || b.height <= 0) return 'a line is not drawn';
  if (b.top - a.top < length / 200) return 'lines laid over each other: ' + (b.top - a.top);
  if (to + last.length - from < length) return 'text cut: ' + (to + last.length - from) + ' of ' + length;
  return 'whole';
  }
})(%1, %2, %3)
)JS")
        .arg(QStringLiteral("'%1'").arg(firstLine()), QStringLiteral("'%1'").arg(lastLine()))
        .arg(shownText(bodyLines).size());
}

} // namespace largebody
