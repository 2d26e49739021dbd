// The writer: its fields, the sender account, loading a source mail by write
// type (quote header, prefixes, signature) and the keys between the fields.
#include "compose/MailWriter.h"

#include "compose/AddressBar.h"
#include "compose/AttachmentEdit.h"
#include "compose/CustomTextEdit.h"
#include "services/OrvanaLog.h"

#include "kelvane/AccountMgr.h"
#include "kelvane/CConfigMgr.h"
#include "kelvane/IMail.h"
#include "kelvane/IMailList.h"
#include "kelvane/NotifyCodes.h"

#include "base/Notify.h"
#include "basewidgets/HtmlPage.h"
#include "basewidgets/HtmlProfile.h"
#include "basewidgets/PageScripts.h"
#include "basewidgets/Messagebox.h"
#include "basewidgets/QWebViewEdit.h"
#include "basewidgets/TextUtil.h"
#include "basewidgets/WidgetUtil.h"
#include "services/ShellServices.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QMovie>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <log4cpp/Category.hh>

#include <algorithm>
#include <vector>

namespace {

constexpr int kCaptionWidth = 84;
int g_bodyWaitMs = 30000;

// Yes/no items: empty means yes.
bool settingOn(CConfigMgr::SET_ITEM item)
{
    const QString value = CConfigMgr::instance()->get(item);
    return value.isEmpty() || value == QLatin1String("true");
}

std::vector<MailAccount> accounts()
{
    std::vector<MailAccount> all;
    if (AccountMgr *manager = AccountMgr::Instance())
        manager->GetAllBySeq(all);
    return all;
}

QLabel *caption(const char *name, const QString &text)
{
    auto *label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFixedWidth(kCaptionWidth);
    return label;
}

QPushButton *fieldButton(const char *name, const QString &text)
{
    auto *button = new QPushButton(text);
    button->setObjectName(QString::fromLatin1(name));
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// A source mail's address as a quote-header link that writes to it in any
// reader: a mailto: URL (the address percent-encoded, so a "?" or "%" in it
// stays part of the address), quoted; both texts escaped (they come from
// outside). A text whose address is no single one is quoted as written,
// without a link.
QString writerAddressLink(const QString &text)
{
    const QString bare = MailAddress(text);
    if (!IsSingleMailAddress(bare))
        return HtmlEscaped(text.trimmed());
    const QString target = QStringLiteral("mailto:") + QString::fromLatin1(QUrl::toPercentEncoding(bare, "@+"));
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(HtmlEscaped(target), HtmlEscaped(MailAddressName(text)));
}

} // namespace

MailWriter::MailWriter(int mailId, int writeType, QWidget *parent) : QssWidget(parent)
{
    setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint);
    initMembers();
    m_mailId = mailId;
    m_writeType = writeType;
    initUi();
    initTexts();
    initConnections();
    if (m_mailId > 0)
        loadMail(m_writeType);
    adjustFieldSizes();
    startAutoSave();
}

MailWriter::~MailWriter()
{
    // The fields are destroyed after this: what they signal on the way (a
    // field losing the keyboard) must not reach a writer that is gone.
    DetachParts(this);
    if (m_bodyNotifyRegistered)
        DeleteNotify(&MailWriter::bodyNotify, this);
}

void MailWriter::setBodyWaitMs(int ms)
{
    g_bodyWaitMs = ms;
}

void MailWriter::initMembers()
{
    m_canSend = false;
    m_senderPressed = false;
    m_senderRowShown = false;
    m_massSingle = false;
    m_sendBtn = m_addresserBtn = m_addresseeBtn = m_carbonCopyBtn = m_blindCarbonCopyBtn = m_massSingleBtn = nullptr;
    m_addresserLabel = m_addresserTextLabel = m_massSingleLabel = m_subjectLabel = m_enclosureLabel = nullptr;
    m_addresseeEdit = m_carbonCopyEdit = m_blindCarbonCopyEdit = m_massSingleEdit = nullptr;
    m_subjectEdit = nullptr;
    m_enclosureEdit = nullptr;
    m_bodyEdit = nullptr;
    m_mailId = 0;
    m_writeType = WriteType::WriteNew;
    m_draftSaved = false;
    m_savedDraftId = -1;
    m_autoSaveTimer = nullptr;
    m_toEmpty = m_ccEmpty = m_bccEmpty = m_massEmpty = true;
    m_attachmentLimit = 0;
}

void MailWriter::initUi()
{
    InitShellResources();
    setStyleSheet(ReadAllText(QStringLiteral(":/rs/mailWriter.qss")));
    setFont(GetCommonFont());

    createParts();
    layOutParts();

    m_autoSaveTimer = new QTimer(this);
    m_bodyWaitTimer = new QTimer(this);
    m_bodyWaitTimer->setSingleShot(true);

    slotBCCBtnClicked(false);
    slotMassToolbarBtnClicked(false);
    m_addresserLabel->hide();
    m_addresserTextLabel->hide();
    m_addresserBtn->hide();
    m_enclosureLabel->hide();
    m_enclosureEdit->hide();
    m_canSend = false;
    for (QObject *watched : std::initializer_list<QObject *>{
             m_addresseeEdit, m_carbonCopyEdit, m_blindCarbonCopyEdit, m_subjectEdit, m_addresseeBtn,
             m_carbonCopyBtn, m_blindCarbonCopyBtn, m_addresserTextLabel})
        watched->installEventFilter(this);
}

void MailWriter::createParts()
{
    // The writer's buttons take the keyboard only when Tab reaches them: a
    // space typed into a writer that had just opened must never send.
    m_sendBtn = fieldButton("m_sendBtn", tr("Send"));
    m_addresserBtn = fieldButton("m_addresserBtn", QString());
    m_addresseeBtn = fieldButton("m_addresseeBtn", tr("Addressee"));
    m_carbonCopyBtn = fieldButton("m_carbonCopyBtn", tr("CC"));
    m_carbonCopyBtn->setCheckable(true);
    m_blindCarbonCopyBtn = fieldButton("m_blindCarbonCopyBtn", tr("BCC"));
    m_massSingleBtn = fieldButton("m_massSingleBtn", tr("Mass to single"));
    m_addresserLabel = caption("m_addresserLabel", tr("Addresser :"));
    m_addresserTextLabel = new QLabel;
    m_addresserTextLabel->setObjectName(QStringLiteral("m_addresserTextLabel"));
    m_massSingleLabel = new QLabel(tr("Each recipient see only their E-mail address"));
    m_massSingleLabel->setObjectName(QStringLiteral("m_massSingleLabel"));
    m_massSingleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_subjectLabel = caption("m_subjectLabel", tr("Subject :"));
    m_enclosureLabel = caption("m_enclosureLabel", tr("Enclosure :"));
    m_leftOutNote = new QLabel;
    m_leftOutNote->setObjectName(QStringLiteral("m_leftOutNote"));
    m_leftOutNote->setWordWrap(true);
    m_leftOutNote->hide();
    m_addresseeEdit = new AddressBar;
    m_addresseeEdit->setObjectName(QStringLiteral("m_addresseeEdit"));
    m_carbonCopyEdit = new AddressBar;
    m_carbonCopyEdit->setObjectName(QStringLiteral("m_carbonCopyEdit"));
    m_blindCarbonCopyEdit = new AddressBar;
    m_blindCarbonCopyEdit->setObjectName(QStringLiteral("m_blindCarbonCopyEdit"));
    m_massSingleEdit = new AddressBar;
    m_massSingleEdit->setObjectName(QStringLiteral("m_massSingleEdit"));
    m_subjectEdit = new CustomTextEdit;
    m_subjectEdit->setObjectName(QStringLiteral("m_subjectEdit"));
    m_subjectEdit->setCharacterLimit(100);
    m_subjectEdit->setFixedHeight(26);
    m_subjectEdit->setIgnoreEnter(true);
    m_subjectEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_subjectEdit->setAcceptRichText(false);
    m_enclosureEdit = new AttachmentEdit;
    m_enclosureEdit->setObjectName(QStringLiteral("m_enclosureEdit"));
    m_bodyEdit = new QWebViewEdit;
    m_bodyEdit->setObjectName(QStringLiteral("m_bodyEdit"));
    m_bodyEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    if (HtmlPage *page = m_bodyEdit->htmlPage()) {
        AddPageScripts(page, {QStringLiteral(":/src/mailwriter.js")});
        // A long quoted text costs about a screen's layout before it shows;
        // what is kept and sent is the text without the parts.
        page->setLaysOutInParts(true);
    }

    // The body's cover shows it while it loads, in place of a blank or
    // half-made page: the editor keeps the keyboard beneath it.
    m_loadingMovie = new QMovie(QStringLiteral(":/rs/mainframe/loading.gif"), QByteArray(), this);
    m_loadingMovie->setCacheMode(QMovie::CacheAll);
    m_bodyEdit->setCoverPicture(m_loadingMovie);
}

void MailWriter::layOutParts()
{
    auto *fields = new QVBoxLayout;
    fields->setSpacing(4);
    auto row = [&](std::initializer_list<QWidget *> widgets, int gap, bool topButton) {
        auto *line = new QHBoxLayout;
        line->setContentsMargins(0, 0, 0, 0);
        bool first = true;
        for (QWidget *w : widgets) {
            if (!first && gap)
                line->addSpacing(gap);
            line->addWidget(w, 0, first && topButton ? Qt::AlignTop : Qt::Alignment());
            first = false;
        }
        fields->addLayout(line);
        return line;
    };
    auto *senderRow = row({m_addresserLabel, m_addresserTextLabel, m_addresserBtn}, 0, false);
    senderRow->addStretch();
    row({m_addresseeBtn, m_addresseeEdit}, 10, true);
    row({m_carbonCopyBtn, m_carbonCopyEdit}, 10, true);
    row({m_blindCarbonCopyBtn, m_blindCarbonCopyEdit}, 10, true);
    row({m_massSingleBtn, m_massSingleEdit}, 10, true);
    auto *noteRow = new QHBoxLayout;
    noteRow->addSpacing(kCaptionWidth + 10);
    noteRow->addWidget(m_massSingleLabel);
    fields->addLayout(noteRow);
    row({m_subjectLabel, m_subjectEdit}, 5, false);
    row({m_enclosureLabel, m_enclosureEdit}, 5, false);
    fields->addStretch();

    auto *sendColumn = new QVBoxLayout;
    sendColumn->addWidget(m_sendBtn);
    sendColumn->addStretch();
    auto *top = new QHBoxLayout;
    top->setContentsMargins(10, 0, 20, 0);
    top->setSpacing(10);
    top->addLayout(sendColumn);
    top->addLayout(fields, 1);

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 10, 0, 0);
    main->setSpacing(10);
    main->addLayout(top);
    auto *noteLine = new QHBoxLayout;
    noteLine->setContentsMargins(10, 0, 20, 0);
    noteLine->addWidget(m_leftOutNote);
    main->addLayout(noteLine);
    main->addWidget(m_bodyEdit, 1);
}

void MailWriter::initTexts()
{
    chooseSender();
}

void MailWriter::initConnections()
{
    connect(m_sendBtn, &QPushButton::clicked, this, &MailWriter::slotSendLetter);
    connect(m_addresserBtn, &QPushButton::clicked, this, &MailWriter::slotAddresserBtnClicked);
    for (QPushButton *b : {m_addresseeBtn, m_carbonCopyBtn, m_blindCarbonCopyBtn, m_massSingleBtn})
        connect(b, &QPushButton::clicked, this, &MailWriter::slotShowSelectContactDlg);
    connect(m_bodyEdit, &QWebViewEdit::sigAddAttachmentList, this, &MailWriter::slotAddAttachmentList);
    // A picture pasted in stays while the writer is open (an undo may bring
    // back one taken out), and after it while a kept text names it.
    connect(m_bodyEdit, &QWebViewEdit::picturePasted, this, [this](const QString &url) {
        m_pastedNames += "<img src=\"" + url.toHtmlEscaped().toUtf8() + "\">";
        m_pastedFiles.hold(m_pastedNames);
    });
    connect(m_subjectEdit, &CustomTextEdit::sigAddAttachmentList, this, &MailWriter::slotAddAttachmentList);
    for (AddressBar *bar : {m_addresseeEdit, m_carbonCopyEdit, m_blindCarbonCopyEdit})
        connect(bar, &AddressBar::sigAddAttachmentList, this, &MailWriter::slotAddAttachmentList);
    connect(m_autoSaveTimer, &QTimer::timeout, this, [this] { saveMail(false); });
    connect(m_enclosureEdit, &AttachmentEdit::sigHide, this, [this] {
        m_enclosureEdit->hide();
        m_enclosureLabel->hide();
    });
    connect(m_enclosureEdit, &AttachmentEdit::sigShow, this, [this] {
        m_enclosureEdit->show();
        m_enclosureLabel->show();
    });
    for (AddressBar *bar : {m_addresseeEdit, m_carbonCopyEdit, m_blindCarbonCopyEdit, m_massSingleEdit})
        connect(bar, &AddressBar::sigHasText, this, &MailWriter::slotCanSendEmail);
    connect(m_bodyWaitTimer, &QTimer::timeout, this, &MailWriter::bodyTimedOut);
    connect(m_bodyEdit, &QWebViewEdit::leftOutChanged, this, &MailWriter::showLeftOut);
    connect(m_bodyEdit, &HtmlView::loadStageChanged, this, [this](HtmlView::LoadStage stage) {
        if (stage == HtmlView::LoadStage::Shown)
            bodyShown();
    });
}

QString MailWriter::leftOutSentence(const QStringList &kinds)
{
    if (kinds.contains(QLatin1String("text")))
        return tr("Your mail is kept as plain text: other mail programs would have read its layout otherwise "
                  "than it shows here.");
    if (kinds.contains(QLatin1String("plain")))
        return tr("The quoted mail is kept as plain text: other mail programs would have read its layout "
                  "otherwise than it shows here.");
    QStringList parts;
    if (kinds.contains(QLatin1String("shapes")))
        parts << tr("markup that other mail programs would read as something else");
    if (kinds.contains(QLatin1String("hidden")))
        parts << tr("parts that show nothing (templates, frames, old elements)");
    if (kinds.contains(QLatin1String("sheets")))
        parts << tr("style rules that would reach outside the quote");
    if (parts.isEmpty())
        return QString();
    return tr("So that every mail program shows your mail as you see it here, this was left out of the quoted "
              "mail: %1.")
        .arg(parts.join(tr("; ")));
}

void MailWriter::showLeftOut()
{
    const QString sentence = leftOutSentence(m_bodyEdit->leftOut());
    m_leftOutNote->setText(sentence);
    m_leftOutNote->setVisible(!sentence.isEmpty());
}

void MailWriter::adjustFieldSizes()
{
    m_addresseeEdit->setAdjustSize();
    m_carbonCopyEdit->setAdjustSize();
    m_blindCarbonCopyEdit->setAdjustSize();
    m_subjectEdit->adjustHeight();
}

QString MailWriter::subjectText() const
{
    return m_subjectEdit->toPlainText();
}

// ---- the sender ------------------------------------------------------------

void MailWriter::chooseSender()
{
    const std::vector<MailAccount> all = accounts();
    if (all.empty())
        return;
    const int current = IMailList::instance() ? IMailList::instance()->currentMailAccountID() : 0;
    const MailAccount *chosen = &all.front();
    if (current > 0)
        for (const MailAccount &account : all)
            if (account.iID == current)
                chosen = &account;
    setSenderAccount(QString::fromStdString(chosen->sAccount), QString::fromStdString(chosen->sSenderName),
                     chosen->iID);
}

void MailWriter::setSenderAccount(const QString &address, const QString &name, int accountId)
{
    m_addresserTextLabel->setText(address);
    m_addresserTextLabel->setProperty("name", name);
    m_addresserTextLabel->setProperty("accountId", accountId);
    m_addresserTextLabel->setFixedWidth(GetStringWidth(address));
    setAddressDomain(address);
}

void MailWriter::setAddressDomain(const QString &address)
{
    const int at = address.lastIndexOf(QLatin1Char('@'));
    if (at < 0)
        return;
    const QString domain = address.mid(at);
    for (AddressBar *bar : {m_addresseeEdit, m_carbonCopyEdit, m_blindCarbonCopyEdit, m_massSingleEdit})
        bar->setDomainSuffix(domain);
}

void MailWriter::slotAddresserBtnClicked()
{
    const std::vector<MailAccount> all = accounts();
    if (all.empty())
        return;
    QMenu menu;
    for (const MailAccount &account : all) {
        QAction *action = menu.addAction(QString::fromStdString(account.sAccount));
        action->setProperty("name", QString::fromStdString(account.sSenderName));
        action->setProperty("accountId", account.iID);
        connect(action, &QAction::triggered, this, &MailWriter::slotActionTriggered);
    }
    menu.exec(m_addresserTextLabel->mapToGlobal(QPoint(0, m_addresserTextLabel->height())));
}

void MailWriter::slotActionTriggered()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    setSenderAccount(action->text(), action->property("name").toString(), action->property("accountId").toInt());
    changeSignName();
}

void MailWriter::changeSignName()
{
    // The old block's separator goes with the emptied division; the new
    // block brings its own. Applied once the body has loaded, if it still
    // loads; the swap is a change of the mail.
    m_bodyEdit->setElementContent(QStringLiteral("div[id=SIGNNAME%1]").arg(m_mailId), QString());
    m_bodyEdit->setElementContent(QStringLiteral("span[id=_ORVANANAME%1]").arg(m_mailId), signatureHtml());
    m_bodyEdit->setModify(true);
}

void MailWriter::slotHideOrShowAddresser()
{
    m_senderRowShown = !m_senderRowShown;
    if (!m_senderRowShown) {
        m_addresserLabel->hide();
        m_addresserTextLabel->hide();
        m_addresserBtn->hide();
        return;
    }
    m_addresserLabel->show();
    m_addresserTextLabel->show();
    m_addresserTextLabel->setFixedWidth(GetStringWidth(m_addresserTextLabel->text()));
    m_addresserBtn->show();
}

// ---- signature -------------------------------------------------------------

QString MailWriter::signatureHtml()
{
    if (!settingOn(CConfigMgr::SET_SIGN_ENABLED))
        return m_signatureHtml;
    const int account = m_addresserTextLabel->property("accountId").toInt();
    const QString content = CConfigMgr::instance()->getUserSign(account, CConfigMgr::SET_NEW_MAIL_SIGN_CONTENT);
    if (content.isEmpty()) {
        const QString sender = QStringLiteral(
            "<span  font-family:Microsoft YaHei; font-size:12pt; style=\"  color:#000000;\">%1</span>")
                                   .arg(HtmlEscaped(m_addresserTextLabel->text()));
        m_signatureHtml =
            QStringLiteral("<div id='SIGNNAME%2'><hr id='OvSigSeperator' style='WIDTH: 210px; HEIGHT: 1px' "
                           "color='#b5c4df' size='1' align='left'></div><div><span id='_ORVANANAME%2'><div "
                           "style='MARGIN: 10px; FONT-SIZE: 10pt; ' "
                           "color='#000000'><div><font color='#000000'>%1</font></div></div></span></div>")
                .arg(sender)
                .arg(m_mailId);
    } else {
        m_signatureHtml = QStringLiteral("<div id='SIGNNAME%2'><hr id='OvSigSeperator' style='WIDTH: 210px; "
                                         "HEIGHT: 1px' color='#b5c4df' size='1' align='left'></div><div><span "
                                         "id='_ORVANANAME%2' font-size:12pt;font-family:Microsoft YaHei;>%1</span></div>")
                              .arg(content)
                              .arg(m_mailId);
    }
    return m_signatureHtml;
}

void MailWriter::placeTypingFocus()
{
    // A blank new mail starts at its To field; everything else (a reply, a
    // forward, a new mail to someone) at the body, where the caret stands
    // above the signature.
    if (m_writeType == WriteType::WriteNew && chipTexts(m_addresseeEdit, false).isEmpty()) {
        focusBarWithChip(m_addresseeEdit);
        return;
    }
    // While the body loads the editor holds the keys typed into it, and
    // gives them to the body once it is there.
    m_bodyEdit->setFocus(Qt::OtherFocusReason);
}

void MailWriter::insertSignature()
{
    m_bodyEdit->insertHtml(signatureHtml());
    m_bodyEdit->setFocus();
}

// ---- loading ---------------------------------------------------------------

void MailWriter::loadMail(int writeType)
{
    if (writeType == WriteType::WriteNew) {
        insertSignature();
        m_bodyEdit->insertHtml(QStringLiteral("<div><br></div><div><br></div>"));
        m_bodyEdit->slotSetDefaultFont();
        return;
    }
    IMail *mail = IMail::instance();
    const QString sender = mail->Sender(m_mailId);
    QList<QString> to;
    QList<QString> cc;
    QList<QString> bcc;
    mail->Recipients(m_mailId, to);
    const QString subject = mail->Subject(m_mailId);
    mail->CCRecipients(m_mailId, cc);
    mail->BccRecipients(m_mailId, bcc);
    const QDateTime time = mail->Time(m_mailId);
    QByteArray body;
    QString charset;
    // Listening before asking: a text fetched at once is announced on the
    // core's thread, maybe before this returns, and would be missed.
    listenForBody();
    const bool bodyCached = mail->htmlText(m_mailId, body, charset) == 0;

    m_quoteHtml = quoteHtml(sender, time, to, cc, subject);

    const bool chinese = CConfigMgr::instance()->get(CConfigMgr::SET_REPLY_PREFIX) == QLatin1String("Chinese");
    const QString replyPrefix = chinese ? tr("Re:") : QStringLiteral("Re:");
    const QString forwardPrefix = chinese ? tr("Fw:") : QStringLiteral("Fw:");
    const bool quote = settingOn(CConfigMgr::SET_QUOTE_ORIGINAL);
    const QString own = m_addresserTextLabel->text();

    auto attachSource = [&] {
        QList<QString> paths;
        mail->GetAttachment(m_mailId, paths, &m_copiedAttachments);
        QStringList files(paths.begin(), paths.end());
        if (!files.isEmpty())
            slotAddAttachmentList(files);
    };

    switch (writeType) {
    case WriteType::WriteReply:
        m_addresseeEdit->addAddressList({sender});
        m_subjectEdit->setPlainText(QStringLiteral("%1 %2").arg(replyPrefix, subject));
        break;
    case WriteType::WriteReplyAll: {
        addReplyAllRecipients(sender, to, cc, own);
        m_subjectEdit->setPlainText(QStringLiteral("%1 %2").arg(replyPrefix, subject));
        break;
    }
    case WriteType::WriteForward:
        attachSource();
        m_subjectEdit->setPlainText(QStringLiteral("%1 %2").arg(forwardPrefix, subject));
        break;
    case WriteType::WriteEditAgain:
        m_addresseeEdit->addAddressList(to);
        m_carbonCopyEdit->addAddressList(cc);
        attachSource();
        m_subjectEdit->setPlainText(subject);
        break;
    case WriteType::WriteDraft:
        m_addresseeEdit->addAddressList(to);
        m_carbonCopyEdit->addAddressList(cc);
        m_blindCarbonCopyEdit->addAddressList(bcc);
        attachSource();
        m_subjectEdit->setPlainText(subject);
        break;
    default:
        break;
    }

    m_takesMailText = writeType == WriteType::WriteEditAgain || writeType == WriteType::WriteDraft || quote;
    if (m_takesMailText && !bodyCached) {
        // The text is on its way: the body is filled when it arrives, and
        // nothing is saved over a stored draft until then.
        waitForBody();
        return;
    }
    loadBody(body, charset);
}

QString MailWriter::quoteHtml(const QString &sender, const QDateTime &time, const QList<QString> &to,
                              const QList<QString> &cc, const QString &subject) const
{
    // The quote header: every value comes from outside and is escaped. Its
    // lines take the body's own font; a row without copies is left out.
    const QString lineOpen = tr("<div style=\"color:#333333;\">");
    const QString lineClose = tr("</div>");
    QString header = lineOpen + tr("sender") + QStringLiteral(": ") + writerAddressLink(sender) + lineClose;
    header += lineOpen + tr("time") + QStringLiteral(": ")
        + HtmlEscaped(QLocale().toString(time, QStringLiteral("yyyy/MM/dd(dddd)hh:mm"))) + lineClose;
    const auto links = [](const QList<QString> &addresses) {
        QString line;
        for (const QString &address : addresses)
            if (!address.trimmed().isEmpty())
                line += writerAddressLink(address) + QLatin1Char(';');
        return line;
    };
    header += lineOpen + tr("recipient") + QStringLiteral(": ") + links(to) + lineClose;
    const QString copies = links(cc);
    if (!copies.isEmpty())
        header += lineOpen + tr("ccipient") + QStringLiteral(": ") + copies + lineClose;
    header += lineOpen + tr("subject") + QStringLiteral(": ") + HtmlEscaped(subject) + lineClose;
    // The original goes inside, below the header: a citation as mail
    // programs read one (type="cite"), set off by a bar on its left. Its
    // lines break as the reader breaks them: the editable body's own
    // breaking (inside words, after white space) made the layout of a large
    // quote take twice the reader's time.
    return QStringLiteral("<blockquote type=\"cite\" style=\"margin: 0px 0px 0px 0.5em; padding-left: 1em; "
                          "border-left: 2px solid #B5C4DF; overflow-wrap: normal; line-break: auto;\">"
                          "<div style=\"padding-bottom: 0.5em;\">%1</div></blockquote>")
        .arg(header);
}

void MailWriter::addReplyAllRecipients(const QString &sender, const QList<QString> &to, QList<QString> cc,
                                       const QString &own)
{
    // The sender comes first unless already a recipient; compared by the
    // bare address, so "sam@x" and "Sam <sam@x>" are not both put in.
    const QString senderKey = ChangeEmailToStandardAddress(sender, true);
    bool held = false;
    for (const QString &r : to)
        held = held || ChangeEmailToStandardAddress(r, true) == senderKey;
    QList<QString> list = held ? to : QList<QString>{sender} + to;
    // The own address goes; the store gives a mail's addresses as
    // "user<user@domain>" when they came without a name, so a name that
    // is only the address's user part is no name. "Me <own@x>" stays.
    const QString ownKey = ChangeEmailToStandardAddress(own, true);
    auto isOwn = [&ownKey](const QString &entry) {
        if (ownKey.isEmpty() || ChangeEmailToStandardAddress(entry, true) != ownKey)
            return false;
        const QString name = MailAddressName(entry).trimmed();
        return name.isEmpty() || name.compare(ownKey.section(QLatin1Char('@'), 0, 0), Qt::CaseInsensitive) == 0
            || name.compare(ownKey, Qt::CaseInsensitive) == 0;
    };
    list.erase(std::remove_if(list.begin(), list.end(), isOwn), list.end());
    cc.erase(std::remove_if(cc.begin(), cc.end(), isOwn), cc.end());
    m_addresseeEdit->addAddressList(list);
    m_carbonCopyEdit->addAddressList(cc);
}

void MailWriter::loadBody(const QByteArray &body, const QString &charset)
{
    // The pictures the text names stay while the writer has it, whatever else lets them go.
    m_shownFiles.hold(body);
    const QString text = CompatHtml(body, charset);
    const bool quote = settingOn(CConfigMgr::SET_QUOTE_ORIGINAL);
    // A received mail may name a picture anywhere on this computer; the MIME
    // library would embed it when the reply is built. Only the pictures the
    // core wrote for the mail's own parts stay.
    const auto ownPartsOnly = [](const QString &path) { return HtmlProfile::isAllowedLocalFile(path); };
    switch (m_writeType) {
    case WriteType::WriteReply:
    case WriteType::WriteReplyAll:
    case WriteType::WriteForward:
        if (quote) {
            m_bodyEdit->setContent(text, ownPartsOnly);
            showLoadingSign();
            m_bodyEdit->wrapContent(m_quoteHtml);
        }
        break;
    case WriteType::WriteEditAgain:
    case WriteType::WriteDraft:
        m_bodyEdit->setContent(text);
        showLoadingSign();
        break;
    default:
        break;
    }
    if (m_writeType != WriteType::WriteEditAgain && m_writeType != WriteType::WriteDraft) {
        insertSignature();
        m_bodyEdit->insertHtml(QStringLiteral("<html><body><div><br></div><div><br></div></body></html>"));
    }
    // A new document has the body's font only when it is given again.
    m_bodyEdit->slotSetDefaultFont();
}

void MailWriter::waitForBody()
{
    // Keys typed meanwhile wait for the mail's text, and go above it.
    m_bodyEdit->awaitContent();
    listenForBody();
    m_bodyWaitTimer->start(g_bodyWaitMs);
    showLoadingSign();
}

void MailWriter::listenForBody()
{
    if (m_bodyNotifyRegistered)
        return;
    AddNotify(kNotifyMail, &MailWriter::bodyNotify, this);
    m_bodyNotifyRegistered = true;
}

void MailWriter::bodyNotify(int code, void *data, void *context)
{
    if (code != kMailBodyReady || !data)
        return;
    const int mailId = *static_cast<int *>(data);
    auto *self = static_cast<MailWriter *>(context);
    if (mailId != self->m_mailId)
        return;
    // On the core's thread: the writer takes it on its own.
    QMetaObject::invokeMethod(self, [self, mailId] { self->onBodyReady(mailId); }, Qt::QueuedConnection);
}

void MailWriter::onBodyReady(int mailId)
{
    if (m_bodyEdit->loadStage() != HtmlView::LoadStage::Awaited || mailId != m_mailId)
        return;
    QByteArray body;
    QString charset;
    if (IMail::instance()->htmlText(m_mailId, body, charset) != 0)
        return;  // the fetch failed; another one is on its way until the wait ends
    m_bodyWaitTimer->stop();
    const bool modified = hasUnsavedChanges();
    loadBody(body, charset);
    setUnsavedChanges(modified);
}

void MailWriter::bodyTimedOut()
{
    if (m_bodyEdit->loadStage() != HtmlView::LoadStage::Awaited)
        return;
    OrvanaLog().warn("MailWriter: the text of mail %d did not arrive", m_mailId);
    Messagebox::information(tr("tips"), tr("The content of the mail could not be loaded. It cannot be saved "
                                           "or sent until it is; please try again later."));
}

bool MailWriter::isBodyLoaded() const
{
    return !m_takesMailText
        || (m_bodyEdit->loadStage() == HtmlView::LoadStage::Shown && !m_bodyEdit->loadFailed());
}

void MailWriter::bodyShown()
{
    if (!m_takesMailText || !m_bodyEdit->loadFailed())
        return;
    // Part of the mail or none of it is in the editor: saved, it would
    // replace the stored mail with less.
    OrvanaLog().warn("MailWriter: the editor could not load the text of mail %d", m_mailId);
    Messagebox::information(tr("tips"), bodyFailedText());
}

QWidget *MailWriter::loadingSign() const
{
    return m_bodyEdit->coverWidget();
}

void MailWriter::showLoadingSign()
{
    // Until the body is there (the editor lifts it then); a body that could
    // not be loaded is told by a message instead.
    if (m_bodyEdit->loadStage() != HtmlView::LoadStage::Shown)
        m_bodyEdit->cover(tr("The mail is loading..."));
}

QString MailWriter::bodyFailedText()
{
    return tr("The content of the mail could not be shown. This window cannot save or send it; please close it "
              "and open the mail again.");
}

// ---- keys and mouse --------------------------------------------------------

void MailWriter::focusBarWithChip(AddressBar *bar)
{
    bar->setFocus(Qt::TabFocusReason);
    QString empty;
    bar->slotAddItem(empty);
}

bool MailWriter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_addresserTextLabel) {
        if (event->type() == QEvent::MouseButtonPress
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            m_senderPressed = true;
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease && m_senderPressed
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            m_senderPressed = false;
            slotAddresserBtnClicked();
            return true;
        }
    }
    m_senderPressed = false;

    if (event->type() == QEvent::FocusIn && (watched == m_carbonCopyBtn || watched == m_blindCarbonCopyBtn)) {
        focusBarWithChip(watched == m_carbonCopyBtn ? m_carbonCopyEdit : m_blindCarbonCopyEdit);
        return true;
    }

    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Tab) {
        // Where the focus was when Tab was pressed (a bar's chip editor counts
        // as its bar) decides where it goes.
        QWidget *focus = QApplication::focusWidget();
        auto within = [focus](QWidget *w) { return focus && (focus == w || w->isAncestorOf(focus)); };
        const bool handled = watched == m_subjectEdit || watched == m_addresseeBtn || watched == m_carbonCopyBtn
            || watched == m_blindCarbonCopyBtn || watched == m_addresseeEdit || watched == m_carbonCopyEdit
            || watched == m_blindCarbonCopyEdit;
        if (handled) {
            focusNextChild();
            if (within(m_addresseeBtn))
                focusBarWithChip(m_addresseeEdit);
            else if (within(m_addresseeEdit))
                focusBarWithChip(m_carbonCopyEdit);
            else if (within(m_carbonCopyBtn))
                focusBarWithChip(m_carbonCopyEdit);
            else if (within(m_blindCarbonCopyBtn))
                focusBarWithChip(m_blindCarbonCopyEdit);
            else if (within(m_carbonCopyEdit))
                focusBarWithChip(m_blindCarbonCopyEdit);
            else if (within(m_blindCarbonCopyEdit))
                m_subjectEdit->setFocus(Qt::TabFocusReason);
            else if (within(m_subjectEdit))
                m_bodyEdit->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return QssWidget::eventFilter(watched, event);
}
