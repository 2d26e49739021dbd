#pragma once
// A page of the HTML-view layer on the shared profile (HtmlProfile.h). It
// makes no navigation of its own accord: it loads only what showHtml hands
// it (and reloads that); a clicked link is announced through linkClicked and
// never followed; meta refreshes, form posts, frames navigating and windows
// opened by the content are refused.

#include <QByteArray>
#include <QHash>
#include <QUrl>
#include <QWebEnginePage>

#include <functional>
#include <memory>

class QPageLayout;

class HtmlPage : public QWebEnginePage {
    Q_OBJECT
public:
    // Needs HtmlProfile::isAvailable().
    explicit HtmlPage(QObject *parent = nullptr);
    ~HtmlPage() override;

    // Shows `html` (any size) through the layer's scheme; an empty text
    // shows an empty page. A large text is held out of sight while it loads
    // and laid out once it has all come (kHeldBytes in the source says why);
    // its load ends (LoadStep::Ended) when it can be drawn, and the document is then
    // the text's own (the hold is of an id no text can know). One load runs at a time: a text handed while another
    // loads waits for that load to end and replaces any text still waiting
    // (WebEngine, given a second load in the middle of the first, at times
    // finishes the first and drops the second); the load it waits for is
    // stopped once WebEngine has started it.
    void showHtml(const QString &html);
    // Whether showHtml holds `html` out of sight while it loads (a text of
    // its size takes more than a moment).
    static bool isHeld(const QString &html);
    // Loads the newest text again (after a load that failed).
    void reloadContent();
    // The URL of the newest text handed to showHtml (empty before the first).
    QUrl contentUrl() const { return m_waiting.isEmpty() ? m_own : m_waiting; }
    // Whether a text of ours is loading (or waiting for another to end).
    bool isLoading() const { return m_loading; }
    // Whether the newest text is a large one held out of sight while it
    // loads (or waits for an earlier load to end).
    bool isHolding() const { return m_loading && (m_waiting.isEmpty() ? m_ownHeld : m_waitingHeld); }
    // The id of the hold of the newest text handed to showHtml, empty when
    // that text is not held: the program's own scripts that edit a held
    // document tell the hold's attributes from the text's own by it.
    QByteArray newestHoldId() const { return m_holds.value(contentUrl().toString()).id; }
    // The start of the newest held text that decides the style of its root
    // (null when no tag of it may give the root one), taken: the reveal then
    // leaves the root with no style, the taker having put the text's own
    // style for its root where it belongs. Parsed alone, that start gives
    // the root the style the whole text gives it.
    QString takeNewestHeldText();

    // A large text held out of sight is put into parts before it is laid
    // out, each laid out only when it comes near the screen (off by
    // default; see textparts.js): its first screen then costs about one
    // screen's layout, whatever its size, and it draws, scrolls and prints
    // as the text laid out whole.
    void setLaysOutInParts(bool parts) { m_inParts = parts; }
    // Whether the text shown was put into parts.
    bool hasParts() const { return m_parts && !m_loading; }
    // Once the text in parts is shown, each part not yet laid out is laid
    // out once, a few at a time, and its height kept: until then the page's
    // height (and its width, where a line out of sight is wider than the
    // page) are estimates. Settled: every part has its measured height
    // (`settled` is emitted when a settling ends). The view calls
    // settleParts again when its width changes (the lines wrap anew).
    bool partsSettled() const { return hasParts() && m_settled && !m_settling; }
    void settleParts();
    // The attribute that marks the parts of the newest text, empty when it
    // is not put into parts: the program's own readers of the document take
    // the parts out by it (textpartsundone.js).
    QString newestPartMark() const;

    // The engine's own PDF of the newest text (its text stays text, every
    // line in order), made without waiting for anything: once the text has
    // loaded, `prepare` (if any) runs (the caller's edits of the page for the
    // print, made through CallPageFunction), a text in parts is laid out
    // whole, and the PDF is asked for. `done` runs from the event loop with
    // the PDF, or with an empty array when none can come: a print of the
    // page is out already or was lost, the renderer ended, a load that is
    // none of the page's texts started (WebEngine drops the print then).
    // Nothing is answered once the page is deleted. However long a large
    // text takes, no clock ends it: the caller lets the person cancel.
    void printWhenLoaded(const QPageLayout &layout, std::function<void()> prepare,
                         std::function<void(const QByteArray &pdf)> done);

    // Printing (printWhenLoaded calls these).
    // WebEngine drops a print when a load of its page starts during it, and
    // one asked for while a load runs, and after that never prints that
    // page again. So between beginPrint and endPrint texts handed to
    // showHtml and reloads wait, and start when the print has ended.
    void beginPrint();
    // `answered`: WebEngine answered the print; false marks the page as one
    // that prints no more.
    void endPrint(bool answered);
    bool isPrinting() const { return m_printing; }
    // False once WebEngine lost a print of this page.
    bool canPrint() const { return !m_printLost; }

    // How far a load of the newest text has come, reported to the page's
    // view only (HtmlView turns it into its one load stage, which everyone
    // else reads). Loads of texts that a newer one replaced report nothing
    // after their start, and nor do the refused navigations of the content
    // (a meta refresh); loadFinished still reports every load.
    enum class LoadStep {
        Read,    // read whole (`ok` false: its load failed, the document holds
                 // what came): what is asked of the page now (an editor's
                 // edits) runs before the text is laid out, a held text still
                 // out of sight
        Edited,  // a held text has taken those edits and is laid out now
        Ended,   // no text of ours loads any more: the newest can be drawn
    };
    Q_ENUM(LoadStep)

signals:
    // A link of the content was clicked (also one meant for a new window).
    void linkClicked(const QUrl &url);
    void loadStepped(HtmlPage::LoadStep step, bool ok);
    // The text in parts has settled (partsSettled).
    void settled();

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int line,
                                  const QString &source) override;

private:
    void start(const QUrl &url, bool held);
    void onLoadFinished(bool ok);
    void reveal(bool ok);
    void endLoad(bool ok);
    void settleStep();

    QUrl m_own;      // the text loading or shown
    QUrl m_waiting;  // the newest text, while m_own still loads
    bool m_loading = false;
    bool m_started = false;  // WebEngine reported the running load's start
    bool m_ownHeld = false;  // m_own is held out of sight while it loads
    bool m_waitingHeld = false;
    bool m_finishing = false;  // m_own was read and is being edited and laid out
    struct Hold {
        QByteArray id;   // of the hold's attribute
        QString source;  // the start of the text that styles its root (else null)
    };
    QHash<QString, Hold> m_holds;  // of each held text, by its URL
    quint64 m_loadNumber = 0;
    bool m_inParts = false;
    bool m_parts = false;     // the newest text was put into parts
    bool m_settling = false;  // a step of settling them is out
    bool m_settled = false;
    bool m_printing = false;
    bool m_printLost = false;
    bool m_reloadAfterPrint = false;  // a reload was asked for while printing
    // WebEngine answers the scripts still out when the page is deleted,
    // from its own destructor, after this part of the page is gone: the
    // answers find this token gone and touch nothing.
    std::shared_ptr<char> m_alive = std::make_shared<char>();
};
