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
}

HtmlPage::~HtmlPage()
{
    HtmlProfile::withdraw(m_own);
}

void HtmlPage::showHtml(const QString &html)
{
    const QUrl previous = m_own;
    m_own = HtmlProfile::publish(html.toUtf8());
    load(m_own);
    HtmlProfile::withdraw(previous);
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
