// The HTML editor over the HTML-view layer: an editable body changed by the
// program's own scripts, files and pictures taken from drops and pastes, and
// the document serialised clean for sending.
#include "basewidgets/QWebViewEdit.h"
#include "basewidgets/WidgetUtil.h"

#include "basewidgets/HtmlProfile.h"
#include "basewidgets/PageScripts.h"
#include "basewidgets/TextUtil.h"
#include "basewidgets/WebWait.h"

#include "textcodec/FileUrls.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QJsonValue>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <QUuid>
#include <QWebEngineScript>

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace {

QWebViewEdit::FontSource &fontSource()
{
    static QWebViewEdit::FontSource source;
    return source;
}

// Paths of local pictures named in `html` (file: sources of img elements).
QStringList localPictures(const QString &html)
{
    QStringList paths;
    for (const std::string &path : textcodec::PictureFilesIn(html.toStdString()))
        paths << QString::fromStdString(path);
    return paths;
}

bool isPicture(const QString &path)
{
    return QFileInfo(path).isFile() && !QImageReader::imageFormat(path).isEmpty();
}

// Shift, Control and their kin, pressed alone.
bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

// The typing at the head of the waiting keys as the editing commands a page
// runs for it (text, Enter, Backspace, Delete); its keys move from
// `waiting` to `taken`. The keys from the first other one on (a shortcut,
// an arrow, Tab, a composition under way) keep waiting, to be handed over
// as they came.
QJsonArray typingOf(std::vector<std::unique_ptr<QEvent>> &waiting, std::vector<std::unique_ptr<QEvent>> &taken)
{
    QJsonArray edits;
    const auto add = [&edits](const char *command, const QString &text = QString()) {
        if (text.size() && edits.size() && edits.last().toArray().at(0).toString() == QLatin1String("insertText")) {
            const QString before = edits.last().toArray().at(1).toString();
            edits.removeLast();
            edits.append(QJsonArray{QStringLiteral("insertText"), before + text});
            return;
        }
        edits.append(QJsonArray{QString::fromLatin1(command), text});
    };
    size_t count = 0;
    for (; count < waiting.size(); ++count) {
        const QEvent *event = waiting[count].get();
        if (event->type() == QEvent::KeyRelease)
            continue;
        if (event->type() == QEvent::InputMethod) {
            const auto *input = static_cast<const QInputMethodEvent *>(event);
            if (!input->preeditString().isEmpty() || input->replacementLength() != 0)
                break;
            if (!input->commitString().isEmpty())
                add("insertText", input->commitString());
            continue;
        }
        const auto *key = static_cast<const QKeyEvent *>(event);
        if (isModifierKey(key->key()))
            continue;
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            break;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            add(key->modifiers() & Qt::ShiftModifier ? "insertLineBreak" : "insertParagraph");
        else if (key->key() == Qt::Key_Backspace)
            add("delete");
        else if (key->key() == Qt::Key_Delete)
            add("forwardDelete");
        else if (!key->text().isEmpty() && key->text().at(0) >= QLatin1Char(' ') && key->text().at(0) != QChar(0x7f))
            add("insertText", key->text());
        else
            break;
    }
    std::move(waiting.begin(), waiting.begin() + std::ptrdiff_t(count), std::back_inserter(taken));
    waiting.erase(waiting.begin(), waiting.begin() + std::ptrdiff_t(count));
    return edits;
}

// Whether a keyboard event changes the text. Text typed through an input
// method (Chinese, for one) comes as its commit, not as key presses.
bool changesText(const QEvent *event)
{
    if (event->type() == QEvent::InputMethod)
        return !static_cast<const QInputMethodEvent *>(event)->commitString().isEmpty();
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    return !key->text().isEmpty() || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete
        || key->matches(QKeySequence::Cut);
}

// The keyboard's events that a loading document holds back.
bool isTyping(QEvent::Type type)
{
    return type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::InputMethod;
}

// A copy of a keyboard event, to be sent again when the document takes it.
std::unique_ptr<QEvent> copyTyping(const QEvent *event)
{
    if (event->type() == QEvent::InputMethod)
        return std::make_unique<QInputMethodEvent>(*static_cast<const QInputMethodEvent *>(event));
    const auto *key = static_cast<const QKeyEvent *>(event);
    auto copy = std::make_unique<QKeyEvent>(key->type(), key->key(), key->modifiers(), key->nativeScanCode(),
                                            key->nativeVirtualKey(), key->nativeModifiers(), key->text(),
                                            key->isAutoRepeat(), ushort(key->count()));
    copy->setTimestamp(key->timestamp());
    return std::unique_ptr<QEvent>(std::move(copy));
}

} // namespace

class QWebViewEdit::Private {
public:
    quint64 loadNumber = 0;  // of the last setContent, for answers that come late
    // Keys typed while the document could not take them, in order.
    std::vector<std::unique_ptr<QEvent>> waitingKeys;
    // Keys whose typing went to the page with the opening of its document;
    // waiting again, ahead of the rest, if that document never opens.
    std::vector<std::unique_ptr<QEvent>> typingSent;
    // The waiting keys are being handed to the page: they pass the filter.
    bool handingOver = false;
    bool modified = false;
    bool caretPlaced = false;
    // The text shown names a carriage return (NamesCarriageReturn).
    bool namesCarriageReturn = true;
    bool menuAsked = false;  // the menu is asked for or open
    // Held by the editor while it lives; answers of the page look at it.
    std::shared_ptr<char> alive = std::make_shared<char>();
    // Calls asked while no document could take them, in order.
    struct Call {
        const char *function;
        QJsonArray arguments;
        std::function<void(const QVariant &)> answer;
    };
    std::vector<Call> pending;
    PicturePolicy policy;
    bool picturesNoted = false;
    bool policyApplied = false;
    QStringList refused;
    QStringList leftOut;
};

QWebViewEdit::QWebViewEdit(QWidget *parent) : HtmlView(parent), d(std::make_unique<Private>())
{
    setOpensLinks(false);
    installInputFilter(this);
    AddPageScripts(htmlPage(), {QStringLiteral(":/basewidgets/EditorPage.js"),
                                QStringLiteral(":/basewidgets/QuoteSheets.js"),
                                QStringLiteral(":/basewidgets/ReadAlike.js"),
                                QStringLiteral(":/basewidgets/CiteOriginal.js"),
                                QStringLiteral(":/basewidgets/textpartsundone.js"),
                                QStringLiteral(":/basewidgets/textpartsfind.js"),
                                QStringLiteral(":/basewidgets/SavedTextCheck.js")});
    if (htmlPage()) {
        // A renderer that ended before the document took the keys answers
        // no more: the keys that waited go to the page that comes next.
        connect(htmlPage(), &QWebEnginePage::renderProcessTerminated, this, [this] {
            if (loadStage() == LoadStage::Opening) {
                ++d->loadNumber;
                keepTypingWaiting();
                openInput(false);
            }
        });
    }
    setContent(QString());
}

void QWebViewEdit::openText(bool ok)
{
    if (!ok) {
        openInput(false);
        return;
    }
    setLoadStage(LoadStage::Opening);
    // The page answers scripts still out when it is deleted, which is after
    // this editor's own end: the answer then finds the editor's token gone.
    const std::weak_ptr<char> alive = d->alive;
    const quint64 number = d->loadNumber;
    keepTypingWaiting();
    // Answered once the renderer has run every script sent before it: the
    // edits asked while the document loaded are then in it (orvanaOpenInput).
    CallPageFunction(htmlPage(), "orvanaOpenInput", {QJsonValue(typingOf(d->waitingKeys, d->typingSent))},
                     [this, alive, number](const QVariant &) {
                         if (alive.expired() || d->loadNumber != number || loadStage() != LoadStage::Opening)
                             return;
                         d->typingSent.clear();
                         openInput(true);
                     });
}

void QWebViewEdit::keepTypingWaiting()
{
    if (d->typingSent.empty())
        return;
    std::move(d->waitingKeys.begin(), d->waitingKeys.end(), std::back_inserter(d->typingSent));
    d->waitingKeys.swap(d->typingSent);
    d->typingSent.clear();
}

void QWebViewEdit::openInput(bool ok)
{
    // The keys held during the load reach the page before anyone hears that
    // it is shown: an owner may open a dialog then (the writer tells a failed
    // load so), whose event loop would hand newer keys to the page while
    // these still waited. A key handed over that starts a new load (none
    // does today) leaves the stage to that load.
    const quint64 number = d->loadNumber;
    QPointer<QWebViewEdit> self(this);
    d->handingOver = true;
    handOverKeys();
    if (!self || d->loadNumber != number)
        return;
    d->handingOver = false;
    showText(ok);
}

void QWebViewEdit::handOverKeys()
{
    // Sent as they came, to the widget that takes the keys now; a key that
    // meets a new load on its way waits again, behind the ones before it.
    std::vector<std::unique_ptr<QEvent>> keys;
    keys.swap(d->waitingKeys);
    QPointer<QWebViewEdit> self(this);
    for (const std::unique_ptr<QEvent> &event : keys) {
        if (!self)
            return;
        if (event->type() == QEvent::KeyPress) {
            // Announced first, as the keyboard's keys are: WebEngine takes
            // its editing commands (undo, select all) from the announcement.
            const auto *key = static_cast<const QKeyEvent *>(event.get());
            QKeyEvent announce(QEvent::ShortcutOverride, key->key(), key->modifiers(), key->nativeScanCode(),
                               key->nativeVirtualKey(), key->nativeModifiers(), key->text(), key->isAutoRepeat(),
                               ushort(key->count()));
            QCoreApplication::sendEvent(inputWidget(), &announce);
        }
        QCoreApplication::sendEvent(inputWidget(), event.get());
    }
}

void QWebViewEdit::editText(bool)
{
    call("orvanaMakeEditable");
    // No wait for an answer here: a wait inside WebEngine's load report
    // gets none until it runs out. The content's pictures are noted in the
    // page, ahead of what is inserted next, and judged on the first read.
    if (d->policy && !d->picturesNoted && htmlPage()->url() == htmlPage()->contentUrl()) {
        d->picturesNoted = true;
        call("orvanaNoteContentPictures");
    }
    refusePictures();
    const std::vector<Private::Call> calls = std::move(d->pending);
    d->pending.clear();
    for (const Private::Call &waiting : calls)
        call(waiting.function, waiting.arguments, waiting.answer);
}

QWebViewEdit::~QWebViewEdit()
{
    // The page outlives this part of the view (it is deleted with the
    // view's children): nothing it reports reaches the editor any more.
    d->alive.reset();
    if (htmlPage())
        htmlPage()->disconnect(this);
}

void QWebViewEdit::setDefaultFontSource(FontSource source)
{
    fontSource() = std::move(source);
}

namespace {

std::function<QString()> &pictureFolderSource()
{
    static std::function<QString()> source;
    return source;
}

} // namespace

void QWebViewEdit::setPictureFolderSource(std::function<QString()> source)
{
    pictureFolderSource() = std::move(source);
}

QString QWebViewEdit::pictureFolder()
{
    if (pictureFolderSource()) {
        const QString folder = pictureFolderSource()();
        if (!folder.isEmpty())
            return folder;
    }
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Orvana/EditorPictures");
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

void QWebViewEdit::allowPictures(const QString &html, const PicturePolicy &keep)
{
    // Asked before the content is shown: the layer serves a local picture
    // only once it was allowed.
    for (const QString &path : localPictures(html))
        if (isPicture(path) && (!keep || keep(path)))
            HtmlProfile::allowFile(path);
}

// Whether the document of the last setContent is there to take edits.
bool QWebViewEdit::hasDocument() const
{
    return loadStage() != LoadStage::Awaited && loadStage() != LoadStage::Loading;
}

void QWebViewEdit::call(const char *function)
{
    call(function, QJsonArray());
}

void QWebViewEdit::call(const char *function, const QJsonArray &arguments,
                        const std::function<void(const QVariant &)> &answer)
{
    if (!htmlPage())
        return;
    if (!hasDocument()) {
        d->pending.push_back({function, arguments, answer});
        return;
    }
    CallPageFunction(htmlPage(), function, arguments, answer);
}

void QWebViewEdit::noteLeftOut(const QVariant &kinds)
{
    bool grew = false;
    for (const QString &kind : kinds.toStringList()) {
        if (!d->leftOut.contains(kind)) {
            d->leftOut << kind;
            grew = true;
        }
    }
    if (grew)
        emit leftOutChanged();
}

QStringList QWebViewEdit::leftOut() const
{
    return d->leftOut;
}

bool QWebViewEdit::ask(const char *function, const QJsonArray &arguments, QVariant *result)
{
    if (!htmlPage())
        return false;
    // A load that ended with blocked parts reports failure but has a
    // document. While a document is awaited, the one that shows is read.
    if (htmlPage()->isLoading())
        WebWaitForContent(htmlPage());
    if (loadStage() == LoadStage::Loading)
        return false;
    // The content's picture rule holds for whatever is read, however the
    // page's load reports came in.
    applyPicturePolicy();
    return WebCallPageFunction(htmlPage(), function, arguments, result);
}

void QWebViewEdit::applyPicturePolicy()
{
    if (!htmlPage())
        return;
    // Judged on the content's own document, not on one still being replaced.
    if (d->policy && !d->policyApplied && htmlPage()->url() == htmlPage()->contentUrl()) {
        // The content's own pictures are judged once; pictures inserted later
        // (a signature's) are not the content's and keep their source.
        QVariant sources;
        if (!WebCallPageFunction(htmlPage(), "orvanaContentPictures", {}, &sources))
            return;
        d->policyApplied = true;
        for (const QVariant &value : sources.toList()) {
            const QString src = value.toString().trimmed();
            const QUrl url(src);
            if (url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) == 0
                && !d->policy(url.toLocalFile()))
                d->refused << src;
        }
    }
    refusePictures();
}

void QWebViewEdit::refusePictures()
{
    if (d->refused.isEmpty())
        return;
    call("orvanaRefusePictures", {QJsonValue(QJsonArray::fromStringList(d->refused))});
}

void QWebViewEdit::setContent(const QString &html, const PicturePolicy &keepPicture)
{
    // The page ends an earlier load that is still under way without a word
    // of it: what the stage says next is of this document.
    allowPictures(html, keepPicture);
    ++d->loadNumber;
    d->namesCarriageReturn = NamesCarriageReturn(html);
    d->handingOver = false;
    keepTypingWaiting();
    d->pending.clear();
    d->caretPlaced = false;
    d->policy = keepPicture;
    d->picturesNoted = false;
    d->policyApplied = false;
    d->refused.clear();
    const bool hadLeftOut = !d->leftOut.isEmpty();
    d->leftOut.clear();
    if (hadLeftOut)
        emit leftOutChanged();
    showHtml(html);
}

void QWebViewEdit::setHtml(const QString &html)
{
    setContent(html);
}

void QWebViewEdit::insertHtml(const QString &html)
{
    allowPictures(html);
    d->modified = true;
    // Until the user places the caret, what the program inserts goes to the
    // start of the body, in front of what it inserted before: a signature
    // inserted after a quote stands above it (orvanaInsertHtml).
    call("orvanaInsertHtml", {html, !d->caretPlaced});
}

void QWebViewEdit::wrapContent(const QString &html)
{
    allowPictures(html);
    d->modified = true;
    const QString id = QStringLiteral("orvana-quote-%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
    HtmlPage *page = htmlPage();
    const QString heldText = page ? page->takeNewestHeldText() : QString();
    // The quote's frame, its boxes, its sheets' rewrite and the quote as the
    // saved text will be read: CiteOriginal.js. It answers what it left out.
    const std::weak_ptr<char> alive = d->alive;
    const quint64 number = d->loadNumber;
    call("orvanaCiteOriginal",
         {html, id, page ? QString::fromLatin1(page->newestHoldId()) : QString(),
          heldText.isNull() ? QJsonValue() : QJsonValue(heldText), d->namesCarriageReturn},
         [this, alive, number](const QVariant &leftOut) {
             if (!alive.expired() && d->loadNumber == number)
                 noteLeftOut(leftOut);
         });
}

QString QWebViewEdit::getContent(bool *ok)
{
    // Written, read back as its readers will read it, compared and, where
    // the two part, the document mended and the text written again, all in
    // the page (orvanaSavedText, SavedTextCheck.js): what is given out reads
    // back as the document that was checked. What the mending left out is
    // told (leftOut). A text that still differs is not given out.
    const QString mark = htmlPage() ? htmlPage()->newestPartMark() : QString();
    QVariant answer;
    const bool answered = ask("orvanaSavedText", {mark}, &answer);
    const QVariantMap result = answer.toMap();
    const bool passed = answered && result.value(QStringLiteral("passed")).toBool();
    if (answered)
        noteLeftOut(result.value(QStringLiteral("leftOut")));
    if (ok)
        *ok = passed;
    return passed ? result.value(QStringLiteral("text")).toString() : QString();
}

QString QWebViewEdit::getPlainText(bool *ok)
{
    QVariant result;
    const bool answered = ask("orvanaPlainText", {}, &result);
    if (ok)
        *ok = answered;
    return answered ? result.toString() : QString();
}

bool QWebViewEdit::findText(const QString &text, int flags)
{
    if (text.isEmpty())
        return false;
    QVariant result;
    if (!(flags & HighlightAllOccurrences)) {
        const QString mark = htmlPage() ? htmlPage()->newestPartMark() : QString();
        ask("orvanaFindNext", {mark, text}, &result);
        return result.toBool();
    }
    ask("orvanaMarkAll", {text}, &result);
    return result.toInt() > 0;
}

int QWebViewEdit::replaceText(const QString &word, const QString &replacement)
{
    if (word.isEmpty())
        return 0;
    QVariant result;
    if (!ask("orvanaReplaceText", {word, replacement}, &result))
        return -1;
    if (result.toInt() > 0)
        d->modified = true;
    return result.toInt();
}

void QWebViewEdit::setElementContent(const QString &selector, const QString &html)
{
    allowPictures(html);
    call("orvanaSetElementContent", {selector, html});
}

void QWebViewEdit::setModify(bool modified)
{
    d->modified = modified;
}

bool QWebViewEdit::isModify() const
{
    return d->modified;
}

bool QWebViewEdit::isLoading() const
{
    return htmlPage() && loadStage() != LoadStage::Shown;
}

void QWebViewEdit::slotSetDefaultFont()
{
    QString family;
    QString size;
    QString colour;
    if (fontSource())
        fontSource()(family, size, colour);
    if (family.trimmed().isEmpty())
        family = QStringLiteral("Microsoft YaHei");
    bool ok = false;
    const int points = size.trimmed().toInt(&ok);
    if (!ok || points <= 0)
        size = QStringLiteral("12");
    if (colour.trimmed().isEmpty())
        colour = QStringLiteral("#000000");
    // Values the style does not take are ignored by the page (orvanaSetDefaultFont).
    call("orvanaSetDefaultFont", {family.trimmed(), QString::number(ok && points > 0 ? points : 12), colour.trimmed()});
}

void QWebViewEdit::pasteClipboard()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    if (!data)
        return;
    if (data->hasFormat(QStringLiteral("text/uri-list"))) {
        QStringList files = DroppedFilePaths(data->urls());
        if (!files.isEmpty())
            emit sigAddAttachmentList(files);
        return;
    }
    if (data->hasImage() && !data->hasHtml()) {
        // Kept as a file: the MIME library embeds local pictures as inline
        // parts when it builds the mail, so the picture travels with it.
        const QImage image = qvariant_cast<QImage>(data->imageData());
        const QString path = pictureFolder() + QStringLiteral("/paste-%1.png")
                                                   .arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
        QSaveFile file(path);
        if (image.isNull() || !file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit())
            return;
        HtmlProfile::allowFile(path);
        d->caretPlaced = true;
        const QString url = QUrl::fromLocalFile(path).toString();
        emit picturePasted(url);
        insertHtml(QStringLiteral("<img src=\"%1\">").arg(url.toHtmlEscaped()));
        return;
    }
    if (htmlPage()) {
        d->modified = true;
        htmlPage()->triggerAction(QWebEnginePage::Paste);
    }
}

bool QWebViewEdit::eventFilter(QObject *object, QEvent *event)
{
    if (loadStage() != LoadStage::Shown && htmlPage() && !d->handingOver) {
        if (event->type() == QEvent::ShortcutOverride) {
            // Not claimed while the document loads: the window's own keys
            // (save, send) still answer, and every other key comes as a
            // press and waits with the rest.
            event->ignore();
            return true;
        }
        if (isTyping(event->type())) {
            d->waitingKeys.push_back(copyTyping(event));
            if (changesText(event))
                d->modified = true;
            event->accept();
            return true;
        }
    }
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (drag->mimeData()->hasFormat(QStringLiteral("text/uri-list"))) {
            // WebEngine would open a dropped file in place of the mail.
            drag->acceptProposedAction();
            return true;
        }
        break;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (drop->mimeData()->hasFormat(QStringLiteral("text/uri-list"))) {
            QStringList files = DroppedFilePaths(drop->mimeData()->urls());
            if (!files.isEmpty())
                emit sigAddAttachmentList(files);
            drop->acceptProposedAction();
            return true;
        }
        d->modified = true;
        break;
    }
    case QEvent::ShortcutOverride:
        // WebEngine takes the paste command from the shortcut's announcement
        // and runs it with the next key it gets: the editor pastes by itself
        // (below), so the announcement is answered here and never reaches it.
        if (static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste)) {
            event->accept();
            return true;
        }
        break;
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        d->caretPlaced = true;
        if (key->matches(QKeySequence::Paste)) {
            pasteClipboard();
            return true;
        }
        if (changesText(event))
            d->modified = true;
        break;
    }
    case QEvent::InputMethod:
        if (changesText(event))
            d->modified = true;
        break;
    case QEvent::MouseButtonPress:
        d->caretPlaced = true;
        break;
    case QEvent::ContextMenu:
        // The window system's own menu event of a right-click (handed up by
        // the input widget) is left out: WebEngine asks for the menu of that
        // click itself, calling contextMenuEvent. The Menu key's opens it.
        if (object == this) {
            if (!event->spontaneous() &&
                static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard)
                contextMenuEvent(static_cast<QContextMenuEvent *>(event));
            return true;
        }
        break;
    default:
        break;
    }
    return HtmlView::eventFilter(object, event);
}

void QWebViewEdit::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    if (!htmlPage())
        return;
    // The event comes inside one of WebEngine's tasks, which holds back the
    // renderer's answers until it returns: the menu opens from the event
    // loop once it has.
    // WebEngine asks twice for some clicks, the second while the first
    // one's menu is asked for or open: one menu a click.
    if (d->menuAsked)
        return;
    d->menuAsked = true;
    const QPoint at = event->globalPos();
    QMetaObject::invokeMethod(this, [this, at] {
        showMenu(at);
        d->menuAsked = false;
    }, Qt::QueuedConnection);
}

void QWebViewEdit::showMenu(const QPoint &globalPosition)
{
    if (!htmlPage())
        return;
    QMenu menu(this);
    menu.addAction(tr("Cut"), this, [this] {
        d->modified = true;
        copySelection(true);
    });
    menu.addAction(tr("Copy"), this, [this] { copySelection(); });
    menu.addAction(tr("Paste"), this, &QWebViewEdit::pasteClipboard);
    menu.addAction(tr("SelectAll"), this, [this] { htmlPage()->triggerAction(QWebEnginePage::SelectAll); });
    menu.exec(globalPosition);
}
