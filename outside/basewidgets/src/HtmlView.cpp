// The view of the HTML-view layer.
#include "basewidgets/HtmlView.h"

#include "basewidgets/HtmlProfile.h"
#include "basewidgets/LinkPolicy.h"

#include <QChildEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMovie>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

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
    if (m_page)
        m_page->showHtml(html);
}

void HtmlView::installInputFilter(QObject *filter)
{
    if (!filter)
        return;
    m_filters << filter;
    installEventFilter(filter);
    if (m_filtered)
        m_filtered->installEventFilter(filter);
    filterInputWidget();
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
}

void HtmlView::filterInputWidget()
{
    QWidget *input = m_page ? focusProxy() : nullptr;
    if (!input || input == m_filtered)
        return;
    m_filtered = input;
    for (const QPointer<QObject> &filter : m_filters)
        if (filter)
            input->installEventFilter(filter);
}

bool HtmlView::event(QEvent *event)
{
    const bool handled = QWebEngineView::event(event);
    // WebEngine puts its input widget in when a page is first drawn and
    // again after its renderer restarted.
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished ||
        event->type() == QEvent::LayoutRequest) {
        filterInputWidget();
        // WebEngine's widget, put in after the cover, would lie over it.
        if (m_cover && event->type() == QEvent::ChildAdded)
            m_cover->raise();
    }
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
    QCoreApplication::sendEvent(this, &menu);
    event->accept();
}
