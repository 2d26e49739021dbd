#pragma once
// The view of the HTML-view layer: a QWebEngineView holding an HtmlPage on
// the shared profile, for mail bodies and the composer's editor. Without
// WebEngine (HtmlProfile::isAvailable() false) it is a blank widget that
// still remembers what it was given, so panes built on it work everywhere.
//
//   HtmlView view;                      // InitHtmlViews() ran in main()
//   view.showHtml(html);                // links go to OpenLink (LinkPolicy.h)
//   WebWaitForLoad(view.htmlPage());    // or connect loadFinished
//   WebRunScript(view.htmlPage(), "document.body.innerText", &text);

#include "basewidgets/HtmlPage.h"

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QWebEngineView>

class QMovie;

class HtmlView : public QWebEngineView {
    Q_OBJECT
public:
    // How far the newest text has come: one state, kept here and announced
    // by loadStageChanged alone, that the cover, an editor's held keys, the
    // reader and the writer read.
    // A text goes Loading, Editing, LayingOut (held texts only), Opening,
    // Shown; showHtml starts it again from Loading.
    enum class LoadStage {
        Awaited,    // its owner waits for a text still on its way
        Loading,    // WebEngine reads the text (a large one out of sight)
        Editing,    // read whole: the owner's edits go in before it is laid out
        LayingOut,  // a held text is laid out once, its hold lifted
        Opening,    // laid out: an editor hands over the keys typed meanwhile
        Shown,      // drawn; an editor takes the keys
    };
    Q_ENUM(LoadStage)

    explicit HtmlView(QWidget *parent = nullptr);
    ~HtmlView() override;

    LoadStage loadStage() const { return m_stage; }
    static const char *loadStageName(LoadStage stage);
    // Whether the load of the text that shows failed (it shows what came).
    bool loadFailed() const { return m_failed; }
    // The owner waits for a text still on its way (Awaited until showHtml).
    void awaitContent();
    // Loads the newest text again (after a load that failed).
    void reloadContent();
    // A text whose load failed is loaded once more before it is shown (off
    // by default: an editor's edits went into the first try).
    void setReloadsOnFailure(bool reload) { m_reloadsOnFailure = reload; }

    // The view's page; null without WebEngine. Use this, never page(),
    // which would make a page on WebEngine's default profile.
    HtmlPage *htmlPage() const { return m_page; }

    // Shows `html` (HtmlPage::showHtml); "" gives an empty page.
    void showHtml(const QString &html);
    // The text handed to showHtml last.
    QString shownHtml() const { return m_html; }

    // Whether a clicked link goes to OpenLink (on by default); linkClicked
    // is emitted either way.
    void setOpensLinks(bool open) { m_opensLinks = open; }

    // `filter` sees the events of the view and of the widget WebEngine puts
    // inside it, which takes the mouse, wheel and key events (that widget is
    // made anew when the page's renderer restarts). Context menus reach the
    // filter on the view itself, once WebEngine knows what was clicked
    // (QWebEnginePage::contextMenuData); unhandled, no menu opens.
    void installInputFilter(QObject *filter);
    // Whether the context-menu event the filter sees on the view is
    // WebEngine's request. The input widget's own event of a right-click is
    // handed up to the view too, before WebEngine knows what was clicked:
    // a menu opened for it would show what was clicked the time before.
    bool isPageMenuRequest() const { return m_pageMenuRequest; }
    // The widget that takes input now: WebEngine's, else the view.
    QWidget *inputWidget() const;

    // Gives out the selection by the clipboard as the page shows it
    // (CopiedText.js: nothing of the program's, nothing hidden, nothing
    // that loads or runs), its pictures of this computer's files as data
    // (a lone picture also as an image); `cut` then takes it out of an
    // editable text. The copy and cut keys do this in every view.
    void copySelection(bool cut = false);

    // The size of the whole document; WebEngine reports it a little after
    // the load (contentsSizeChanged).
    QSize contentsSize() const;

    // A cover over the whole view, opaque in the view's background, that
    // keeps the page out of sight: a page still drawn from an earlier text
    // (WebEngine shows the old page until the new one draws) cannot pass for
    // the text being loaded. Its sign, a text in its middle, says what is
    // awaited ("" for none); its owner may put further signs on it (children
    // of coverWidget). Nothing of the cover is in the document. The view
    // lifts it when its newest text is shown (LoadStage::Shown); a cover put
    // on while nothing loads stays until the next text is shown.
    void cover(const QString &sign = QString());
    // A turning picture above the sign, shown and run while the cover is;
    // the view does not own it.
    void setCoverPicture(QMovie *picture);
    QLabel *coverPictureLabel() const { return m_coverPicture; }
    bool isCovered() const;
    // The sign the cover shows ("" while uncovered).
    QString coverSign() const;
    QWidget *coverWidget() const;
    // The label of the sign, for its owner's alignment and margins.
    QLabel *coverSignLabel() const { return m_coverSign; }

signals:
    void loadStageChanged(HtmlView::LoadStage stage);
    void linkClicked(const QUrl &url);
    void contentsSizeChanged(const QSize &size);

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    void setLoadStage(LoadStage stage);
    // The newest text is shown (`ok` false: its load failed, it shows what
    // came): the stage becomes Shown and the cover is lifted.
    void showText(bool ok);
    // The newest text has been read whole: an owner's edits go in now,
    // before it is laid out. Nothing by default.
    virtual void editText(bool ok);
    // The newest text has been laid out: Shown by default; an editor hands
    // over its held keys first.
    virtual void openText(bool ok);

private:
    void onLoadStepped(HtmlPage::LoadStep step, bool ok);
    void uncover();

    class CopyKeys;

    HtmlPage *m_page = nullptr;
    QString m_html;
    bool m_opensLinks = true;
    bool m_pageMenuRequest = false;  // WebEngine's menu request is being handed on
    QList<QPointer<QObject>> m_filters;
    QWidget *m_cover = nullptr;
    QLabel *m_coverSign = nullptr;
    QLabel *m_coverPicture = nullptr;
    LoadStage m_stage = LoadStage::Shown;
    bool m_failed = false;
    bool m_reloadsOnFailure = false;
    bool m_reloaded = false;  // the newest text failed once and was loaded again
};
