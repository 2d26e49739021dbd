#pragma once
// The HTML editor of the writer and the signature editor: a view of the
// HTML-view layer whose body is editable. The program reads and changes the
// document with scripts of its own (page scripts stay off); pictures load
// only from allowed local files, nothing remote is fetched. Files dropped or
// pasted become sigAddAttachmentList, a pasted picture is kept as a PNG file
// and shown inline.
//
// Edits are applied in the order they are asked, once the document has
// been read and before it is laid out (HtmlView::LoadStage); the reading members wait for the answer (WebWait.h), as long as
// it takes, and tell a page that can no longer answer (its renderer ended)
// from an empty document through `ok`. Keys typed into the editor while a
// document loads wait and are given to it, in the order they came, once it
// has loaded and every edit asked before has been applied (the typing as
// the page's own editing commands, the rest as keys): nothing typed
// meanwhile is lost, scrolls a page that cannot be edited yet, or lands in
// text that an edit still to come moves (a reply's quote).
//
//   editor.setContent(body);           // loadStage() Shown once it takes keys
//   editor.insertHtml(quote);           // at the caret
//   bool ok = false;
//   const QString html = editor.getContent(&ok);
//   if (!ok) ...                         // no answer: keep what was stored

#include "basewidgets/HtmlView.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class QJsonArray;

class QWebViewEdit : public HtmlView {
    Q_OBJECT
public:
    // findText: mark every occurrence instead of selecting the next one.
    enum FindFlag { HighlightAllOccurrences = 8 };

    explicit QWebViewEdit(QWidget *parent = nullptr);
    ~QWebViewEdit() override;

    // The document becomes `html` (shown without its scripts, frames,
    // plugins and event handlers). Not a change of the user's: the modified
    // flag is left as it is. A picture of a local file whose path
    // `keepPicture` refuses loses its source.
    using PicturePolicy = std::function<bool(const QString &path)>;
    void setContent(const QString &html, const PicturePolicy &keepPicture = PicturePolicy());
    void setHtml(const QString &html);
    // Inserts `html` at the caret (the start of the body before the user
    // placed it) and marks the document modified.
    void insertHtml(const QString &html);
    // The body's whole content moves into the first element of `html`, after
    // that element's own content, and the element becomes the body's
    // content: a reply's citation around the original. The original's style
    // sheets and the look its root and body gave it go with it and apply
    // inside the citation alone; nothing of it paints outside the citation's
    // box. Marks the document modified.
    void wrapContent(const QString &html);

    // The whole document as one well-formed HTML file (UTF-8 charset,
    // attribute values in double quotes) without scripts, frames, plugins,
    // base or refresh elements, event handlers or javascript: URLs, and
    // without the parts a long text is laid out in when its page is told to
    // (HtmlPage::setLaysOutInParts).
    // What is given out is read back by the renderer's HTML parser, as every
    // reader of the standard reads it, as the document that was checked: the
    // same tree (so the same text when written again), with every sheet of a
    // quote selecting inside the quote. Where the document would be read
    // otherwise, it is mended first, at worst a quote kept as plain text
    // (leftOut tells what went).
    QString getContent(bool *ok = nullptr);
    QString getPlainText(bool *ok = nullptr);
    // Marks (HighlightAllOccurrences) or selects the next occurrence of
    // `text`, letter case ignored; whether there was one.
    bool findText(const QString &text, int flags = 0);
    // Replaces every occurrence of `word` in the document's text (never in
    // its markup) by `replacement`; how many there were, -1 without answer.
    int replaceText(const QString &word, const QString &replacement);
    // The first element matching the CSS selector gets `html` as its
    // content (none matching: nothing changes). Applied in order with the
    // other edits, without waiting for an answer.
    void setElementContent(const QString &selector, const QString &html);

    // What of the text taken in was left out so that every reader reads what
    // goes out as it shows here, since the last setContent: "shapes"
    // (markup another reader reads as something else), "hidden" (parts that
    // show nothing: templates, frames, old elements), "sheets" (a quote's
    // style rules), "plain" (a quote kept as plain text), "text" (the whole
    // text kept as plain text). Changes are announced by leftOutChanged.
    QStringList leftOut() const;

    void setModify(bool modified);
    bool isModify() const;
    // Whether the document handed to setContent has yet to load, be laid out
    // and take the keys typed meanwhile (LoadStage::Shown ends it); also while
    // a document is awaited (awaitContent: the document that shows now is not
    // the one to type into, and keys wait for the next setContent's). Edits
    // asked meanwhile wait in order and go in before the document is laid
    // out; the reading members wait for the document, holding input back.
    bool isLoading() const;

    QWebEngineView *getWebView() { return this; }

    // Where the default font comes from: family, size in points and colour
    // (the program's settings); empty texts take "Microsoft YaHei", 12 and
    // "#000000".
    using FontSource = std::function<void(QString &family, QString &size, QString &colour)>;
    static void setDefaultFontSource(FontSource source);
    // The folder where pasted pictures are kept: the source's (the program
    // keeps them for as long as a text names them), else one of its own.
    static QString pictureFolder();
    static void setPictureFolderSource(std::function<QString()> source);

signals:
    void sigAddAttachmentList(QStringList &fileNames);
    // A picture was pasted in, kept in the file of `url` (a file: URL).
    void picturePasted(const QString &url);
    void leftOutChanged();

public slots:
    void slotSetDefaultFont();

protected:
    bool eventFilter(QObject *object, QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void editText(bool ok) override;
    void openText(bool ok) override;

private:
    bool hasDocument() const;
    void keepTypingWaiting();
    void openInput(bool ok);
    void handOverKeys();
    // Calls a page function of the editor's scripts (PageScripts.h) once
    // the document can take it; ask waits for its answer.
    void call(const char *function);
    void call(const char *function, const QJsonArray &arguments,
              const std::function<void(const QVariant &)> &answer = nullptr);
    void noteLeftOut(const QVariant &kinds);
    bool ask(const char *function, const QJsonArray &arguments, QVariant *result);
    void applyPicturePolicy();
    void refusePictures();
    void allowPictures(const QString &html, const PicturePolicy &keep = PicturePolicy());
    void pasteClipboard();
    // The body's menu (cut, copy, paste, select all) at the place clicked.
    void showMenu(const QPoint &globalPosition);

    class Private;
    std::unique_ptr<Private> d;
};
