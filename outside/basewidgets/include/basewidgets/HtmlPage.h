#pragma once
// A page of the HTML-view layer on the shared profile (HtmlProfile.h). It
// makes no navigation of its own accord: it loads only what showHtml hands
// it (and reloads that); a clicked link is announced through linkClicked and
// never followed; meta refreshes, form posts, frames navigating and windows
// opened by the content are refused.

#include <QByteArray>
#include <QUrl>
#include <QWebEnginePage>

class HtmlPage : public QWebEnginePage {
    Q_OBJECT
public:
    // Needs HtmlProfile::isAvailable().
    explicit HtmlPage(QObject *parent = nullptr);
    ~HtmlPage() override;

    // Shows `html` (any size) through the layer's scheme; an empty text
    // shows an empty page. The load ends with loadFinished as usual.
    void showHtml(const QString &html);
    // The URL of the content shown last (empty before the first showHtml).
    QUrl contentUrl() const { return m_own; }

signals:
    // A link of the content was clicked (also one meant for a new window).
    void linkClicked(const QUrl &url);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int line,
                                  const QString &source) override;

private:
    QUrl m_own;
};
