// A page that shows what it is given and goes nowhere by itself.
#include "basewidgets/HtmlPage.h"

#include "basewidgets/HtmlProfile.h"
#include "basewidgets/PageScripts.h"

#include "PageInstructions.h"

#include "textcodec/TagReader.h"

#include <QJsonArray>
#include <QPageLayout>
#include <QPointer>
#include <QRandomGenerator>
#include <QStringView>
#include <QTimer>
#include <QWidget>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include <algorithm>
#include <string_view>
#include <utility>

namespace {

namespace tagreader = textcodec::tagreader;

// A text's units as the tag reader reads them.
std::u16string_view unitsOf(const QString &text)
{
    return std::u16string_view(QStringView(text).utf16(), size_t(text.size()));
}

// A text of this size or more is held out of sight while WebEngine parses it
// and laid out once when it has all come. Drawn as it came, a long block of
// text (a plain-text mail is one block of lines joined by <br>) was laid out
// whole again after every slice the parser took, so its load grew with the
// square of its size: 2.5 MB took 25 s and 5 MB over a minute, where the
// parse and one layout take a few seconds.
constexpr int kHeldBytes = 256 * 1024;

// The hold is the root element's own style, display:none marked important:
// no style sheet outweighs an element's own important style, whatever its
// selector, so a mail's display rules cannot show the text early. The hold
// comes as the first tag of the root, with an attribute named by an id made
// anew for each text (no mail can name it). An HTML parser merges the
// attributes of the mail's own root tags into that root and drops those it
// has already, so the mail's own style for the root is lost to the page;
// the reveal asks the renderer's own parser for it, parsing the text alone
// (as the page would have without the hold; only as far as rootStyleReach
// says), and puts it back. Which tags a
// parser makes depends on where they stand (a comment, an attribute, a
// <textarea> or <style> text, a template, an <svg>, a CDATA section make
// none), so no reading of the text here could tell it. The reveal removes
// the hold's attribute: the root is then the one the parser built for the
// text, and nothing of the hold is read back.
// (Hiding the page instead stalled texts of 5 MB in WebEngine.)
QByteArray holdId()
{
    return QByteArray::number(QRandomGenerator::global()->generate64(), 16);
}

QByteArray holdTag(const QByteArray &id)
{
    return "<html style=\"display:none !important\" data-orvana-hold-" + id + " >";
}

// How much of the text decides the style of its root: up to the end of the
// last of its "<html" tags, read as the tokenizer reads a tag's attributes,
// that has a style; 0 when none has one. Only that much is parsed again at
// the reveal (a second parse of a whole large text cost seconds). A parser
// reads a text's start as it reads the whole text, and the root takes the
// style of the first root tag it meets with one, so the start up to that
// tag gives the root the style the whole gives it. A tag that stands where
// the parser makes none (in a comment, a script, ...) counts too: that
// costs a longer start, never a style. Each "<html" is read to its own
// tag's end, which a text of many such beginnings puts far away for each:
// past twice the text's length read, the whole text is parsed again rather
// than read on.
int rootStyleReach(const QString &html)
{
    const int end = html.size();
    int reach = 0;
    qint64 read = 0;
    const QLatin1String open("<html");
    const std::u16string_view units = unitsOf(html);
    for (int at = html.indexOf(open, 0, Qt::CaseInsensitive); at >= 0;
         at = html.indexOf(open, at + 1, Qt::CaseInsensitive)) {
        if (!tagreader::TagNamedAt(units, at + 1, "html"))
            continue;  // another tag's name
        const tagreader::Tag tag = tagreader::ReadTag(units, at + 1);
        const int tagEnd = tag.end < 0 ? end : tag.end;
        if (tag.has(units, "style"))
            reach = std::max(reach, tagEnd);
        read += tagEnd - at;
        if (read > 2 * qint64(end))
            return end;
    }
    return reach;
}

// The attribute of the parts of the held text of `id`.
QString partMark(const QByteArray &id)
{
    return QStringLiteral("data-orvana-part-") + QString::fromLatin1(id);
}

// How long one step of settling the parts may keep the renderer from
// drawing and answering keys, in ms.
constexpr int kSettleStepMs = 25;

// Where the hold goes: after a leading doctype, with what the parser lets
// stand before one (white space, comments, the bogus ones among them such as
// an XML declaration, a "</>"); a doctype after the hold would be ignored and
// the page shown in quirks mode. Without a doctype, at the start. (The page
// goes to the engine after a byte-order mark of its own: one the text starts
// with is a character, before which no doctype counts.)
int holdPosition(const QString &html)
{
    const int size = html.size();
    const std::u16string_view units = unitsOf(html);
    int at = 0;
    for (;;) {
        while (at < size && tagreader::IsSpace(units[size_t(at)]))
            ++at;
        if (at >= size || html[at] != QLatin1Char('<'))
            return 0;
        const tagreader::Markup markup = tagreader::MarkupAt(units, at);
        if (markup.token == tagreader::Token::Doctype)
            return markup.ended ? markup.end : 0;
        if (!markup.ended || (markup.token != tagreader::Token::Comment && markup.token != tagreader::Token::Nothing))
            return 0;
        at = markup.end;
    }
}

// Stands in for a window the content wants opened (a link with a target):
// hands the link to the page that asked and goes away.
class LinkCatcher : public QWebEnginePage {
public:
    explicit LinkCatcher(HtmlPage *opener) : QWebEnginePage(opener->profile(), opener), m_opener(opener) {}

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override
    {
        if (m_opener && !url.isEmpty())
            emit m_opener->linkClicked(url);
        deleteLater();
        return false;
    }

private:
    QPointer<HtmlPage> m_opener;
};

} // namespace

HtmlPage::HtmlPage(QObject *parent) : QWebEnginePage(HtmlProfile::profile(), parent)
{
    settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    // What a selection gives out by the clipboard or a drag, and what a paste
    // brings in, in every document the page shows (CopiedText.js), without
    // anything that loads or runs (LoadsOrRuns.js, which the saved text's
    // writing and the quote's rewrite take too).
    AddPageScripts(this, {QStringLiteral(":/basewidgets/HeldText.js"), QStringLiteral(":/basewidgets/textpartsrules.js"),
                          QStringLiteral(":/basewidgets/textparts.js"), QStringLiteral(":/basewidgets/LoadsOrRuns.js"),
                          QStringLiteral(":/basewidgets/CopiedText.js")});
    // Connected first, so that the next text is under way before anyone
    // else hears of the load that ended.
    connect(this, &QWebEnginePage::loadFinished, this, &HtmlPage::onLoadFinished);
    connect(this, &QWebEnginePage::loadStarted, this, [this] { m_started = m_loading; });
    // A renderer that dies in the middle of a load (or of its layout) may
    // never report its end.
    connect(this, &QWebEnginePage::renderProcessTerminated, this, [this] {
        if (m_loading)
            endLoad(false);
    });
}

HtmlPage::~HtmlPage()
{
    // WebEngine may still report the load's end while it takes the page down.
    disconnect(this, nullptr, this, nullptr);
    HtmlProfile::withdraw(m_own);
    HtmlProfile::withdraw(m_waiting);
}

void HtmlPage::showHtml(const QString &text)
{
    // What the text tells the page it stands in (a policy, a refresh, a
    // base) would act on the program's own page too: it is said to no one.
    const QString html = DisarmPageInstructions(text);
    QByteArray bytes = html.toUtf8();
    const bool held = bytes.size() >= kHeldBytes;
    const QByteArray id = held ? holdId() : QByteArray();
    if (held)
        bytes.insert(html.leftRef(holdPosition(html)).toUtf8().size(), holdTag(id));
    const QUrl url = HtmlProfile::publish(bytes);
    if (held) {
        const int reach = rootStyleReach(html);
        m_holds.insert(url.toString(), Hold{id, reach > 0 ? html.left(reach) : QString()});
    }
    if (!m_loading && !m_printing) {
        start(url, held);
        return;
    }
    HtmlProfile::withdraw(m_waiting);
    m_waiting = url;
    m_waitingHeld = held;
    m_reloadAfterPrint = false;
    // The text loading now is wanted no more: stopped, so that the newest
    // does not wait for it (the empty page of a body still being read took
    // up to a second at times, and every body asked for meanwhile waited).
    // Its end, reported as a failure, starts the newest. A load that has not
    // started yet is left alone: stopped then, it never reports an end; so is
    // one being laid out, whose end comes with the layout.
    if (m_loading && m_started)
        triggerAction(QWebEnginePage::Stop);
}

bool HtmlPage::isHeld(const QString &html)
{
    // A character takes one to three bytes of UTF-8 (a surrogate pair two
    // characters for four bytes).
    if (html.size() >= kHeldBytes)
        return true;
    if (html.size() * 3 < kHeldBytes)
        return false;
    return html.toUtf8().size() >= kHeldBytes;
}

void HtmlPage::printWhenLoaded(const QPageLayout &layout, std::function<void()> prepare,
                               std::function<void(const QByteArray &pdf)> done)
{
    // Answered from the event loop, never inside the caller's call or one of
    // WebEngine's callbacks: the caller may open a dialog then.
    const auto answer = [this, done](const QByteArray &pdf) {
        QTimer::singleShot(0, this, [done, pdf] { done(pdf); });
    };
    if (m_loading) {
        // The newest text reports its end; a text handed meanwhile is the
        // newest then, and is waited for in turn.
        auto loaded = std::make_shared<QMetaObject::Connection>();
        *loaded = connect(this, &HtmlPage::loadStepped, this, [=](LoadStep step, bool) {
            if (step != LoadStep::Ended)
                return;
            disconnect(*loaded);
            printWhenLoaded(layout, prepare, done);
        });
        return;
    }
    if (m_printing || m_printLost) {
        answer(QByteArray());
        return;
    }
    beginPrint();
    if (prepare)
        prepare();
    // One end of the print, whichever sign comes first.
    struct Out {
        bool ended = false;
        QMetaObject::Connection terminated;
        QMetaObject::Connection loadStarted;
    };
    const auto out = std::make_shared<Out>();
    const std::weak_ptr<char> alive = m_alive;
    const auto end = [this, alive, out, answer](const QByteArray &pdf, bool answered) {
        if (alive.expired() || out->ended)
            return;
        out->ended = true;
        disconnect(out->terminated);
        disconnect(out->loadStarted);
        endPrint(answered);
        answer(pdf);
    };
    out->terminated = connect(this, &QWebEnginePage::renderProcessTerminated, this,
                              [end] { end(QByteArray(), false); });
    out->loadStarted = connect(this, &QWebEnginePage::loadStarted, this, [end] { end(QByteArray(), false); });
    // The caller's edits and the layout of the parts go in as scripts, which
    // the renderer runs in order; the print comes on another road, so it is
    // asked for once the last of them answered. A text in parts is laid out
    // whole first, or the parts out of sight would print blank (a text that
    // is not in parts answers at once).
    CallPageFunction(this, "orvanaPartsWhole", {},
                     [this, alive, out, end, layout](const QVariant &) {
                         if (alive.expired() || out->ended)
                             return;
                         printToPdf([end](const QByteArray &pdf) { end(pdf, true); }, layout);
                     });
}

void HtmlPage::beginPrint()
{
    m_printing = true;
}

void HtmlPage::endPrint(bool answered)
{
    if (!m_printing)
        return;
    m_printing = false;
    m_printLost = m_printLost || !answered;
    if (m_loading)
        return;
    if (!m_waiting.isEmpty()) {
        const QUrl next = m_waiting;
        m_waiting.clear();
        start(next, m_waitingHeld);
    } else if (m_reloadAfterPrint) {
        m_reloadAfterPrint = false;
        reloadContent();
    }
}

void HtmlPage::reloadContent()
{
    if (m_printing && !m_loading && m_waiting.isEmpty()) {
        m_reloadAfterPrint = true;
        return;
    }
    if (m_loading || m_printing || m_own.isEmpty())
        return;
    m_loading = true;
    m_started = false;
    m_parts = false;
    ++m_loadNumber;
    load(m_own);
}

void HtmlPage::start(const QUrl &url, bool held)
{
    m_reloadAfterPrint = false;
    m_parts = false;
    const QUrl previous = m_own;
    m_own = url;
    m_ownHeld = held;
    m_loading = true;
    m_started = false;
    ++m_loadNumber;
    load(m_own);
    m_holds.remove(previous.toString());
    HtmlProfile::withdraw(previous);
}

void HtmlPage::onLoadFinished(bool ok)
{
    // No text of ours was loading: this is the end of a navigation the page
    // refused (a meta refresh of the content, which WebEngine reports as a
    // failed load) or of a jump within the page. What shows stays shown; a
    // listener that took it for the content's failure reloaded the text,
    // met the refresh again and ended with an empty page. The same holds
    // while a loaded text is being finished.
    if (!m_loading || m_finishing)
        return;
    m_started = false;
    // A text that a newer one replaced is not worth finishing.
    if (!m_waiting.isEmpty()) {
        endLoad(ok);
        return;
    }
    // The newest text is read: its listeners' edits go in now, before it is
    // laid out (a listener may hand a newer text meanwhile). The renderer
    // runs scripts in the order they came: the answer to the one sent next
    // comes once the edits are in.
    m_finishing = true;
    QPointer<HtmlPage> self(this);
    emit loadStepped(LoadStep::Read, ok);
    if (!self)
        return;
    const quint64 number = m_loadNumber;
    const std::weak_ptr<char> alive = m_alive;
    runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld, [self, alive, number, ok](const QVariant &) {
        if (alive.expired() || !self || !self->m_finishing || self->m_loadNumber != number)
            return;
        // A held text is laid out now; one that failed is shown as far as
        // it came.
        if (self->m_ownHeld && self->m_waiting.isEmpty()) {
            emit self->loadStepped(LoadStep::Edited, ok);
            if (!alive.expired() && self && self->m_finishing && self->m_loadNumber == number)
                self->reveal(ok);
        } else {
            self->endLoad(ok);
        }
    });
}

QString HtmlPage::newestPartMark() const
{
    const QByteArray id = newestHoldId();
    return m_inParts && !id.isEmpty() ? partMark(id) : QString();
}

QString HtmlPage::takeNewestHeldText()
{
    const auto hold = m_holds.find(contentUrl().toString());
    return hold == m_holds.end() ? QString() : std::exchange(hold->source, QString());
}

void HtmlPage::reveal(bool ok)
{
    QPointer<HtmlPage> self(this);
    const quint64 number = m_loadNumber;
    const Hold hold = m_holds.value(m_own.toString());
    const std::weak_ptr<char> alive = m_alive;
    m_parts = false;
    m_settled = false;
    // Into parts first (textparts.js), then the hold lifted and the text laid
    // out once (HeldText.js).
    if (m_inParts && !hold.id.isEmpty())
        CallPageFunction(this, "orvanaLayOutInParts", {partMark(hold.id)}, [self, alive, number](const QVariant &count) {
            if (!alive.expired() && self && self->m_loadNumber == number)
                self->m_parts = count.toInt() > 0;
        });
    CallPageFunction(this, "orvanaReveal",
                     {QString::fromLatin1(hold.id), hold.source.isNull() ? QJsonValue() : QJsonValue(hold.source)},
                     [self, alive, number, ok](const QVariant &) {
                         if (!alive.expired() && self && self->m_finishing && self->m_loadNumber == number)
                             self->endLoad(ok);
                     });
}

void HtmlPage::endLoad(bool ok)
{
    m_loading = false;
    m_started = false;
    m_finishing = false;
    if (!m_waiting.isEmpty()) {
        const QUrl next = m_waiting;
        m_waiting.clear();
        start(next, m_waitingHeld);
        return;
    }
    emit loadStepped(LoadStep::Ended, ok);
    settleParts();
}

void HtmlPage::settleParts()
{
    if (!m_parts || m_settling || m_loading)
        return;
    m_settling = true;
    settleStep();
}

void HtmlPage::settleStep()
{
    QPointer<HtmlPage> self(this);
    const quint64 number = m_loadNumber;
    const std::weak_ptr<char> alive = m_alive;
    CallPageFunction(this, "orvanaPartsSettle", {kSettleStepMs}, [self, alive, number](const QVariant &left) {
        if (alive.expired() || !self)
            return;
        if (self->m_loadNumber != number || self->m_loading) {
            self->m_settling = false;
            return;
        }
        if (left.toInt() > 0) {
            // From the event loop: the renderer draws and takes keys between steps.
            QTimer::singleShot(0, self, [self, alive] {
                if (!alive.expired() && self)
                    self->settleStep();
            });
            return;
        }
        self->m_settling = false;
        self->m_settled = true;
        emit self->settled();
    });
}

bool HtmlPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    const bool own = isMainFrame && !m_own.isEmpty() && url.adjusted(QUrl::RemoveFragment) == m_own;
    if (type == NavigationTypeLinkClicked) {
        // A jump to an anchor of the page itself stays in the page.
        if (own && url.hasFragment())
            return true;
        emit linkClicked(url);
        return false;
    }
    return own && (type == NavigationTypeTyped || type == NavigationTypeReload);
}

QWebEnginePage *HtmlPage::createWindow(WebWindowType)
{
    return new LinkCatcher(this);
}

void HtmlPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &)
{
    // The content's messages are not the program's to log.
}
