// A page that shows what it is given and goes nowhere by itself.
#include "basewidgets/HtmlPage.h"

#include "basewidgets/HtmlProfile.h"

#include <QPointer>
#include <QWebEngineSettings>

namespace {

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
    // A renderer that dies in the middle of a load may never report its end.
    connect(this, &QWebEnginePage::renderProcessTerminated, this, [this] {
        if (m_loading)
            onLoadFinished(false);
    });
}

HtmlPage::~HtmlPage()
{
    HtmlProfile::withdraw(m_own);
    HtmlProfile::withdraw(m_waiting);
}

void HtmlPage::showHtml(const QString &html)
{
    const QUrl url = HtmlProfile::publish(html.toUtf8());
    if (!m_loading && !m_printing) {
        start(url);
        return;
    }
    HtmlProfile::withdraw(m_waiting);
    m_waiting = url;
    m_reloadAfterPrint = false;
    // The text loading now is wanted no more: stopped, so that the newest
    // does not wait for it (the empty page of a body still being read took
    // up to a second at times, and every body asked for meanwhile waited).
    // Its end, reported as a failure, starts the newest. A load that has not
    // started yet is left alone: stopped then, it never reports an end.
    if (m_loading && m_started)
        triggerAction(QWebEnginePage::Stop);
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
        start(next);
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
    load(m_own);
}

void HtmlPage::start(const QUrl &url)
{
    m_reloadAfterPrint = false;
    const QUrl previous = m_own;
    m_own = url;
    m_loading = true;
    m_started = false;
    load(m_own);
    HtmlProfile::withdraw(previous);
}

void HtmlPage::onLoadFinished(bool ok)
{
    // No text of ours was loading: this is the end of a navigation the page
    // refused (a meta refresh of the content, which WebEngine reports as a
    // failed load) or of a jump within the page. What shows stays shown; a
    // listener that took it for the content's failure reloaded the text,
    // met the refresh again and ended with an empty page.
    if (!m_loading)
        return;
    m_loading = false;
    m_started = false;
    if (!m_waiting.isEmpty()) {
        const QUrl next = m_waiting;
        m_waiting.clear();
        start(next);
        return;
    }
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
