/*
 * Builds the row of mail buttons and carries out what they ask for on the one mail given to
 * setMailId. Reply, forward and print leave as signals for the window around the bar, while
 * delete, spam, move, copy, marks and import go straight to the mail store singletons. Both
 * editions make and connect the same buttons; hiding and the layout decide which ones are seen.
 * Import paths and the opener of the rule manager are function statics, shared by all bars.
 */
#include "browse/MailToolBar.h"

// Built once per edition (client/CMakeLists.txt): the USB-disk edition shows
// a shorter bar (no spam, read, star or move; its "Completely Delete" is a
// large button) and prints directly, with the preview in a drop-down.

#include "browse/FileDialog.h"
#include "browse/MailFolderModel.h"
#include "browse/MailListView.h"

#include "kelvane/IMail.h"
#include "kelvane/IMailFolder.h"
#include "kelvane/IMailList.h"

#include "basewidgets/Action.h"
#include "basewidgets/Messagebox.h"
#include "basewidgets/TextUtil.h"
#include "basewidgets/WidgetUtil.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Paths of opened mail files by mail id. Entries are not removed here; a second insert for the
// same id replaces the path.
QMap<int, QString> &emlPaths()
{
    static QMap<int, QString> paths;
    return paths;
}

// Empty until setRuleManagerOpener is called. The menu reads it at each click, so bars built
// earlier pick up an opener set later.
std::function<void()> &ruleManagerOpener()
{
    static std::function<void()> open;
    return open;
}
} // namespace

void MailToolBar::setRuleManagerOpener(std::function<void()> open)
{
    ruleManagerOpener() = std::move(open);
}

MailToolBar::MailToolBar(QWidget *parent) : QssWidget(parent)
{
    setObjectName(QStringLiteral("toolBar"));
    m_replyButton = makeButton("m_replyButton", tr("Reply"));
    m_replyAllButton = makeButton("m_replyAllButton", tr("Reply All"));
    m_forwardButton = makeButton("m_forwardButton", tr("Formard"));
    m_deleteButton = makeButton("m_deleteButton", tr("Delete"));
    m_completelyDeleteButton = makeButton("m_completelyDeleteButton", tr("Completely Delete"));
    m_pDeleteAllButton = makeButton("m_pDeleteAllButton", tr("Completely Delete"));
    m_spamButton = makeButton("m_spamButton", tr("Spam"));
    m_readedMarkButton = makeButton("m_readedMarkButton", tr("Readed/Unreaded"));
    m_targetStarButton = makeButton("m_targetStarButton", tr("Target Star"));
    m_moveButton = makeButton("m_moveButton", tr("Move"));
    m_printButton = makeButton("m_printButton", tr("print"));
    m_dropdownButton = makeButton("m_dropdownButton", QString());
    m_printPreviewButton = makeButton("m_printPreviewButton", tr("print"));
    m_ruleButton = makeButton("m_ruleButton", tr("Accommodation Distribution"));
    m_importButton = makeButton("m_importMTBButton", tr("Import"));
#ifdef ORVANA_UDISK_EDITION
    // Hidden explicitly before the layout adopts them, so that showing the bar does not bring them
    // up with it.
    for (QPushButton *hidden : {m_completelyDeleteButton, m_spamButton, m_printPreviewButton, m_ruleButton})
        hidden->hide();
    // Built and wired as in the desktop edition, but without a place.
    for (QPushButton *unplaced : {m_readedMarkButton, m_targetStarButton, m_moveButton}) {
        // The layout leaves these three out in this edition, so without this call they would have
        // no parent to delete them.
        unplaced->setParent(this);
        unplaced->hide();
    }
#else
    for (QPushButton *hidden : {m_pDeleteAllButton, m_printButton, m_dropdownButton, m_ruleButton})
        hidden->hide();
#endif

    connect(m_moveMenu.addAction(tr("move to folder")), &QAction::triggered, this, [this] { moveOrCopy(true); });
    connect(m_moveMenu.addAction(tr("copy to folder")), &QAction::triggered, this, [this] { moveOrCopy(false); });
    connect(m_printMenu.addAction(tr("Quit Print")), &QAction::triggered, this, &MailToolBar::sigPrintTriggered);
    connect(m_printMenu.addAction(tr("Print Preview")), &QAction::triggered, this,
            &MailToolBar::sigPrintPreviewTriggered);
    // Emits the shared action's signal directly instead of calling trigger(), so its handlers run
    // even while the action is disabled.
    connect(m_ruleMenu.addAction(tr("Create Distribution Rule")), &QAction::triggered, this,
            [] { emit Action(ActionNewRule)->triggered(false); });
    connect(m_ruleMenu.addAction(tr("Manager Rule")), &QAction::triggered, this, [] {
        if (ruleManagerOpener())
            ruleManagerOpener()();
    });
    layOutButtons();
    setStyleSheet(ReadAllText(QStringLiteral(":/rs/toolbar.qss")));
    connectButtons();
}

MailToolBar::~MailToolBar() = default;

void MailToolBar::layOutButtons()
{
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    // In the desktop edition these two buttons stand one above the other. In the USB-disk edition
    // both are hidden, the column takes no room, and m_pDeleteAllButton fills the place.
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_completelyDeleteButton);
    column->addWidget(m_spamButton);
    layout->addSpacing(20);
    layout->addWidget(m_replyButton);
    layout->addSpacing(20);
    layout->addWidget(m_replyAllButton);
    layout->addSpacing(20);
    layout->addWidget(m_forwardButton);
    layout->addSpacing(20);
    layout->addWidget(createSeparator());
    layout->addSpacing(20);
    layout->addWidget(m_deleteButton);
    layout->addSpacing(20);
    layout->addWidget(m_pDeleteAllButton);
    layout->addLayout(column);
    layout->addSpacing(20);
    layout->addWidget(createSeparator());
    layout->addSpacing(20);
#ifndef ORVANA_UDISK_EDITION
    layout->addWidget(m_readedMarkButton);
    layout->addSpacing(20);
    layout->addWidget(m_targetStarButton);
    layout->addSpacing(20);
    layout->addWidget(m_moveButton);
    layout->addSpacing(20);
    layout->addWidget(createSeparator());
    layout->addSpacing(20);
#endif
    layout->addWidget(m_printButton);
    layout->addWidget(m_dropdownButton);
    layout->addWidget(m_printPreviewButton);
    // A hidden button gives up its width, but the spacing on either side stays: with the rule
    // button hidden, 20 + 20 = 40 pixels lie between the print buttons and import.
    layout->addSpacing(20);
    layout->addWidget(m_ruleButton);
    layout->addSpacing(20);
    layout->addWidget(m_importButton);
    layout->addStretch();
    layout->addSpacing(30);
}

void MailToolBar::connectButtons()
{
    connect(m_replyButton, &QPushButton::clicked, this, &MailToolBar::sigRespondTriggered);
    connect(m_replyAllButton, &QPushButton::clicked, this, &MailToolBar::sigRespondAllTriggered);
    connect(m_forwardButton, &QPushButton::clicked, this, &MailToolBar::sigForwardTriggered);
    connect(m_printButton, &QPushButton::clicked, this, &MailToolBar::sigPrintTriggered);
    connect(m_printPreviewButton, &QPushButton::clicked, this, &MailToolBar::sigPrintPreviewTriggered);
    connect(m_deleteButton, &QPushButton::clicked, this, &MailToolBar::deleteMail);
    connect(m_completelyDeleteButton, &QPushButton::clicked, this, &MailToolBar::completelyDelete);
    connect(m_pDeleteAllButton, &QPushButton::clicked, this, &MailToolBar::completelyDelete);
    connect(m_spamButton, &QPushButton::clicked, this, &MailToolBar::spam);
    connect(m_readedMarkButton, &QPushButton::clicked, this, &MailToolBar::toggleRead);
    connect(m_targetStarButton, &QPushButton::clicked, this, &MailToolBar::toggleStar);
    connect(m_importButton, &QPushButton::clicked, this, &MailToolBar::import);
    connect(m_moveButton, &QPushButton::clicked, this,
            [this] { m_moveMenu.exec(m_moveButton->mapToGlobal(m_moveButton->rect().bottomLeft())); });
    connect(m_dropdownButton, &QPushButton::clicked, this, [this] {
        m_printMenu.exec(m_dropdownButton->mapToGlobal(m_dropdownButton->rect().bottomLeft()));
    });
    // pos() is relative to the bar, so the bar does the mapping. This menu opens one pixel lower
    // than the other two: for a button 30 pixels high, rect().bottomLeft() lies at y = 29, while
    // the height added here gives 30.
    connect(m_ruleButton, &QPushButton::clicked, this, [this] {
        m_ruleMenu.exec(mapToGlobal(m_ruleButton->pos()) + QPoint(0, m_ruleButton->height()));
    });
}

// The button starts without a parent and gets one from the layout or from setParent. NoFocus
// leaves the keyboard focus where it was when the button is clicked.
QPushButton *MailToolBar::makeButton(const char *objectName, const QString &text)
{
    auto *button = new QPushButton(text);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QWidget *MailToolBar::createSeparator()
{
    return MakeSeparator();
}

void MailToolBar::setEmlPath(int mailId, const QString &path)
{
    emlPaths().insert(mailId, path);
}

void MailToolBar::setMailId(int mailId)
{
    m_mailId = mailId;
    IMail *mail = IMail::instance();
    m_spamButton->setText(mail && mail->isSpam(mailId) ? tr("Non Spam") : tr("Spam"));
    // Without a store the mail counts as neither spam nor temporary: the caption is "Spam", the
    // buttons below are enabled and import is hidden.
    const bool temporary = mail && mail->isTempMail(mailId);
    for (QPushButton *button : {m_deleteButton, m_completelyDeleteButton, m_pDeleteAllButton, m_spamButton,
                                m_readedMarkButton, m_targetStarButton, m_moveButton, m_ruleButton})
        button->setEnabled(!temporary);
    m_importButton->setVisible(temporary);
}

// Tells listeners of the shared action which mail is about to go. The id must be set before the
// signal, which itself carries only a bool.
void MailToolBar::announceRemoval()
{
    QAction *action = Action(ActionDeselectMail);
    action->setData(m_mailId);
    emit action->triggered(false);
}

// Closes the direct parent, which in MailReaderWindow is the window itself, since its layout
// adopted the bar. That window is deleted later, so the calling slot can still return.
void MailToolBar::closeWindow()
{
    if (QWidget *window = parentWidget())
        window->close();
}

void MailToolBar::deleteMail()
{
    // Sent before the store is asked, so it has gone out even when Delete then fails.
    announceRemoval();
    // A mail that stayed where it was stays in the window too.
    if (!IMail::instance()->Delete(m_mailId)) {
        MailListView::reportMailsLeft(1, false);
        return;
    }
    closeWindow();
}

void MailToolBar::completelyDelete()
{
    // Cancel is the default, and any answer but Ok returns before the mail is announced or
    // touched.
    if (Messagebox::information(tr("Completely Delete"),
                                tr("Are you sure you want to delete the selected message? After complete delete "
                                   "mail will not be restored."),
                                QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    announceRemoval();
    IMailList::instance()->completelyDelete({m_mailId});
    closeWindow();
}

void MailToolBar::spam()
{
    announceRemoval();
    // The number of mails that stayed, so 0 lets the window close. The same call serves both
    // captions, "Spam" and "Non Spam".
    const int stayed = IMailList::instance()->spam({m_mailId});
    if (stayed > 0) {
        MailListView::reportMailsLeft(stayed, true);
        return;
    }
    closeWindow();
}

void MailToolBar::toggleRead()
{
    IMail *mail = IMail::instance();
    // The state is read from the store at the click, so a mark changed elsewhere meanwhile is
    // flipped from its present value.
    mail->SetReaded(m_mailId, !mail->isReaded(m_mailId));
}

void MailToolBar::toggleStar()
{
    IMail *mail = IMail::instance();
    mail->SetStar(m_mailId, !mail->isStar(m_mailId));
}

void MailToolBar::moveOrCopy(bool move)
{
    const QModelIndex account = MailFolderModel::accountIndex(IMail::instance()->Folder(m_mailId));
    FileDialog dialog(move ? FileDialog::MoveMail : FileDialog::CopyMail, account, account);
    // The dialog answers with message box codes, so a comparison with QDialog::Accepted would not
    // match.
    if (dialog.exec() != QMessageBox::Ok)
        return;
    // No folder chosen is a cancel too.
    const int folder = dialog.selectedFolderId();
    if (folder == -1)
        return;
    // Only a move is announced, as a copy leaves the mail where it is. Neither branch closes the
    // window.
    if (move) {
        announceRemoval();
        IMailList::instance()->move({m_mailId}, folder);
    } else {
        IMailList::instance()->copy({m_mailId}, folder);
    }
}

void MailToolBar::import()
{
    FileDialog dialog(FileDialog::SelectFolder, QModelIndex(), QModelIndex());
    if (dialog.exec() != QMessageBox::Ok)
        return;
    // The opened file goes into the chosen folder when the window knows it.
    const QString path = emlPaths().value(m_mailId);
    const int folder = dialog.selectedFolderId();
    // Needs a recorded path, a chosen folder (-1 means none) and a folder store; if one is
    // lacking, the click ends without effect.
    if (!path.isEmpty() && folder != -1 && IMailFolder::Instance())
        IMailFolder::Instance()->import({path}, folder);
}
