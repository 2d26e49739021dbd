// The view of the HTML-view layer.
#include "basewidgets/HtmlView.h"

#include "basewidgets/HtmlProfile.h"
#include "basewidgets/LinkPolicy.h"
#include "basewidgets/PageScripts.h"

#include "textcodec/FileUrls.h"

#include <QApplication>
#include <QChildEvent>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QKeyEvent>
#include <QMimeData>
#include <QMimeDatabase>
#include <QMovie>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

// A picture larger than this is left out of a copy.
constexpr qint64 kMaxCopiedPictureBytes = 16 * 1024 * 1024;

// A picture of this computer that a page showed (one of the files the
// views may show), as the bytes of a data address; empty for any other.
QByteArray PictureData(const QString &url, QImage *image)
{
    const QString path = QString::fromStdString(textcodec::LocalPathOfFileUrl(url.toStdString()));
    if (path.isEmpty() || !HtmlProfile::isAllowedLocalFile(path))
        return QByteArray();
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchContent);
    QFile file(path);
    if (!type.name().startsWith(QLatin1String("image/")) || file.size() > kMaxCopiedPictureBytes
        || !file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray bytes = file.readAll();
    if (image)
        image->loadFromData(bytes);
    return "data:" + type.name().toLatin1() + ";base64," + bytes.toBase64();
}

// What the clipboard gets of a page's copy (orvanaCopyOut): its HTML with
// each marked picture as data (a picture that cannot be given loses its
// source), its text, and a lone picture as an image too.
std::unique_ptr<QMimeData> ClipboardData(const QVariantMap &copy)
{
    QString html = copy.value(QStringLiteral("html")).toString();
    const QString text = copy.value(QStringLiteral("text")).toString();
    const QString token = copy.value(QStringLiteral("token")).toString();
    const QVariantList pictures = copy.value(QStringLiteral("pictures")).toList();
    QImage lone;
    // The last first: the mark of picture 1 is the start of picture 10's.
    for (int n = pictures.size() - 1; n >= 0 && !token.isEmpty(); --n) {
        QImage image;
        const QByteArray data = PictureData(pictures[n].toString(), pictures.size() == 1 ? &image : nullptr);
        html.replace(token + QString::number(n), QString::fromLatin1(data));
        lone = image;
    }
    auto out = std::make_unique<QMimeData>();
    out->setHtml(html);
    out->setText(text);
    if (!lone.isNull() && text.trimmed().isEmpty())
        out->setImageData(lone);
    return out;
}

} // namespace

// Takes the copy and cut keys of a view (Ctrl+C, Ctrl+X and their kin) from
// WebEngine, whose own copy would give out what the page's copy leaves out.
class HtmlView::CopyKeys : public QObject {
public:
    explicit CopyKeys(HtmlView *view) : QObject(view), m_view(view) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        const bool cut = key->matches(QKeySequence::Cut);
        if (!cut && !key->matches(QKeySequence::Copy))
            return false;
        event->accept();
        if (event->type() == QEvent::KeyPress)
            m_view->copySelection(cut);
        return true;
    }

private:
    HtmlView *m_view;
};

HtmlView::HtmlView(QWidget *parent) : QWebEngineView(parent)
{
    m_cover = new QWidget(this);
    m_cover->setObjectName(QStringLiteral("htmlViewCover"));
    m_cover->setAutoFillBackground(true);
    m_cover->setBackgroundRole(QPalette::Base);
    m_cover->hide();
    m_coverPicture = new QLabel(m_cover);
    m_coverPicture->setObjectName(QStringLiteral("htmlViewCoverPicture"));
    m_coverPicture->setAlignment(Qt::AlignCenter);
    m_coverPicture->hide();
    m_coverSign = new QLabel(m_cover);
    m_coverSign->setObjectName(QStringLiteral("htmlViewCoverSign"));
    m_coverSign->setAlignment(Qt::AlignCenter);
    m_coverSign->setWordWrap(true);
    // Near the top: a view laid out to a long page's height reaches far
    // below what its scroll area shows.
    auto *column = new QVBoxLayout(m_cover);
    column->setContentsMargins(9, 16, 9, 9);
    column->addWidget(m_coverPicture);
    column->addWidget(m_coverSign);
    column->addStretch(1);
    if (!HtmlProfile::isAvailable()) {
        setAcceptDrops(false);
        return;
    }
    m_page = new HtmlPage(this);
    setPage(m_page);
    connect(m_page, &HtmlPage::linkClicked, this, [this](const QUrl &url) {
        emit linkClicked(url);
        if (m_opensLinks)
            OpenLink(url, this);
    });
    connect(m_page, &QWebEnginePage::contentsSizeChanged, this,
            [this](const QSizeF &size) { emit contentsSizeChanged(size.toSize()); });
    // Connected before anyone else hears of the page's load: what they ask
    // finds the stage the text has reached.
    connect(m_page, &HtmlPage::loadStepped, this, &HtmlView::onLoadStepped);
    installInputFilter(new CopyKeys(this));
}

void HtmlView::copySelection(bool cut)
{
    if (!m_page)
        return;
    CallPageFunction(m_page, "orvanaCopyOut", {cut}, [](const QVariant &answer) {
        const QVariantMap copy = answer.toMap();
        if (!copy.isEmpty())
            QApplication::clipboard()->setMimeData(ClipboardData(copy).release(), QClipboard::Clipboard);
    });
}

void HtmlView::onLoadStepped(HtmlPage::LoadStep step, bool ok)
{
    // While the owner awaits a text, an earlier one that ends counts for
    // nothing.
    if (m_stage == LoadStage::Awaited)
        return;
    m_failed = !ok;
    switch (step) {
    case HtmlPage::LoadStep::Read:
        setLoadStage(LoadStage::Editing);
        editText(ok);
        break;
    case HtmlPage::LoadStep::Edited:
        if (m_stage == LoadStage::Editing)
            setLoadStage(LoadStage::LayingOut);
        break;
    case HtmlPage::LoadStep::Ended:
        if (!ok && m_reloadsOnFailure && !m_reloaded) {
            m_reloaded = true;
            reloadContent();
            break;
        }
        openText(ok);
        break;
    }
}

HtmlView::~HtmlView()
{
    // The page is deleted with the view's children, after this part of the
    // view: what it reports meanwhile reaches no more of it.
    if (m_page)
        m_page->disconnect(this);
}

void HtmlView::showHtml(const QString &html)
{
    m_html = html;
    m_failed = false;
    m_reloaded = false;
    if (!m_page) {
        showText(true);
        return;
    }
    setLoadStage(LoadStage::Loading);
    m_page->showHtml(html);
}

void HtmlView::awaitContent()
{
    setLoadStage(LoadStage::Awaited);
}

void HtmlView::reloadContent()
{
    if (!m_page || m_page->isLoading())
        return;
    setLoadStage(LoadStage::Loading);
    m_page->reloadContent();
}

const char *HtmlView::loadStageName(LoadStage stage)
{
    switch (stage) {
    case LoadStage::Awaited:
        return "awaited";
    case LoadStage::Loading:
        return "loading";
    case LoadStage::Editing:
        return "editing";
    case LoadStage::LayingOut:
        return "laying out";
    case LoadStage::Opening:
        return "opening";
    case LoadStage::Shown:
        return "shown";
    }
    return "?";
}

void HtmlView::setLoadStage(LoadStage stage)
{
    // Lifted before anyone hears of it: what they draw or measure next is
    // the text's own.
    if (stage == LoadStage::Shown)
        uncover();
    if (stage == m_stage)
        return;
    m_stage = stage;
    emit loadStageChanged(stage);
}

void HtmlView::showText(bool ok)
{
    m_failed = !ok;
    setLoadStage(LoadStage::Shown);
}

void HtmlView::editText(bool) {}

void HtmlView::openText(bool ok)
{
    showText(ok);
}

void HtmlView::installInputFilter(QObject *filter)
{
    if (!filter)
        return;
    m_filters << filter;
    installEventFilter(filter);
    for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (child != m_cover)
            child->installEventFilter(filter);
}

QWidget *HtmlView::inputWidget() const
{
    return m_page && focusProxy() ? focusProxy() : const_cast<HtmlView *>(this);
}

QSize HtmlView::contentsSize() const
{
    return m_page ? m_page->contentsSize().toSize() : QSize();
}

void HtmlView::cover(const QString &sign)
{
    m_coverSign->setText(sign);
    m_coverSign->setVisible(!sign.isEmpty());
    m_coverPicture->setVisible(m_coverPicture->movie());
    if (m_coverPicture->movie())
        m_coverPicture->movie()->start();
    m_cover->setGeometry(rect());
    m_cover->raise();
    m_cover->show();
}

void HtmlView::uncover()
{
    m_cover->hide();
    m_coverSign->clear();
    if (m_coverPicture->movie())
        m_coverPicture->movie()->stop();
}

void HtmlView::setCoverPicture(QMovie *picture)
{
    m_coverPicture->setMovie(picture);
    if (!picture)
        return;
    // It keeps turning while the cover shows; started again from the event
    // loop, so a picture that cannot be read cannot recurse.
    connect(picture, &QMovie::finished, this, [this, picture] {
        QPointer<HtmlView> self(this);
        QTimer::singleShot(0, picture, [self, picture] {
            if (self && self->isCovered() && picture->isValid() && picture->state() != QMovie::Running)
                picture->start();
        });
    });
}

bool HtmlView::isCovered() const
{
    return !m_cover->isHidden();
}

QString HtmlView::coverSign() const
{
    return isCovered() ? m_coverSign->text() : QString();
}

QWidget *HtmlView::coverWidget() const
{
    return m_cover;
}

void HtmlView::resizeEvent(QResizeEvent *event)
{
    QWebEngineView::resizeEvent(event);
    m_cover->setGeometry(rect());
    // A text in parts measured at another width wraps anew.
    if (m_page && event->size().width() != event->oldSize().width())
        m_page->settleParts();
}

bool HtmlView::event(QEvent *event)
{
    // WebEngine puts a new input widget in when a page is first drawn, when
    // a load moves the page to another renderer and after its renderer
    // restarted; that widget takes the keyboard as soon as it is the focus
    // proxy, before it is shown. It is filtered the moment it joins the
    // view: a key it got before the filters held none of them (the keys a
    // person typed into a reply while its text loaded were lost so).
    if (event->type() == QEvent::ChildAdded) {
        QObject *child = static_cast<QChildEvent *>(event)->child();
        if (child->isWidgetType() && child != m_cover) {
            for (const QPointer<QObject> &filter : m_filters)
                if (filter)
                    child->installEventFilter(filter);
        }
    }
    const bool handled = QWebEngineView::event(event);
    // WebEngine's widget, put in after the cover, would lie over it.
    if (m_cover && event->type() == QEvent::ChildAdded)
        m_cover->raise();
    return handled;
}

// Without WebEngine the base class would make a page on the default
// profile, which cannot start there: the plain widget's handling only.
void HtmlView::showEvent(QShowEvent *event)
{
    if (!m_page) {
        QWidget::showEvent(event);
        return;
    }
    QWebEngineView::showEvent(event);
}

void HtmlView::hideEvent(QHideEvent *event)
{
    if (m_page)
        QWebEngineView::hideEvent(event);
    else
        QWidget::hideEvent(event);
}

void HtmlView::closeEvent(QCloseEvent *event)
{
    if (m_page)
        QWebEngineView::closeEvent(event);
    else
        QWidget::closeEvent(event);
}

void HtmlView::contextMenuEvent(QContextMenuEvent *event)
{
    // WebEngine calls this directly once it knows what was clicked; sending
    // the event lets the view's filters offer their menu. WebEngine's own
    // menu (back, reload, view source...) never opens.
    if (!m_page)
        return;
    QContextMenuEvent menu(event->reason(), event->pos(), event->globalPos(), event->modifiers());
    const bool before = m_pageMenuRequest;
    m_pageMenuRequest = true;
    QCoreApplication::sendEvent(this, &menu);
    m_pageMenuRequest = before;
    event->accept();
}
