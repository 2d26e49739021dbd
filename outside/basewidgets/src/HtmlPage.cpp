// A page that shows what it is given and goes nowhere by itself.
#include "basewidgets/HtmlPage.h"

#include "basewidgets/HtmlProfile.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QWidget>
#include <QWebEngineScript>
#include <QWebEngineSettings>

#include <cstring>

namespace {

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
// comes as the first tag of the root; an HTML parser merges the attributes of
// the mail's own root tags into it and drops those the root has already, so
// the mail's own style for the root is carried in an attribute of the hold's
// and put back by the reveal. Both attributes are named by an id made anew
// for each text, so no mail can name them; the reveal removes them, so the
// document is the text's own again and nothing of the hold is read back.
// (Hiding the page instead stalled texts of 5 MB in WebEngine.)
QByteArray holdId()
{
    return QByteArray::number(QRandomGenerator::global()->generate64(), 16);
}

bool isTagEnd(char c)
{
    return std::strchr(" \t\r\n\f/>", c) != nullptr && c != '\0';
}

// The style attribute the mail gives its root, as it stands in the text
// (with its quotes): that of the first of its root tags that has one, read
// as an HTML parser reads a tag's attributes; empty when none has. A style
// attribute of no value gives "\"\"".
QByteArray rootStyle(const QByteArray &html, int from)
{
    const int size = html.size();
    const auto space = [&](int i) { return i < size && html[i] != '\0' && std::strchr(" \t\r\n\f", html[i]); };
    int at = from;
    for (;;) {
        at = html.indexOf('<', at);
        if (at < 0 || at + 5 >= size)
            return QByteArray();
        if (qstrnicmp(html.constData() + at + 1, "html", 4) != 0 || !isTagEnd(html[at + 5])) {
            ++at;
            continue;
        }
        at += 5;
        // The tag's attributes, up to its end.
        while (at < size) {
            while (at < size && (space(at) || html[at] == '/'))
                ++at;
            if (at >= size || html[at] == '>')
                break;
            const int nameStart = at;
            ++at;  // a name may begin with '='
            while (at < size && !space(at) && html[at] != '/' && html[at] != '>' && html[at] != '=')
                ++at;
            const bool style = qstrnicmp(html.constData() + nameStart, at - nameStart, "style", 5) == 0;
            while (space(at))
                ++at;
            QByteArray value = "\"\"";
            if (at < size && html[at] == '=') {
                ++at;
                while (space(at))
                    ++at;
                const int valueStart = at;
                if (at < size && (html[at] == '"' || html[at] == '\'')) {
                    const int close = html.indexOf(html[at], at + 1);
                    if (close < 0)
                        return QByteArray();  // the rest of the text is the value: nothing shows
                    at = close + 1;
                } else {
                    while (at < size && !space(at) && html[at] != '>')
                        ++at;
                }
                if (at > valueStart)
                    value = html.mid(valueStart, at - valueStart);
            }
            if (style)
                return value;
        }
    }
}

QByteArray holdTag(const QByteArray &id, const QByteArray &mailStyle)
{
    QByteArray tag = "<html style=\"display:none !important\" data-orvana-hold-" + id;
    if (!mailStyle.isEmpty())
        tag += " data-orvana-style-" + id + "=" + mailStyle;
    return tag + " >";
}

QString revealScript(const QByteArray &id)
{
    return QStringLiteral("(function () { var root = document.documentElement;"
                          " if (!root) return 0;"
                          " if (root.hasAttribute('data-orvana-hold-%1')) {"
                          "  root.removeAttribute('data-orvana-hold-%1');"
                          "  var own = root.getAttribute('data-orvana-style-%1');"
                          "  root.removeAttribute('data-orvana-style-%1');"
                          "  if (own === null) root.removeAttribute('style'); else root.setAttribute('style', own);"
                          " }"
                          " return root.offsetHeight; })()")
        .arg(QString::fromLatin1(id));
}

// The end of a comment that starts at `at`, as an HTML parser ends it:
// "<!-->" and "<!--->" end at once, else the first "-->" or "--!>"; -1
// when it never ends.
int commentEnd(const QByteArray &html, int at)
{
    if (html.mid(at + 4, 1) == ">")
        return at + 5;
    if (html.mid(at + 4, 2) == "->")
        return at + 6;
    const int plain = html.indexOf("-->", at + 4);
    const int bang = html.indexOf("--!>", at + 4);
    if (plain < 0 && bang < 0)
        return -1;
    if (bang < 0 || (plain >= 0 && plain < bang))
        return plain + 3;
    return bang + 4;
}

// Where the hold goes: after a leading doctype, with what may stand before
// one (a byte order mark, white space, comments, an XML declaration); a
// doctype after the hold would be ignored and the page shown in quirks mode.
// Without a doctype, at the start.
int holdPosition(const QByteArray &html)
{
    const int size = html.size();
    int at = html.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    for (;;) {
        while (at < size && html[at] != '\0' && std::strchr(" \t\r\n\f", html[at]))
            ++at;
        int end = -1;
        if (html.mid(at, 4) == "<!--")
            end = commentEnd(html, at);
        else if (html.mid(at, 2) == "<?")
            end = html.indexOf('>', at) < 0 ? -1 : html.indexOf('>', at) + 1;
        else
            break;
        if (end < 0)
            return 0;
        at = end;
    }
    if (html.mid(at, 9).toLower() != "<!doctype")
        return 0;
    const int end = html.indexOf('>', at);
    return end < 0 ? 0 : end + 1;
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
    HtmlProfile::withdraw(m_own);
    HtmlProfile::withdraw(m_waiting);
}

void HtmlPage::showHtml(const QString &html)
{
    QByteArray bytes = html.toUtf8();
    const bool held = bytes.size() >= kHeldBytes;
    const QByteArray id = held ? holdId() : QByteArray();
    if (held) {
        const int at = holdPosition(bytes);
        bytes.insert(at, holdTag(id, rootStyle(bytes, at)));
    }
    const QUrl url = HtmlProfile::publish(bytes);
    if (held)
        m_holdIds.insert(url.toString(), id);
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
    ++m_loadNumber;
    load(m_own);
    if (m_ownHeld)
        hold();
}

void HtmlPage::start(const QUrl &url, bool held)
{
    m_reloadAfterPrint = false;
    const QUrl previous = m_own;
    m_own = url;
    m_ownHeld = held;
    m_loading = true;
    m_started = false;
    ++m_loadNumber;
    load(m_own);
    if (held)
        hold();
    else
        release();
    m_holdIds.remove(previous.toString());
    HtmlProfile::withdraw(previous);
}

void HtmlPage::hold()
{
    m_holding = true;
}

void HtmlPage::release()
{
    m_holding = false;
}

void HtmlPage::onLoadFinished(bool ok)
{
    // No text of ours was loading: this is the end of a navigation the page
    // refused (a meta refresh of the content, which WebEngine reports as a
    // failed load) or of a jump within the page. What shows stays shown; a
    // listener that took it for the content's failure reloaded the text,
    // met the refresh again and ended with an empty page. The same holds
    // while a loaded text is being laid out.
    if (!m_loading || m_revealing)
        return;
    m_started = false;
    // A held text that a newer one replaced is not worth its layout; one
    // that failed is shown as far as it came.
    if (m_ownHeld && m_waiting.isEmpty())
        reveal(ok);
    else
        endLoad(ok);
}

void HtmlPage::reveal(bool ok)
{
    m_revealing = true;
    QPointer<HtmlPage> self(this);
    const quint64 number = m_loadNumber;
    runJavaScript(revealScript(m_holdIds.value(m_own.toString())), QWebEngineScript::ApplicationWorld, [self, number, ok](const QVariant &) {
        if (self && self->m_revealing && self->m_loadNumber == number)
            self->endLoad(ok);
    });
}

void HtmlPage::endLoad(bool ok)
{
    m_loading = false;
    m_started = false;
    m_revealing = false;
    if (!m_waiting.isEmpty()) {
        const QUrl next = m_waiting;
        m_waiting.clear();
        start(next, m_waitingHeld);
        return;
    }
    release();
    emit contentLoaded(ok);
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
