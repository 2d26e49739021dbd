#pragma once
// A large text laid out in parts is the document laid out whole, only
// sooner: the mails that show where parts could change it, and what the
// tests compare of two views of one mail (one in parts, one laid out whole):
// the elements the mail's rules select, the page's size, the pixels drawn.
// Each mail is large enough to be held and cut (over 256 KB) and small
// enough to be laid out whole in a test's time.

#include "LargeBodyMails.h"

#include "basewidgets/HtmlView.h"
#include "basewidgets/PageScripts.h"
#include "basewidgets/WebWait.h"

#include "testsupport/EventLoop.h"
#include "testsupport/HangLimit.h"
#include "testsupport/Screenshot.h"

#include <QImage>
#include <QJsonArray>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <ostream>
#include <string>
#include <utility>

// Readable sizes in the failures.
inline void PrintTo(const QSize &size, std::ostream *out)
{
    *out << size.width() << "x" << size.height();
}

namespace samemail {

struct Mail {
    const char *name;
    std::string text;   // the whole message
    QStringList marks;  // what stands at the start of each line of its text, in order
    bool ownRules;      // the mail carries its own style sheet
};

inline std::string header(const char *subject, const char *type)
{
    return std::string("From: Logs <logs@example.com>\r\nTo: bob@x.com\r\nSubject: ") + subject +
           "\r\nDate: Mon, 14 Dec 2026 09:00:00 +0000\r\nMIME-Version: 1.0\r\nContent-Type: " + type +
           "; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n";
}

// A log sent as plain text (the parser makes it lines joined by <br>):
// lines of one to three screen lines, and now and then a line wider than
// the page (a token with nowhere to wrap).
inline Mail plainWithWideLines(int lines = 5000)
{
    Mail mail{"plain text with wide lines", header("plain text with wide lines", "text/plain"), {}, false};
    for (int n = 1; n <= lines; ++n) {
        const QString mark = QStringLiteral("log line %1:").arg(n);
        QString line = mark + QStringLiteral(" 第%1行 the quick brown fox & <tag>").arg(n);
        if (n % 3 == 0)
            line += QStringLiteral(" jumps over the lazy dog").repeated(n % 9);
        if (n % 997 == 0)
            line += QStringLiteral(" WIDE") + QStringLiteral("x").repeated(420);
        mail.marks << mark;
        mail.text += line.toStdString() + "\r\n";
    }
    return mail;
}

// A log sent as plain text whose lines in its middle third are long (each
// wraps to several screen lines) and short elsewhere: a height estimated
// from its first and last screens is far from its laid out height.
inline Mail plainOfUnevenLines(int lines = 9000)
{
    Mail mail{"plain text of uneven lines", header("plain text of uneven lines", "text/plain"), {}, false};
    for (int n = 1; n <= lines; ++n) {
        const QString mark = QStringLiteral("log line %1:").arg(n);
        QString line = mark + QStringLiteral(" the quick brown fox");
        if (n > lines / 3 && n < 2 * lines / 3)
            line += QStringLiteral(" jumps over the lazy dog").repeated(12);
        mail.marks << mark;
        mail.text += line.toStdString() + "\r\n";
    }
    return mail;
}

// The selectors of the mails' own rules.
inline const QStringList &ruleSelectors()
{
    static const QStringList selectors{
        "body > p", "p + p", "h3 ~ pre", "p:nth-child(7n+3)", "p:first-child", "p:last-child", "b:only-child",
        "p:empty", "div", "body > *", "* + h3", "div > br:nth-child(40n)", ".log > span:first-child",
        "div + div", "*"};
    return selectors;
}

// Paragraphs with empty paragraphs, headings, floats, divisions, default
// margins that collapse, and a wide pre now and then; under the mail's own
// rules (each selector of ruleSelectors draws something of its own) where
// asked. `more` ends each plain paragraph (a mail of fewer, longer ones).
inline Mail paragraphs(bool rules, int count = 4000, const std::string &more = std::string())
{
    const char *name = rules ? "paragraphs under their rules" : "paragraphs";
    Mail mail{name, header(name, "text/html"), {}, rules};
    mail.text += "<html><head>";
    if (rules)
        mail.text += "<style>"
                     "body > p { color: #802020 }"
                     "p + p { margin-top: 11px }"
                     "h3 ~ pre { border-left: 4px solid #206020 }"
                     "p:nth-child(7n+3) { background: #e0f0ff }"
                     "p:first-child { font-size: 22px }"
                     "p:last-child { font-weight: bold }"
                     "b:only-child { color: #008000 }"
                     "p:empty { height: 9px; background: #ffcc00 }"
                     "div { border-top: 7px solid #008800 }"
                     "body > * { padding-left: 3px }"
                     "* + h3 { color: #800080 }"
                     "div + div { border-bottom: 3px dotted #000080 }"
                     "</style>";
    mail.text += "</head><body>";
    for (int n = 1; n <= count; ++n) {
        const std::string mark = "line " + std::to_string(n) + ":";
        mail.marks << QString::fromStdString(mark);
        if (n % 50 == 0)
            mail.text += "<h3>" + mark + " a heading</h3>\r\n";
        else if (n % 113 == 0)
            mail.text += "<p><b>" + mark + " only bold</b></p>\r\n";
        else if (n % 200 == 0)
            mail.text += "<div>" + mark + " a division</div><div>" + mark + "b the next one</div>\r\n";
        else if (n % 499 == 0)
            mail.text += "<pre>" + mark + " " + std::string(400, 'w') + "</pre>\r\n";
        else if (n % 301 == 0)
            mail.text += "<p>" + mark + " before a float<span style=\"float:right;width:60px;height:90px;"
                         "background:#c0c0f0\"></span></p>\r\n";
        else
            mail.text += "<p>" + mark + " the quick brown fox jumps over the lazy dog " +
                         std::string(size_t(n % 40), 'o') + more + "</p>\r\n";
        if (n % 97 == 0)
            mail.text += "<p></p>\r\n";
    }
    mail.text += "</body></html>\r\n";
    return mail;
}

// What makes 3,000 paragraphs a text large enough to be held and cut.
inline const std::string kLonger = " and back again";

// Paragraphs (with their default margins, headings, floats and divisions)
// under a header of the mail's own inline style that sticks to the top of
// the screen, as a newsletter's does.
inline Mail stickyHeader(int count = 3000)
{
    Mail mail = paragraphs(false, count, kLonger);
    mail.name = "paragraphs under a sticky header";
    const std::string body = "<body>";
    mail.text.replace(mail.text.find(body), body.size(),
                      "<body><div style=\"position:sticky;top:0;background:#204080;color:#ffffff;padding:6px\">"
                      "the sticky header of the letter</div>\r\n");
    const std::string subject = "Subject: paragraphs";
    mail.text.replace(mail.text.find(subject), subject.size(), "Subject: paragraphs under a sticky header");
    return mail;
}

// Paragraphs each with a float taller than itself: the floats reach over
// the next paragraphs, and over every edge between two parts.
inline Mail floatsOverTheEdges(int count = 3000)
{
    Mail mail = paragraphs(false, count,
                           kLonger + "<span style=\"float:right;width:40px;height:120px;background:#f0c0a0\"></span>");
    mail.name = "paragraphs with floats over their edges";
    return mail;
}

// One division of lines joined by <br> under rules for every element, for
// its children, and for its line breaks.
inline Mail oneBlockUnderUniversalRules(int lines = 6000)
{
    Mail mail{"one block under universal rules", header("one block under universal rules", "text/html"), {},
              true};
    mail.text += "<html><head><style>"
                 "* { letter-spacing: 0.2px }"
                 "body > div { border-left: 6px solid #c08000; padding-left: 4px }"
                 "div > div { border-top: 5px solid #ff0000 }"
                 ".log > span:first-child { color: #a00000 }"
                 "div > br:nth-child(40n) { line-height: 30px }"
                 "</style></head><body><div class=\"log\">";
    for (int n = 1; n <= lines; ++n) {
        const std::string mark = "entry " + std::to_string(n) + ":";
        mail.marks << QString::fromStdString(mark);
        mail.text += (n % 10 == 1 ? "<span>" + mark + "</span>" : mark) + " the quick brown fox &amp; &lt;jumps&gt;" +
                     std::string(size_t(n % 60), '.') + "<br>\r\n";
    }
    mail.text += "</div></body></html>\r\n";
    return mail;
}

// The tests' page functions (PageLines.js) in every document `page` makes
// from now on: added before the mail loads.
inline void addTestScripts(QWebEnginePage *page)
{
    AddPageScripts(page, {QStringLiteral(ORVANA_CLIENT_TESTS_DIR "/PageLines.js")});
}

// What the page function `function` answers; an invalid QVariant where it
// threw or is not there (the page made before addTestScripts).
inline QVariant call(HtmlView *view, const char *function, const QJsonArray &arguments = {})
{
    QVariant answer;
    EXPECT_TRUE(WebCallPageFunction(view->htmlPage(), function, arguments, &answer)) << function;
    EXPECT_TRUE(answer.isValid()) << function << " answered nothing";
    return answer;
}

inline QVariant run(HtmlView *view, const QString &script)
{
    QVariant answer;
    EXPECT_TRUE(WebRunScript(view->htmlPage(), script, &answer)) << script.toStdString();
    return answer;
}

// Waits until the view's text is shown and, laid out in parts, every part
// has its measured height and the parts on the screen and near it are laid
// out.
inline bool settled(HtmlView *view)
{
    HtmlPage *page = view->htmlPage();
    return testsupport::waitUntil([&] {
        if (view->loadStage() != HtmlView::LoadStage::Shown || page->isLoading())
            return false;
        if (!page->hasParts())
            return true;
        QVariant inView;
        return page->partsSettled() && WebCallPageFunction(page, "orvanaPartsInView", {}, &inView) && inView.toBool();
    });
}

// Waits until the view's text is shown and the parts on the screen and
// near it are laid out: what the screen shows is then what the text laid
// out whole shows there, and stays while the parts above and below take
// their measured heights (on a busy machine a text of several MB takes a
// minute and more to settle whole).
inline bool settledOnTheScreen(HtmlView *view)
{
    HtmlPage *page = view->htmlPage();
    return testsupport::waitUntil([&] {
        if (view->loadStage() != HtmlView::LoadStage::Shown || page->isLoading())
            return false;
        QVariant inView;
        return !page->hasParts() ||
               (WebCallPageFunction(page, "orvanaPartsInView", {}, &inView) && inView.toBool());
    });
}

// How many elements each selector selects ("selector: count", a line each).
inline std::string selected(HtmlView *view, const QStringList &selectors)
{
    return call(view, "orvanaTestSelected", {QJsonValue(QJsonArray::fromStringList(selectors))})
        .toString()
        .toStdString();
}

// What a failure should say of the parts.
inline std::string describeParts(HtmlView *view)
{
    return call(view, "orvanaTestDescribeParts").toString().toStdString();
}

// The page's scroll width and height.
inline QSize pageSize(HtmlView *view)
{
    const QVariantList size = call(view, "orvanaTestPageSize").toList();
    return size.size() == 2 ? QSize(size[0].toInt(), size[1].toInt()) : QSize();
}

// What the view draws, once it draws the same three times in a row.
inline QImage drawn(QWidget *view)
{
    QImage before = view->grab().toImage();
    QImage now;
    int same = 0;
    testsupport::waitUntil([&] {
        QTest::qWait(200);
        now = view->grab().toImage();
        same = now == before ? same + 1 : 0;
        before = now;
        return same >= 2;
    });
    return now;
}

// How many pixels of two pictures of one size differ.
inline qint64 pixelsThatDiffer(const QImage &a, const QImage &b)
{
    qint64 count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

// What the view draws once it has drawn, in `where`, something other than
// `before` holds there (the outcome of an act: a renderer still busy with it
// shows the old frame meanwhile, and the same three times in a row), and
// then the same three times in a row. `share`: the outcome covers more than
// that share of `where` (a selection drawn, not the caret's blink in it).
inline QImage drawnAfter(QWidget *view, const QImage &before, const QRect &where, double share = 0)
{
    const QImage old = before.copy(where).convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(testsupport::waitUntil([&] {
        QTest::qWait(50);
        const QImage now = view->grab().toImage().copy(where).convertToFormat(QImage::Format_RGB32);
        if (now.size() != old.size())
            return true;
        const qint64 changed = pixelsThatDiffer(now, old);
        return changed > 0 && changed > share * now.width() * now.height();
    })) << "nothing new drawn";
    return drawn(view);
}

// The share of a line's start that its selection covers when drawn.
constexpr double kSelectedShare = 0.3;

// What the view draws with its page scrolled to `y` (-1: to its end).
inline QImage drawnAt(HtmlView *view, int y, const std::string &what)
{
    call(view, "orvanaTestScrollTo", {y});
    EXPECT_TRUE(settled(view)) << what << ": stage " << int(view->loadStage()) << ", loading "
                               << view->htmlPage()->isLoading() << ", parts " << view->htmlPage()->hasParts()
                               << ", settled " << view->htmlPage()->partsSettled();
    return drawn(view);
}

// The number of pixels that differ (the pictures are kept where any do).
inline int differentPixels(const QImage &a, const QImage &b, const QString &name)
{
    if (a.size() != b.size()) {
        ADD_FAILURE() << name.toStdString() << ": drawn " << a.width() << "x" << a.height() << " in parts, "
                      << b.width() << "x" << b.height() << " laid out whole";
        return -1;
    }
    const int count = int(pixelsThatDiffer(a, b));
    if (count) {
        testsupport::saveShot(a, name + QStringLiteral("_in_parts"));
        testsupport::saveShot(b, name + QStringLiteral("_whole"));
    }
    return count;
}

inline QString shotName(const char *view, const char *mail, const char *where)
{
    return QStringLiteral("samemail_%1_%2_%3")
        .arg(QString::fromLatin1(view), QString::fromLatin1(mail).replace(QLatin1Char(' '), QLatin1Char('_')),
             QString::fromLatin1(where));
}

// The two views of one mail, the one in parts and the one laid out whole,
// select the same elements by the mail's rules, have pages of one size and
// draw the same pixels on the first screen, in the middle and at the end.
inline void expectSameMail(HtmlView *inParts, HtmlView *whole, const Mail &mail, const char *view)
{
    ASSERT_TRUE(settled(inParts)) << mail.name;
    ASSERT_TRUE(settled(whole)) << mail.name;
    EXPECT_FALSE(whole->htmlPage()->hasParts()) << mail.name;
    if (mail.ownRules) {
        EXPECT_EQ(selected(inParts, ruleSelectors()), selected(whole, ruleSelectors())) << mail.name;
    }
    // Laid out whole in both: one layout, nothing of the parts to compare.
    if (!inParts->htmlPage()->hasParts())
        return;
    // Once both are drawn: a reader lets a tall body scroll in its own view
    // (a scroll bar of the page's) once it knows the body's height.
    drawn(inParts);
    drawn(whole);
    const QSize size = pageSize(whole);
    EXPECT_EQ(pageSize(inParts), size) << mail.name << "\n" << describeParts(inParts) << "\nlaid out whole:\n"
                                       << describeParts(whole);
    const struct {
        const char *name;
        int y;
    } places[] = {{"first_screen", 0}, {"middle", size.height() / 2}, {"end", -1}};
    for (const auto &place : places) {
        const QImage a = drawnAt(inParts, place.y, std::string(mail.name) + " in parts at " + place.name);
        const QImage b = drawnAt(whole, place.y, std::string(mail.name) + " laid out whole at " + place.name);
        EXPECT_EQ(differentPixels(a, b, shotName(view, mail.name, place.name)), 0)
            << mail.name << ", " << place.name;
    }
}

// Where the line that starts with `mark` stands in the view (its top, and
// its bottom), empty when it is not drawn.
inline QVariantList lineBox(HtmlView *view, const QString &mark)
{
    const QVariantList box = call(view, "orvanaTestLineBox", {mark}).toList();
    return box.size() == 4 ? QVariantList{box[1], box[3]} : QVariantList();
}

// The height of the screen the view's page is scrolled in.
inline double screenHeight(HtmlView *view)
{
    return call(view, "orvanaTestScreenHeight").toDouble();
}

// Whether that line stands wholly inside the view's page.
inline bool onScreen(HtmlView *view, const QString &mark)
{
    const QVariantList box = lineBox(view, mark);
    return box.size() == 2 && box[0].toDouble() >= 0 && box[1].toDouble() <= screenHeight(view);
}

// Whether the line that starts with `mark` stands whole in the part of
// `pane` that shows (`shown`, its scroll area's viewport, and the view
// itself) and is drawn there: the pane's pixels in the line's box are the
// ones the view draws there, and hold ink. "" when it does, else what is
// wrong.
inline std::string paneShowsLine(QWidget *pane, QWidget *shown, HtmlView *view, const QString &mark)
{
    const QVariantList box = call(view, "orvanaTestLineBox", {mark}).toList();
    if (box.size() != 4)
        return "the line is not drawn in the view";
    const QRect inView(QPoint(int(box[0].toDouble()), int(box[1].toDouble())),
                       QPoint(int(std::ceil(box[2].toDouble())) - 1, int(std::ceil(box[3].toDouble())) - 1));
    const QRect inPane(view->mapTo(pane, inView.topLeft()), inView.size());
    const QRect visible = QRect(shown->mapTo(pane, QPoint(0, 0)), shown->size())
                              .intersected(QRect(view->mapTo(pane, QPoint(0, 0)), view->size()));
    const auto where = [](const QRect &r) {
        return std::to_string(r.left()) + "," + std::to_string(r.top()) + " " + std::to_string(r.width()) + "x" +
               std::to_string(r.height());
    };
    if (!visible.contains(inPane))
        return "the line at " + where(inPane) + " of the pane, its visible part " + where(visible);
    const QImage panePicture = pane->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage viewPicture = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage line = panePicture.copy(inPane);
    if (line != viewPicture.copy(inView))
        return "the pane draws at " + where(inPane) + " something other than the view";
    int ink = 0;
    for (int y = 0; y < line.height(); ++y)
        for (int x = 0; x < line.width(); ++x)
            if (qGray(line.pixel(x, y)) < 128)
                ++ink;
    return ink > 10 ? std::string() : "no ink at " + where(inPane);
}

// The mark of the line drawn at `y` of the view's page ("" for none).
inline QString lineAt(HtmlView *view, int y)
{
    return call(view, "orvanaTestLineAt", {y}).toString();
}

// The page's own vertical scroll bar at the view's right edge: the thumb's
// top and bottom in the view, read from what the view draws (the longest
// run of the column's pixels that differ from its commonest colour).
inline std::pair<int, int> thumb(QWidget *view, int barWidth)
{
    const QImage image = view->grab().toImage();
    const int x = image.width() - barWidth / 2 - 1;
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        ++counts[image.pixel(x, y)];
    QRgb track = 0;
    int most = -1;
    for (const auto &c : counts)
        if (c.second > most) {
            most = c.second;
            track = c.first;
        }
    std::pair<int, int> best{-1, -1};
    for (int y = 0; y < image.height();) {
        if (image.pixel(x, y) == track) {
            ++y;
            continue;
        }
        int end = y;
        while (end < image.height() && image.pixel(x, end) != track)
            ++end;
        if (end - y > best.second - best.first)
            best = {y, end};
        y = end;
    }
    return best;
}

} // namespace samemail

// A person's mouse and keys, through the X server. Included last: Xlib's
// macros clash with Qt's names.
#include "testsupport/XKeyboard.h"

namespace samemail {

// The page's scroll bar thumb of `view` dragged by the mouse to `toY` of the
// view (the thumb's middle there), in steps as a hand moves, and let go
// unless `held` (then letGo lets it go).
inline void dragThumb(QWidget *view, int barWidth, int toY, bool held = false)
{
    const std::pair<int, int> at = thumb(view, barWidth);
    ASSERT_GE(at.first, 0) << "no thumb drawn";
    XKeyboard x;
    ASSERT_NE(x.display(), nullptr);
    const int column = view->width() - barWidth / 2 - 1;
    const QPoint from = view->mapToGlobal(QPoint(column, (at.first + at.second) / 2));
    const QPoint to = view->mapToGlobal(QPoint(column, toY));
    x.moveTo(from.x(), from.y());
    QTest::qWait(60);
    x.button(1, true);
    QTest::qWait(60);
    for (int step = 1; step <= 12; ++step) {
        x.moveTo(from.x(), from.y() + (to.y() - from.y()) * step / 12);
        QTest::qWait(40);
    }
    if (held)
        return;
    x.button(1, false);
    QTest::qWait(60);
}

// The mouse button held since dragThumb let go.
inline void letGo()
{
    XKeyboard x;
    ASSERT_NE(x.display(), nullptr);
    x.button(1, false);
    QTest::qWait(60);
}

// A click at `at` of `view` through the X server, Shift held where asked.
inline void click(QWidget *view, const QPoint &at, bool shift = false)
{
    XKeyboard x;
    ASSERT_NE(x.display(), nullptr);
    const QPoint spot = view->mapToGlobal(at);
    const KeyCode shiftKey = XKeysymToKeycode(x.display(), XK_Shift_L);
    if (shift) {
        XTestFakeKeyEvent(x.display(), shiftKey, True, CurrentTime);
        XFlush(x.display());
    }
    x.click(spot.x(), spot.y());
    if (shift) {
        XTestFakeKeyEvent(x.display(), shiftKey, False, CurrentTime);
        XFlush(x.display());
    }
    QTest::qWait(60);
}

// A key through the X server, Control held where asked.
inline void press(KeySym key, bool control = false)
{
    XKeyboard x;
    ASSERT_NE(x.display(), nullptr);
    x.press(key, control);
    QTest::qWait(60);
}

// What a Shift+click across a long text did: where the clicked line stood
// before and after (its top in the view), the page's size before and after, what is
// drawn and selected, and where the first line of `fixedMark` stands (its
// top; an element that sticks to the screen's top).
struct ShiftClick {
    double before = -1;
    double after = -1;
    QSize pageBefore;
    std::string partsBefore;  // describeParts before the Shift+click
    QSize page;
    QImage drawn;
    QString selected;
    double fixedTop = -1;
};

// Once the selection's focus stands in the line drawn at `line` ([top,
// bottom] in the view): what a click there did has reached the page.
inline bool focusIn(HtmlView *view, const QVariantList &line)
{
    return testsupport::waitUntil([&] {
        QTest::qWait(20);
        const QVariantList focus = call(view, "orvanaTestFocusBox").toList();
        return focus.size() == 2 && focus[0].toDouble() < line[1].toDouble() &&
               focus[1].toDouble() > line[0].toDouble();
    });
}

// In `view` of `window`: a click in the line of `from`, the page scrolled
// so that the line of `to` stands in the screen's middle, and a Shift+click
// in it; then the view left to settle.
inline ShiftClick shiftClickAcross(HtmlView *view, QWidget *window, const QString &from, const QString &to,
                                   const QString &fixedMark = QString())
{
    ShiftClick out;
    EXPECT_TRUE(settled(view));
    window->raise();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    drawn(view);
    const double screen = screenHeight(view);
    QVariantList start = lineBox(view, from);
    if (start.size() != 2 || start[0].toDouble() < 40 || start[1].toDouble() > screen - 20) {
        call(view, "orvanaTestScrollLineTo", {from, int(screen / 3)});
        EXPECT_TRUE(settled(view));
        start = lineBox(view, from);
    }
    EXPECT_EQ(start.size(), 2) << from.toStdString() << " is not drawn";
    if (start.size() != 2)
        return out;
    click(view, QPoint(30, int(start[0].toDouble()) + 4));
    // The click reaches the page by another road than the scripts below: the
    // page is scrolled once the caret stands in the clicked line.
    EXPECT_TRUE(focusIn(view, start)) << "the click put no caret in " << from.toStdString();
    // Scrolled to where the far line stands so far, and once its part is
    // laid out, to the line itself.
    for (int step = 0; step < 2; ++step) {
        call(view, "orvanaTestScrollLineTo", {to, int(screen / 2)});
        EXPECT_TRUE(settled(view));
    }
    const QImage unselected = drawn(view);
    const QVariantList before = lineBox(view, to);
    EXPECT_EQ(before.size(), 2) << to.toStdString() << " is not drawn";
    if (before.size() != 2)
        return out;
    out.before = before[0].toDouble();
    out.pageBefore = pageSize(view);
    if (view->htmlPage()->hasParts())
        out.partsBefore = describeParts(view);
    click(view, QPoint(120, int(out.before) + 4), true);
    EXPECT_TRUE(focusIn(view, before)) << "the Shift+click ended no selection in " << to.toStdString();
    EXPECT_TRUE(settled(view));
    // The clicked line's start, up to the click, drawn selected.
    out.drawn = drawnAfter(view, unselected,
                           QRect(QPoint(0, int(out.before)), QPoint(110, int(before[1].toDouble()) - 1)),
                           kSelectedShare);
    const QVariantList after = lineBox(view, to);
    out.after = after.size() == 2 ? after[0].toDouble() : -1e9;
    out.page = pageSize(view);
    out.selected = run(view, QStringLiteral("getSelection().toString()")).toString();
    if (!fixedMark.isEmpty()) {
        const QVariantList fixed = lineBox(view, fixedMark);
        out.fixedTop = fixed.size() == 2 ? fixed[0].toDouble() : -1e9;
    }
    return out;
}

// A click in line 10 and a Shift+click in line 2,900 in a view laid out
// in parts and in one laid out whole: the clicked line stays where it
// was, the page keeps its height, the selection is drawn the same, and a
// sticky header stands where it stands laid out whole: at the screen's top
// where `sticks` (a quote's frame, which scrolls across, holds it in).
inline void expectTheSameSelection(HtmlView *inParts, QWidget *partsWindow, HtmlView *whole, QWidget *wholeWindow,
                                   const Mail &mail, const char *where, bool sticks = true)
{
    const QString from = QStringLiteral("line 10:"), to = QStringLiteral("line 2900:");
    ShiftClick done[2] = {shiftClickAcross(inParts, partsWindow, from, to, QStringLiteral("the sticky header")),
                                    shiftClickAcross(whole, wholeWindow, from, to, QStringLiteral("the sticky header"))};
    const QSize laidOut = done[1].pageBefore;
    for (int i = 0; i < 2; ++i) {
        const char *how = i == 0 ? " in parts" : " laid out whole";
        EXPECT_NEAR(done[i].after, done[i].before, 1) << mail.name << how << ": the clicked line moved";
        EXPECT_EQ(done[i].pageBefore, laidOut) << mail.name << how << ", before the Shift+click\n" << done[i].partsBefore;
        EXPECT_EQ(done[i].page, laidOut) << mail.name << how << "\n" << describeParts(inParts);
        EXPECT_TRUE(done[i].selected.left(12).contains(QStringLiteral("10:")) &&
                    done[i].selected.contains(QStringLiteral("line 2899:")))
            << mail.name << how << ": " << done[i].selected.left(40).toStdString();
        if (sticks && mail.text.find("position:sticky") != std::string::npos) {
            EXPECT_TRUE(done[i].fixedTop >= 0 && done[i].fixedTop < 20)
                << mail.name << how << ": the sticky header at " << done[i].fixedTop;
        }
    }
    EXPECT_NEAR(done[0].fixedTop, done[1].fixedTop, 0.5) << mail.name;
    EXPECT_EQ(done[0].selected.size(), done[1].selected.size()) << mail.name;
    EXPECT_EQ(differentPixels(done[0].drawn, done[1].drawn, shotName(where, mail.name, "shift_click")),
              0)
        << mail.name;
}

} // namespace samemail
