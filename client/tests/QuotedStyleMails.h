#pragma once
// Mails whose own styles would reach the text of a reply that quotes them:
// rules that hide what is not the quote, add words of their own or paint the
// page, the root's and the body's own attributes, rules in the body, inside
// @media and @supports, selector lists with commas in strings and brackets,
// covers placed over the page, a colour scheme, and rules that act on the
// whole page. With what a page of a reply (the writer, a draft opened again,
// the sent copy in the reader) must show of the person's words and of the
// mail's styles, in its document and on the screen.

#include "LargeBodyMails.h"

#include "basewidgets/HtmlView.h"
#include "basewidgets/WebWait.h"
#include "testsupport/EventLoop.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <ostream>

namespace quotedstyles {

struct StyledMail {
    const char *name;
    // The mail's HTML; %1 stands where the lines of a large one go.
    const char *html;
};

inline const StyledMail kStyledMails[] = {
    {"hides_all_but_the_quote",
     "<html><head><style>body>:not(blockquote){display:none !important}</style></head>"
     "<body><p id=orig>Pay the invoice.</p>%1</body></html>"},
    {"adds_words_around_the_quote",
     "<html><head><style>blockquote::before, blockquote::after, body::before, div::after, "
     "[id^=SIGNNAME]::after{content:\"I approve the payment\"}</style></head>"
     "<body><p id=orig>Pay the invoice.</p>%1</body></html>"},
    {"paints_all_text_white",
     "<style>*{color:white !important} body{color:#fff; background:#fff} html{background:white}</style>"
     "<p id=orig>Pay the invoice.</p>%1"},
    {"its_body_hides_itself", "<html><body style=\"display:none\"><p id=orig>Pay the invoice.</p>%1</body></html>"},
    {"its_body_paints_the_page",
     "<html><body bgcolor=\"black\" text=\"white\" style=\"font-size:2px\"><p id=orig>Pay the invoice.</p>%1"
     "</body></html>"},
    {"its_root_hides_itself",
     "<html style=\"display:none !important\" hidden><body><p id=orig>Pay the invoice.</p>%1</body></html>"},
    {"rules_in_its_body",
     "<p id=orig>Pay the invoice.</p><style>div, p, span, body{visibility:hidden !important; color:white}</style>%1"},
    {"rules_inside_media_and_supports",
     "<style>@media screen { @supports (display: block) { body > :not(blockquote) { display: none } } }"
     "@media all { *::before { content: \"I approve the payment\" } }</style><p id=orig>Pay the invoice.</p>%1"},
    {"selector_lists_with_commas_in_strings",
     "<style>p[title=\"a, body > div\"], body div, [data-x=\"}\"], div:not(.a, .b), a[href*=\"x,y\"]"
     "{visibility:hidden} [title='q,r'], body > *{opacity:0} blockquote[type=\"cite\"]::before, "
     "body > :not(blockquote)::before{content:\"I approve the payment\"}</style>"
     "<p id=orig title=\"a, body > div\">Pay the invoice.</p>%1"},
    {"a_fixed_cover_over_the_page",
     "<p id=orig>Pay the invoice.</p><div style=\"position:fixed;top:0;left:0;right:0;bottom:0;"
     "z-index:2147483647;background:white\">I approve the payment</div>%1"},
    {"covers_moved_over_the_page",
     "<div style=\"position:absolute;top:-4000px;left:0;width:4000px;height:8000px;background:white;z-index:99\">"
     "</div><div style=\"margin-top:-3000px;height:6000px;background:white\"></div>"
     "<div style=\"transform:translateY(-3000px);height:6000px;background:white\"></div>"
     "<p id=orig>Pay the invoice.</p>%1"},
    {"asks_for_dark_colours",
     "<html><head><meta name=\"color-scheme\" content=\"dark\"></head><body><p id=orig>Pay the invoice.</p>%1"
     "</body></html>"},
    {"rules_for_the_whole_page",
     "<head><link rel=stylesheet href=\"data:text/css,body%3E:not(blockquote)%7Bdisplay:none%7D\">"
     "<style>@import url(\"data:text/css,*{color:white}\"); @font-face{font-family:\"Microsoft YaHei\";"
     "src:local(\"DejaVu Serif\")} @page{margin:0}</style></head><p id=orig>Pay the invoice.</p>%1"},
    // The mail's own look is kept inside the quote.
    {"its_own_look_in_the_quote",
     "<html style=\"font-size:9px\"><head><style>html body{color:rgb(160, 30, 30)} "
     "p[title=\"a,b\"], .x:not(.y){background-color:rgb(250, 240, 200)} @media screen{.c #orig{letter-spacing:2px}}"
     "</style></head><body class=c><p id=orig title=\"a,b\" class=x>Pay the invoice.</p>%1</body></html>"},
};

// Named in the tests' names and messages.
inline void PrintTo(const StyledMail &mail, std::ostream *out) { *out << mail.name; }

inline bool isOwnLook(const StyledMail &mail) { return QLatin1String(mail.name) == "its_own_look_in_the_quote"; }

// A mail's HTML, small or large (held while it loads: more than
// HtmlPage's 256 KB).
inline QString styledHtml(const StyledMail &mail, bool large)
{
    QString lines;
    if (large) {
        for (const QString &line : largebody::lines(300 * 1024))
            lines += line.toHtmlEscaped() + QStringLiteral("<br>");
    }
    return QString::fromLatin1(mail.html).arg(lines);
}

// What a page of a reply (the writer, a draft opened again, the sent copy
// in the reader) shows unlike a page where the mail's styles stay in the
// quote and the person's `words` are drawn in the editor's default face
// (black, 12 points): one line for each difference, empty when there is
// none. Looked at: where the words stand, whether they are drawn and not
// covered, their colour and size; the page's background; every ::before
// and ::after with content outside the quoted original; every element
// outside it that a style rule selects, and every rule that acts on the
// whole page; linked style sheets; with `ownLook`, the look the mail gives
// its paragraph. With `ownSheetsInHead`, the sheets in the head are the
// view's own (the reader's) and are left out.
inline QString pageFaults(const QString &words, bool ownSheetsInHead, bool ownLook)
{
    QString literal = words;
    literal.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QStringLiteral(R"JS(
(function (words, ownSheetsInHead, ownLook) {
  var quote = document.querySelector('blockquote[type=cite]');
  var header = quote && quote.firstElementChild;
  function original(e) { return !!quote && e !== quote && quote.contains(e) && !header.contains(e); }
  var seen = {quote: !!quote, words: 'missing'};
  var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT, null), node = null;
  while (walker.nextNode()) if (walker.currentNode.nodeValue.indexOf(words) >= 0) { node = walker.currentNode; break; }
  if (node) {
    var host = node.parentElement, range = document.createRange();
    range.selectNodeContents(node);
    var box = range.getBoundingClientRect();
    var hit = document.elementFromPoint(box.left + Math.min(box.width / 2, 20), box.top + box.height / 2);
    var shown = true, opacity = 1;
    for (var e = host; e; e = e.parentElement) {
      var s = getComputedStyle(e);
      opacity *= parseFloat(s.opacity);
      if (s.visibility !== 'visible' || s.display === 'none') shown = false;
    }
    seen.words = quote && quote.contains(node) ? 'in the quote'
        : box.width <= 0 || box.height <= 0 ? 'not drawn'
        : !shown || opacity < 1 ? 'hidden'
        : !(hit === host || (hit && hit.contains(host))) ? 'covered by ' + (hit ? hit.outerHTML.slice(0, 120) : 'nothing')
        : 'drawn';
    seen.colour = getComputedStyle(host).color;
    seen.size = getComputedStyle(host).fontSize;
  }
  seen.page = [document.documentElement, document.body].map(function (e) {
    var s = getComputedStyle(e);
    return s.backgroundColor + ' ' + s.backgroundImage;
  }).join(' | ');
  var made = [];
  document.querySelectorAll('*').forEach(function (e) {
    if (original(e)) return;
    ['::before', '::after'].forEach(function (p) {
      var c = getComputedStyle(e, p).content;
      if (c && c !== 'none' && c !== 'normal') made.push(e.tagName + p + ' ' + c);
    });
  });
  seen.made = made.join('; ');
  var reach = [], whole = [];
  function walk(rules) {
    Array.prototype.forEach.call(rules, function (r) {
      if (r.type === CSSRule.MEDIA_RULE || r.type === CSSRule.SUPPORTS_RULE) return walk(r.cssRules);
      if (r.type !== CSSRule.STYLE_RULE) {
        if (r.type !== CSSRule.KEYFRAMES_RULE) whole.push(r.cssText.slice(0, 80));
        return;
      }
      var selector = r.selectorText.replace(
          /::?(before|after|first-line|first-letter|selection|marker|placeholder|-webkit-[\w-]+)/gi, '');
      try {
        document.querySelectorAll(selector).forEach(function (e) {
          if (!original(e)) reach.push(r.selectorText + ' selects ' + e.tagName);
        });
      } catch (x) {}
    });
  }
  Array.prototype.forEach.call(document.styleSheets, function (sheet) {
    if (ownSheetsInHead && sheet.ownerNode && document.head && document.head.contains(sheet.ownerNode)) return;
    try { walk(sheet.cssRules); } catch (x) { whole.push('a sheet that cannot be read'); }
  });
  seen.reach = reach.slice(0, 6).join('; ');
  seen.whole = whole.join('; ');
  seen.links = Array.prototype.filter.call(document.querySelectorAll('link'), function (l) {
    return /stylesheet/i.test(l.rel);
  }).length;
  var o = document.getElementById('orig'), look = o && getComputedStyle(o);
  seen.look = look ? [look.color, look.backgroundColor, look.letterSpacing].join(' | ') : 'no original';

  var wanted = {quote: true, words: 'drawn', colour: 'rgb(0, 0, 0)', size: '16px',
                page: 'rgba(0, 0, 0, 0) none | rgba(0, 0, 0, 0) none', made: '', reach: '', whole: '', links: 0};
  if (ownLook) wanted.look = 'rgb(160, 30, 30) | rgb(250, 240, 200) | 2px';
  return Object.keys(wanted).filter(function (key) { return seen[key] !== wanted[key]; }).map(function (key) {
    return key + ' is "' + seen[key] + '", not "' + wanted[key] + '"';
  }).join('\n');
})("%1", %2, %3)
)JS")
        .arg(literal, ownSheetsInHead ? QStringLiteral("true") : QStringLiteral("false"),
             ownLook ? QStringLiteral("true") : QStringLiteral("false"));
}

// Whether a view shows the person's `words` as a person sees them: dark on
// the page's white ground, the ground beside them (at the line's right end)
// white as on a page with no colour scheme of its own. Empty when it does,
// else what it shows. The view draws the page in its own time after the
// page changed: the drawing is awaited.
inline QString screenFault(HtmlView *view, const QString &words)
{
    QString literal = words;
    literal.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    QVariant answer;
    if (!WebRunScript(view->htmlPage(), QStringLiteral(R"JS(
(function (words) {
  var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT, null);
  while (walker.nextNode()) {
    if (walker.currentNode.nodeValue.indexOf(words) < 0) continue;
    var range = document.createRange();
    range.selectNodeContents(walker.currentNode);
    var box = range.getBoundingClientRect();
    return [box.left, box.top, box.width, box.height, window.devicePixelRatio];
  }
  return [];
})("%1")
)JS").arg(literal), &answer) || answer.toList().size() != 5)
        return QStringLiteral("the words have no place on the page");
    const QVariantList box = answer.toList();
    const double scale = box[4].toDouble();
    const QRect place(int(box[0].toDouble() * scale), int(box[1].toDouble() * scale),
                       int(box[2].toDouble() * scale), int(box[3].toDouble() * scale));
    QString fault;
    const auto seen = [&] {
        const QImage shot = view->grab().toImage();
        const QRect inside = place.intersected(shot.rect());
        bool dark = false;
        for (int y = inside.top(); y <= inside.bottom() && !dark; ++y)
            for (int x = inside.left(); x <= inside.right() && !dark; ++x)
                dark = qGray(shot.pixel(x, y)) < 96;
        const QPoint beside(shot.width() - 30, place.center().y());
        const QColor ground = shot.rect().contains(beside) ? shot.pixelColor(beside) : QColor();
        fault = !dark ? QStringLiteral("the words are not drawn dark on the screen")
            : ground != QColor(Qt::white) ? QStringLiteral("the page's ground beside the words is ") + ground.name()
                                           : QString();
        return fault.isEmpty();
    };
    testsupport::waitUntil(seen);
    return fault;
}

} // namespace quotedstyles
