// The reader pane: building it, showing a mail, the body and its sizes.
#include "browse/MailReader.h"

#include "browse/AttachmentList.h"
#include "browse/AttachmentListDelegate.h"

#include "browse/MailHeader.h"
#include "browse/MailListModel.h"
#include "browse/MailSubject.h"
#include "compose/MailWriter.h"

#include "kelvane/AccountMgr.h"
#include "kelvane/IMail.h"
#include "kelvane/IMailList.h"
#include "kelvane/IMailSender.h"
#include "kelvane/NotifyCodes.h"
#include "kelvane/StoreTypes.h"

#include "basewidgets/HtmlProfile.h"
#include "basewidgets/HtmlView.h"
#include "basewidgets/Messagebox.h"
#include "basewidgets/PageScripts.h"
#include "basewidgets/TextUtil.h"
#include "basewidgets/WidgetUtil.h"

#include "base/CTrans.h"
#include "base/Notify.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLocale>
#include <QMovie>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineContextMenuData>

#include <algorithm>

namespace {

// Up to this height the body is laid out whole and the pane scrolls it with
// the header; a taller mail scrolls inside its own view (WebEngine draws a
// view into one texture, which cannot be made arbitrarily tall).
constexpr int kOnePieceLimit = 12000;
// A body that scrolls in its own view shows at least this much of itself.
constexpr int kLeastBodyHeight = 120;

const char kHeaderStyle[] =
    "<html><style>a{color: #666666; text-decoration:none}body{color: #666666; text-decoration:none}</style>";
const char kTimeFormat[] = "yyyy/MM/dd(dddd)hh:mm";

// The MIME library writes a message's inline pictures into this folder and
// links them by file: URLs; the body view may show them.
QString mimeWorkFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Orvana/TempImage");
}

int buttonWidth(const QPushButton *button)
{
    return std::max(GetStringWidth(button->text()), button->fontMetrics().horizontalAdvance(button->text())) + 13 + 16;
}

// The link of one address: its target the bare address, quoted and escaped
// (unquoted, a blank ended it there); its text the display name. A text
// whose address is no single one ("Boss<boss@corp.example attacker@evil.example>")
// is shown as written and linked nowhere, so no card, "write mail" or copy
// takes a part of it.
QString addressLink(const QString &address)
{
    const QString bare = MailAddress(address);
    if (!IsSingleMailAddress(bare))
        return HtmlEscaped(address.trimmed());
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(HtmlEscaped(bare), HtmlEscaped(MailAddressName(address)));
}

QStringList withoutEmpty(QStringList list)
{
    list.removeAll(QString());
    return list;
}

// A label of the full header followed by the separator of the window's
// language: "发件人 : " in Chinese, "From: " in English.
QString headerLabel(const QString &label)
{
    return label + MailReader::tr(" : ", "between a label of the mail header and its value");
}

QString recipientLine(const QString &label, const QStringList &list)
{
    const QStringList addresses = withoutEmpty(list);
    if (addresses.isEmpty())
        return QString();
    QString line = QStringLiteral("<br>");
    if (!label.isEmpty())
        line += headerLabel(label);
    for (const QString &address : addresses)
        line += addressLink(address) + QStringLiteral(";  ");
    return line;
}

} // namespace

MailReader::MailReader(QWidget *parent) : QssWidget(parent)
{
    setObjectName(QStringLiteral("mailReader"));
    HtmlProfile::allowFolder(mimeWorkFolder());

    m_targetStarButton = new QPushButton;
    m_targetStarButton->setObjectName(QStringLiteral("m_targetStarButton"));
    m_targetStarButton->setCheckable(true);
    m_mailSubject = new MailSubject(this);
    m_mailSubject->setObjectName(QStringLiteral("m_mailSubject"));
    m_mailSubject->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_mailHeader = new MailHeader;
    m_mailHeader->setObjectName(QStringLiteral("m_mailHeader"));
    m_mailHeader->installEventFilter(this);
    m_mailHeader->viewport()->installEventFilter(this);
    m_mailHeader->setContextMenuPolicy(Qt::NoContextMenu);
    m_mailHeader->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_mailHeader->setReadOnly(true);
    m_mailHeader->setMouseTracking(true);

    m_hideInfoButton = new QPushButton(tr("Hide Infomation"), m_mailHeader);
    m_hideInfoButton->setObjectName(QStringLiteral("m_hideInfoButton"));
    // Room for the text in the button's own font, the arrow and the margins
    // (the bare text width cut the label short).
    m_hideInfoButton->setFixedWidth(buttonWidth(m_hideInfoButton));
    m_hideInfoButton->hide();
    m_showInfoButton = new QPushButton(tr("Show Infomation"), m_mailHeader);
    m_showInfoButton->setObjectName(QStringLiteral("m_showInfoButton"));
    m_showInfoButton->setFixedWidth(buttonWidth(m_showInfoButton));
    m_showInfoButton->show();

    // The attachment strip: empty and hidden until it lists attachments.
    m_attachmentList = new AttachmentList;
    m_attachmentList->setItemDelegate(new AttachmentListDelegate(m_attachmentList));
    m_attachmentList->installEventFilter(this);
    m_attachmentList->hide();

    // The body: page scripts stay off whatever the settings say; links go to
    // the link policy; the pane opens its own menus.
    m_textBrowser = new HtmlView;
    m_textBrowser->setObjectName(QStringLiteral("m_textBrowser"));
    m_textBrowser->setAcceptDrops(false);
    if (HtmlPage *page = m_textBrowser->htmlPage()) {
        // The pane's functions (mailreader.js, printhelper.js); the body's
        // scroll bars of ":/rs/webkit-scrollbar.css", and none of the
        // document's own while the pane scrolls it whole.
        AddPageScripts(page, {QStringLiteral(":/src/mailreader.js"), QStringLiteral(":/src/printhelper.js")});
        AddPageCall(page, "orvanaStyleReaderBody", {ReadAllText(QStringLiteral(":/rs/webkit-scrollbar.css"))});
        // A long body costs about a screen's layout before it shows.
        page->setLaysOutInParts(true);
    }
    m_textBrowser->installInputFilter(this);

    // The turning animation and the loading sign stand on the body's cover,
    // which hides the previous mail's page while this one's body is awaited.
    m_loadingMovie = new QMovie(QStringLiteral(":/rs/mainframe/loading.gif"), QByteArray(), this);
    m_loadingMovie->setCacheMode(QMovie::CacheAll);
    m_textBrowser->setCoverPicture(m_loadingMovie);
    // A body whose load failed is loaded once more before it shows.
    m_textBrowser->setReloadsOnFailure(true);

    m_tipsLabel = new QLabel;
    m_tipsLabel->setObjectName(QStringLiteral("m_tipsLabel"));
    m_keepSendBtn = new QPushButton(tr("keepSend"));
    m_keepSendBtn->setObjectName(QStringLiteral("m_keepSendBtn"));
    m_rightLabel = new QLabel;
    m_rightLabel->setObjectName(QStringLiteral("m_rightLabel"));

    buildLayout();
    connectParts();

    createContextMenu();
    slotShowInfo();
    m_tipsLabel->hide();
    m_keepSendBtn->hide();
    m_rightLabel->hide();
}

MailReader::~MailReader()
{
    m_loadingMovie->stop();
    DeleteNotify(&MailReader::notifyCallback, this);
}

void MailReader::buildLayout()
{
    setStyleSheet(ReadAllText(QStringLiteral(":/rs/mailreader.qss")));
    m_content = new QssWidget;
    m_content->setObjectName(QStringLiteral("widget"));
    m_content->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_horizontalScrollBar = new QScrollBar(Qt::Horizontal);
    m_horizontalScrollBar->setObjectName(QStringLiteral("m_horizontalScrollBar"));
    m_horizontalScrollBar->hide();
    m_scrollArea = new QScrollArea;
    m_scrollArea->setObjectName(QStringLiteral("m_scrollArea"));
    m_scrollArea->setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setWidget(m_content);
    m_scrollArea->setWidgetResizable(true);

    auto *outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scrollArea);
    outer->addWidget(m_horizontalScrollBar);

    auto *content = new QVBoxLayout(m_content);
    content->setSpacing(0);
    content->setContentsMargins(0, 0, 0, 0);
    m_textBrowser->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_targetStarButton->setParent(m_mailSubject);
    m_targetStarButton->move(20, 12);
    m_separateWidget = new QssWidget;
    m_separateWidget->setObjectName(QStringLiteral("m_separateWidget"));

    content->addWidget(m_mailSubject);
    content->addWidget(m_mailHeader);
    content->addWidget(m_separateWidget);
    content->addWidget(m_attachmentList);
    m_sendBar = new QHBoxLayout;
    m_sendBar->setSpacing(0);
    m_sendBar->setContentsMargins(0, 0, 0, 0);
    m_sendBar->addWidget(m_tipsLabel, 1);
    m_sendBar->addWidget(m_keepSendBtn);
    m_sendBar->addWidget(m_rightLabel);
    content->addLayout(m_sendBar);
    auto *body = new QVBoxLayout;
    body->setSpacing(0);
    body->setContentsMargins(10, 0, 10, 0);
    body->addWidget(m_textBrowser);
    content->addLayout(body);
    content->addStretch();
}

void MailReader::connectParts()
{
    connect(m_keepSendBtn, &QPushButton::clicked, this, [this] { continueSend(false); });
    // Queued: the header of a new mail is rebuilt after setMailId returned.
    connect(m_hideInfoButton, &QPushButton::clicked, this, &MailReader::slotHideInfo, Qt::QueuedConnection);
    connect(m_showInfoButton, &QPushButton::clicked, this, &MailReader::slotShowInfo, Qt::QueuedConnection);
    connect(m_targetStarButton, &QPushButton::clicked, this, [this] {
        const int id = mailId();
        IMail::instance()->SetStar(id, !IMail::instance()->isStar(id));
    });
    connect(MailListModel::instance(), &MailListModel::sigKeysChanged, this, &MailReader::updateKeys);
    connect(m_horizontalScrollBar, &QScrollBar::valueChanged, this, [this](int value) {
        if (HtmlPage *page = m_textBrowser->htmlPage())
            CallPageFunction(page, "orvanaScrollAcross", {value});
    });
    // The view's stage is of the newest text only: an earlier one that a
    // quick click or an arriving body replaced says nothing about what is
    // shown.
    connect(m_textBrowser, &HtmlView::loadStageChanged, this, [this](HtmlView::LoadStage stage) {
        if (stage == HtmlView::LoadStage::Shown)
            bodyShown();
    });
    connect(m_textBrowser, &HtmlView::contentsSizeChanged, this, [this] {
        if (m_textBrowser->loadStage() == HtmlView::LoadStage::Shown)
            adjustSizes();
    });
    AddNotify(kNotifyMail, &MailReader::notifyCallback, this);
}

// ---- Showing a mail -----------------------------------------------------------

void MailReader::setMailId(int id)
{
    IMail *mail = IMail::instance();
    IMailList *list = IMailList::instance();
    if (!list || !mail)
        return;
    if (id == mailId() && pending() == 0)
        return;
    // A group row of the list is no mail: the pane keeps what it shows.
    if (list->isGroupID(id))
        return;
    if (id != mailId()) {
        m_deliveredNoticeFor = 0;
        m_accountAddress.clear();
        m_mailId = id;
        MailAccount account;
        AccountMgr::Instance()->currentAccount(account);
        m_accountAddress = CTrans::StdString2QString(account.sAccount);
        m_mailHeader->setAccountAddress(m_accountAddress);
        m_accountId = account.iID;
    }
    if (id == 0 || id == -1)
        return;

    // The stored header is read once; everything below shows that record.
    const MailHeaderFields header = mail->headerFields(id);
    m_sender = header.sender;
    m_time = QLocale().toString(header.time, QLatin1String(kTimeFormat));
    m_recipients = withoutEmpty(withoutEmpty(header.to) + withoutEmpty(header.cc) + withoutEmpty(header.bcc));
    m_targetStarButton->setChecked(header.star);
    m_mailSubject->setSubject(header.subject);
    m_fullHeader = buildFullHeader(header);
    m_attachmentList->setMailId(id);
    showGroupSingleSendBar(id, header);

    loadBody();
    updateKeys();

    m_scrollArea->verticalScrollBar()->setValue(0);
    m_horizontalScrollBar->setValue(0);
    // The header shows this mail at once, beside its subject and star: left
    // to the event loop, the previous mail's sender, recipients and time
    // stood under the new subject until then (and in any picture or copy
    // taken meanwhile). It is built again from the event loop, once a pane
    // that was just shown has its width. A hidden reader counts as expanded.
    if (m_showInfoButton->isVisible()) {
        slotHideInfo();
        emit m_hideInfoButton->clicked(false);
    } else {
        slotShowInfo();
        emit m_showInfoButton->clicked(false);
    }
}

QString MailReader::buildFullHeader(const MailHeaderFields &header) const
{
    QString html = QLatin1String(kHeaderStyle) + QStringLiteral("<body style=\"line-height:120%\">");
    html += headerLabel(tr("sender")) + addressLink(header.sender);
    html += recipientLine(tr("recipient"), header.to);
    html += recipientLine(tr("CC"), header.cc);
    html += recipientLine(tr("BCC"), header.bcc);
    // The Chinese label spaces its two characters to the width of the
    // three-character labels above it (markup of its translation).
    html += QStringLiteral("<br>") + headerLabel(tr("Date", "label of the mail header")) + m_time;
    html += QStringLiteral("</body></html>");
    return html;
}

QString MailReader::elidedRecipients(const QStringList &recipients, int limit)
{
    QString text;
    int total = 0;
    for (const QString &address : recipients) {
        total += GetStringWidth(MailAddressName(address) + QStringLiteral(";  "));
        if (total > limit) {
            text += QStringLiteral(" ...");
            break;
        }
        text += addressLink(address) + QStringLiteral(";  ");
    }
    return text;
}

QString MailReader::buildCollapsedHeader() const
{
    const QString name = MailAddressName(m_sender);
    const int limit = width() - GetStringWidth(name) - 250;
    return QLatin1String(kHeaderStyle) + QStringLiteral("<body>") + HtmlEscaped(name) + tr("at") + m_time +
           tr("send to ") + elidedRecipients(m_recipients, limit) + QStringLiteral("</body></html>");
}

void MailReader::showGroupSingleSendBar(int id, const MailHeaderFields &header)
{
    const int folderType = header.folderType;
    // The notice that every copy went out stays while this mail is shown,
    // also when its body arrives and the pane is built again.
    if (id == m_deliveredNoticeFor) {
        m_tipsLabel->show();
        return;
    }
    m_deliveredNoticeFor = 0;
    if (!header.groupSingleSend || (folderType != FOLDER_TYPE_DRAFTS && folderType != FOLDER_TYPE_SENT)) {
        m_tipsLabel->hide();
        m_keepSendBtn->hide();
        m_rightLabel->hide();
        return;
    }
    const int undelivered = int(withoutEmpty(header.to).size()) -
                            int(header.groupSingleSent.split(QLatin1Char(';'), Qt::SkipEmptyParts).size());
    if (undelivered == 0) {
        m_tipsLabel->setText(tr("The email has been sent via mass single show separately to each recipient"));
        // Every recipient has it: the bar does not come back for this mail.
        IMailSender::instance()->setGroupSingleSend(id, false);
        m_deliveredNoticeFor = id;
        m_tipsLabel->show();
        m_keepSendBtn->hide();
        m_rightLabel->hide();
    } else {
        m_tipsLabel->setText(tr("This is a single show a mass E-mail, there are %1 recipient undelivered").arg(undelivered));
        m_tipsLabel->show();
        m_keepSendBtn->show();
        m_rightLabel->show();
    }
}

// ---- Header -------------------------------------------------------------------

void MailReader::setHeaderHtml(const QString &html, int height)
{
    const int vertical = m_scrollArea->verticalScrollBar()->value();
    const int horizontal = m_horizontalScrollBar->value();
    m_mailHeader->setHtml(html);
    if (height < 0) {
        m_mailHeader->document()->setTextWidth(m_mailHeader->viewport()->width());
        height = std::max(int(m_mailHeader->document()->size().height()), m_hideInfoButton->height() + 2);
    }
    m_mailHeader->setFixedHeight(height);
    adjustSizes();
    m_scrollArea->verticalScrollBar()->setValue(vertical);
    m_horizontalScrollBar->setValue(horizontal);
}

void MailReader::slotShowInfo()
{
    m_showInfoButton->hide();
    m_hideInfoButton->show();
    setHeaderHtml(m_fullHeader, -1);
}

void MailReader::slotHideInfo()
{
    m_showInfoButton->show();
    m_hideInfoButton->hide();
    setHeaderHtml(buildCollapsedHeader(), m_showInfoButton->height() + 7);
}

// ---- Body -----------------------------------------------------------------------

QLabel *MailReader::loadingLabel() const
{
    return m_textBrowser->coverPictureLabel();
}

int MailReader::pending() const
{
    return m_textBrowser->loadStage() == HtmlView::LoadStage::Awaited ? 1 : 0;
}

void MailReader::loadBody()
{
    QByteArray html;
    QString charset;
    const int id = mailId();
    const bool fetching = IMail::instance()->htmlText(id, html, charset) != 0;
    m_shownFiles.hold(html);
    ++m_loads;
    const QString body = fetching ? QString() : CompatHtml(html, charset);
    // The body area shows this mail's body or nothing: covered from now until
    // its page is laid out (the view lifts its cover then), so the previous
    // mail's page, which WebEngine keeps on screen until the next one draws,
    // never stands under this mail's header. A body that takes more than a
    // moment (one still on the server, or one large enough to be held while
    // it loads) says so.
    const bool slow = fetching || HtmlPage::isHeld(body);
    m_textBrowser->cover(slow ? tr("Loading the mail...") : QString());
    // A new page is laid out in a low view first, so that its height is its
    // own and not the previous mail's.
    m_textBrowser->setFixedHeight(100);
    m_textBrowser->showHtml(body);
    if (fetching)
        m_textBrowser->awaitContent();  // the empty page stands under the cover
    else
        IMail::instance()->SetReaded(id, true);
}

void MailReader::bodyReady(int id)
{
    if (id != mailId() || pending() == 0)
        return;
    setMailId(id);
    if (pending() == 0)
        return;
    // Still nothing in the cache: this fetch has ended without a body. A new
    // selection of the mail asks again.
    m_textBrowser->showHtml(QString());
}

void MailReader::bodyShown()
{
    if (m_textBrowser->loadFailed() && !m_textBrowser->shownHtml().isEmpty()) {
        // Failed twice: an empty body.
        m_textBrowser->showHtml(QString());
        return;
    }
    if (!m_textBrowser->loadFailed())
        markKeys(m_keys);
    adjustSizes();
    emit sigBodyShown();
}

int MailReader::heightAboveBody() const
{
    int above = m_mailSubject->height() + m_mailHeader->height() + m_separateWidget->height();
    if (!m_attachmentList->isHidden())
        above += m_attachmentList->height();
    // The bar of a mail sent one by one: its notice alone, or with the button.
    if (!m_tipsLabel->isHidden() || !m_keepSendBtn->isHidden())
        above += m_sendBar->sizeHint().height();
    return above;
}

void MailReader::adjustSizes()
{
    const QSize contents = m_textBrowser->contentsSize();
    const bool whole = contents.height() <= kOnePieceLimit;
    // The horizontal bar first, and the pane laid out at once: it takes its
    // height from the scroll area the body fills (measured before it, the
    // body's last lines stood under a bar that came with a wide mail). A
    // body that scrolls in its own view has its own bar across.
    if (whole && width() < contents.width()) {
        m_horizontalScrollBar->setRange(0, contents.width() - width() + 40);
        m_horizontalScrollBar->show();
    } else {
        m_horizontalScrollBar->hide();
    }
    layout()->activate();
    if (HtmlPage *page = m_textBrowser->htmlPage())
        CallPageFunction(page, "orvanaShowWhole", {whole});
    const int area = m_scrollArea->viewport()->height();
    const int above = heightAboveBody();
    if (whole) {
        // The pane scrolls header and body together; a short body fills the
        // pane to its bottom.
        const int need = above + contents.height();
        m_content->setFixedHeight(std::max(need, area));
        m_textBrowser->setFixedHeight(std::max(contents.height() + std::max(area - need, 0), 1));
        return;
    }
    // A body that scrolls in its own view fills the pane below the header
    // and the pane itself stands still: one scroll bar, the body's, whose
    // end is the mail's end (a view reaching below the pane's edge would
    // leave its end out of sight, however far the body scrolls). Only in a
    // pane too low for a few lines does the pane scroll the header away.
    const int body = std::max(area - above, kLeastBodyHeight);
    m_content->setFixedHeight(above + body);
    m_textBrowser->setFixedHeight(body);
}

void MailReader::resizeEvent(QResizeEvent *event)
{
    QssWidget::resizeEvent(event);
    for (QPushButton *button : {m_hideInfoButton, m_showInfoButton})
        button->move(width() - button->width() - 28, 0);
    adjustSizes();
    if (m_showInfoButton->isVisible())
        m_mailHeader->setHtml(buildCollapsedHeader());
}

// ---- Search highlights ------------------------------------------------------------

void MailReader::updateKeys()
{
    const QStringList keys = MailListModel::instance()->allFieldKeys();
    if (keys.isEmpty() && m_keys.isEmpty())
        return;
    bool reload = keys.size() < m_keys.size();
    for (const QString &old : m_keys)
        reload = reload || !keys.contains(old);
    QStringList added;
    for (const QString &key : keys)
        if (reload || !m_keys.contains(key))
            added << key;
    m_keys = keys;
    // A reload takes the old marks away; the load marks every key.
    if (reload)
        loadBody();
    else if (m_textBrowser->loadStage() == HtmlView::LoadStage::Shown)
        markKeys(added);
}

void MailReader::markKeys(const QStringList &keys)
{
    HtmlPage *page = m_textBrowser->htmlPage();
    if (!page || keys.isEmpty())
        return;
    // Each key's occurrences in the text get a yellow mark (mailreader.js).
    CallPageFunction(page, "orvanaMarkKeys", {QJsonValue(QJsonArray::fromStringList(keys))});
}

// ---- Events and notifications ---------------------------------------------------

bool MailReader::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_textBrowser)  // still being built
        return QssWidget::eventFilter(watched, event);
    if (watched == m_attachmentList && event->type() == QEvent::Resize) {
        adjustSizes();
        return false;
    }
    const bool body = watched == m_textBrowser || watched == m_textBrowser->inputWidget();
    if (body && event->type() == QEvent::Wheel) {
        // While the pane scrolls the body whole, the wheel scrolls the pane:
        // the event goes on unaccepted to the scroll area.
        if (m_textBrowser->contentsSize().height() <= kOnePieceLimit) {
            event->ignore();
            return true;
        }
        return false;
    }
    // The header's own menu never opens: the pane's does, where the user
    // clicked (its text area reports in the area's coordinates).
    if ((watched == m_mailHeader || watched == m_mailHeader->viewport()) && event->type() == QEvent::ContextMenu) {
        auto *menu = static_cast<QContextMenuEvent *>(event);
        if (watched == m_mailHeader) {
            QContextMenuEvent inArea(menu->reason(), m_mailHeader->viewport()->mapFrom(m_mailHeader, menu->pos()),
                                     menu->globalPos(), menu->modifiers());
            showHeaderMenu(&inArea);
        } else {
            showHeaderMenu(menu);
        }
        return true;
    }
    if (watched == m_mailHeader && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->modifiers() & Qt::ControlModifier) && key->key() == Qt::Key_C) {
            doCopy();
            return true;
        }
    }
    // WebEngine's own context-menu event of the view (the input widget's
    // raw one comes first and is left to WebEngine). It comes inside one of
    // WebEngine's tasks, which holds back every answer of the renderer until
    // it returns: the menu opens from the event loop once it has, so that
    // what its commands ask of the page is answered while they run.
    if (watched == m_textBrowser && event->type() == QEvent::ContextMenu) {
        // The window system's own menu event of a right-click reaches the
        // view too (its input widget hands it up, as an event of the
        // program's): WebEngine asks for the menu of that click itself, once
        // it knows what was clicked. The Menu key's opens the pane's menu.
        const auto *menuEvent = static_cast<QContextMenuEvent *>(event);
        const bool request = m_textBrowser->isPageMenuRequest();
        if (!request && menuEvent->reason() != QContextMenuEvent::Keyboard)
            return true;
        HtmlPage *page = m_textBrowser->htmlPage();
        const QPoint at = menuEvent->globalPos();
        // What was clicked is the page's until the next click: the picture
        // (if any) is taken now.
        QUrl picture;
        if (request && page && page->contextMenuData().isValid() &&
            page->contextMenuData().mediaType() == QWebEngineContextMenuData::MediaTypeImage)
            picture = page->contextMenuData().mediaUrl();
        // A request that comes while the last one's menu is asked for or
        // open (a second click meanwhile) leaves one menu, of what the last
        // request says was clicked.
        const bool other = picture != m_bodyMenuPicture;
        m_bodyMenuAt = at;
        m_bodyMenuPicture = picture;
        if (m_bodyMenuAsked) {
            if (other && m_openBodyMenu) {
                m_bodyMenuAgain = true;
                m_openBodyMenu->close();
            }
            return true;
        }
        m_bodyMenuAsked = true;
        QMetaObject::invokeMethod(this, [this] {
            do {
                m_bodyMenuAgain = false;
                showBodyMenu(m_bodyMenuAt, m_bodyMenuPicture);
            } while (m_bodyMenuAgain);
            m_bodyMenuAsked = false;
        }, Qt::QueuedConnection);
        return true;
    }
    return QssWidget::eventFilter(watched, event);
}

void MailReader::notifyCallback(int code, void *data, void *context)
{
    auto *reader = static_cast<MailReader *>(context);
    if (!reader)
        return;
    if (code == kMailBodyReady && data) {
        const int id = *static_cast<const int *>(data);
        QMetaObject::invokeMethod(reader, [reader, id] { reader->bodyReady(id); }, Qt::QueuedConnection);
        return;
    }
    if (code != kReadStarChanged)
        return;
    const bool star = IMail::instance()->isStar(reader->mailId());
    QMetaObject::invokeMethod(reader->m_targetStarButton, "setChecked", Qt::QueuedConnection, Q_ARG(bool, star));
}

// ---- Sending the rest -------------------------------------------------------------

void MailReader::slotWorkStatus(int id, int status)
{
    IMail *mail = IMail::instance();
    const int folderType = mail->getMailFolderType(id);
    if (id != mailId() || !mail->isGroupSingleSend(id)
        || (folderType != FOLDER_TYPE_DRAFTS && folderType != FOLDER_TYPE_SENT))
        return;
    if (status == kWorkRunning)
        m_keepSendBtn->setEnabled(false);
    else if (status == kWorkDone)
        setMailId(0);
    else
        m_keepSendBtn->setEnabled(true);
}

void MailReader::continueSend(bool encrypted)
{
    const int id = mailId();
    if (IMail::instance()->mayHaveBeenSent(id) && !MailWriter::confirmSendingAgain())
        return;
    QByteArray html;
    QString charset;
    IMail::instance()->htmlText(id, html, charset);
    // Decoded by the one text library: an unknown charset reads as UTF-8.
    IMailSender::instance()->setHtmlText(id, CompatHtml(html, charset));
    QString refusal;
    if (IMailSender::instance()->continueSend(m_accountId, id, encrypted, &refusal) != 0 && !refusal.isEmpty())
        Messagebox::warning(tr("tips"), refusal, QMessageBox::Ok);
}
