/*
 * Builds a stacked strip of tool buttons, one page per command group, and wires the buttons to the
 * program's shared actions, to signals of the tool bar or to dialogs. Construction runs in a fixed
 * order: the buttons are made, the pages take them in, the clicks are connected, and only then is
 * the saved view choice replayed as a click. Enabled states flow the other way, from the shared
 * actions back to the buttons that follow them. The account commands ask ShellServices for the
 * current account list when they run, and can turn to the account dialog when the first account is
 * still unverified. The edition macro decides which buttons are placed, hidden or left off the
 * pages.
 */
#include "shell/ToolBar.h"

// Built once per edition (client/CMakeLists.txt): the USB-disk edition's
// pages offer less, and its receive commands lead a phone-number account
// to the account set-up.

#include "shell/MainWindow.h"
#include "services/OrvanaLog.h"
#include "services/ShellServices.h"

#include "browse/AttachmentManageWindow.h"
#include "compose/MailWriterWindow.h"
#include "settings/ADRuleManagerDialog.h"
#include "settings/AboutDialog.h"
#include "settings/NewAccountDlg.h"
#include "settings/SysSettingDialog.h"
#include "settings/UserSetDlg.h"

#include "basewidgets/Action.h"
#include "basewidgets/Messagebox.h"
#include "basewidgets/QssWidget.h"
#include "basewidgets/TextUtil.h"
#include "basewidgets/WidgetUtil.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>
#include <log4cpp/Category.hh>

namespace {

// Only the exact text "false" under this key selects the list-only view at start; any other value,
// or none, keeps the up-down layout.
const char kPreviewKey[] = "CONFIGFILE_MAIL_PREVIEW";

// Shared by all tool bars and not owned here. It stays null until setUDiskWizardSteps() is called,
// and while it is null slotInstallUDisk() does nothing.
UDiskWizardSteps *wizardSteps = nullptr;

// One page of the strip. Items: a widget, a gap of `gap` pixels, or two
// buttons stacked.
class PageBuilder {
public:
    // The layout is installed on the page at once, so widgets added later become children of the
    // page. The margins and spacing are zero so that the distances on the strip come from gap()
    // alone.
    PageBuilder() : m_page(new QssWidget), m_layout(new QHBoxLayout(m_page))
    {
        m_layout->setSpacing(0);
        m_layout->setContentsMargins(0, 0, 0, 0);
    }
    PageBuilder &gap()
    {
        m_layout->addSpacing(20);
        return *this;
    }
    PageBuilder &add(QWidget *widget)
    {
        m_layout->addWidget(widget);
        return *this;
    }
    // The inner column is handed to the page's layout, which takes ownership of it, and both
    // buttons become children of the page. The pair takes up one place in the row.
    PageBuilder &stacked(QWidget *top, QWidget *bottom)
    {
        auto *column = new QVBoxLayout;
        column->setSpacing(0);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(top);
        column->addWidget(bottom);
        m_layout->addLayout(column);
        return *this;
    }
    // Call this last: the stretch takes the spare width on the right and keeps the items packed to
    // the left. An item added afterwards would land beyond it. The page has no parent yet, so the
    // caller must hand it on, as buildPages() does with addWidget().
    QWidget *finish()
    {
        m_layout->addStretch();
        return m_page;
    }

private:
    // The builder has no destructor that frees the page, so a builder that is dropped without
    // finish() being used would leave the page without an owner.
    QWidget *m_page;
    QHBoxLayout *m_layout;
};

// The program folder's outside tools (the updater, the backup program).
QString ProgramPath(const char *name)
{
    // The folder is that of the executable, not the current folder, so a changed working directory
    // does not matter. For an executable in /opt/app, "hollin" gives /opt/app/hollin.
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(name);
}

// The first account was made from a bare address by the phone-number login
// and has not logged in yet: it has no mail to receive.
bool FirstAccountAwaitsLogin(const std::vector<MailAccount> &accounts)
{
    // Only the first account counts: with an unverified account in second place the result is
    // false. An empty list also gives false, so callers that need an account must test for that
    // themselves.
    return !accounts.empty() && accounts.front().bUnverified;
}

} // namespace

ToolBar::ToolBar(QWidget *parent) : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("toolBar"));
    InitShellResources();

    m_receiveMailButton = makeButton("m_receiveMailButton", tr("Receive Mail"));
    m_dropdownButton = makeButton("m_dropdownButton", QString());
    m_writeMailButton = makeButton("m_writeMailButton", tr("Write Mail"));
    m_replyButton = makeButton("m_replyButton", tr("Reply"));
    m_replyAllButton = makeButton("m_replyAllButton", tr("Reply All"));
    m_forwardButton = makeButton("m_forwardButton", tr("Formard"));
    m_deleteButton = makeButton("m_deleteButton", tr("Delete"));
    m_completelyDeleteButton = makeButton("m_completelyDeleteButton", tr("Completely Delete"));
    m_spamButton = makeButton("m_spamButton", tr("Spam"));
    m_readedMarkButton = makeButton("m_readedMarkButton", tr("Readed/Unreaded"));
    m_targetStarButton = makeButton("m_targetStarButton", tr("Target Star"));
    m_moveButton = makeButton("m_moveButton", tr("Move"));
    m_pDeleteAllButton = makeButton("m_pDeleteAllButton", tr("Completely Delete"));
    m_pUserSetting = makeButton("m_pUserSetting", tr("user setting"));
    m_attackmentButton = makeButton("m_attackmentButton", tr("attackment"));
    m_ruleButton = makeButton("m_ruleButton", tr("Accommodation Distribution"));
    m_attachmentManageButton = makeButton("m_attachmentManageButton", tr("Attachment Manage"));

    m_newfolderButton = makeButton("m_newfolderButton", tr("New folder"));
    m_renameFolderButton = makeButton("m_renameFolderButton", tr("rename"));
    m_deleteFolderButton = makeButton("m_deleteFolderButton", tr("delete"));
    m_allmarkreadedButton = makeButton("m_allmarkreadedButton", tr("all mark readed"));
    m_clearFolderButton = makeButton("m_clearFolderButton", tr("clear folder"));
    m_importButton = makeButton("m_importButton", tr("import mail"));
    m_exportButton = makeButton("m_exportButton", tr("export mail"));

    m_updownlayoutButton = makeButton("m_updownlayoutButton", tr("up down layout"));
    m_onlylistButton = makeButton("m_onlylistButton", tr("only list"));
    m_newwindowopenButton = makeButton("m_newwindowopenButton", tr("new window open"));

    m_accountSettingButton = makeButton("m_accountSettingButton", tr("account setting"));
    m_systemSettingButton = makeButton("m_systemSettingButton", tr("system setting"));
    m_aboutButton = makeButton("m_aboutButton", tr("about"));
    m_checkUpdateButton = makeButton("m_checkUpdateButton", tr("check update"));
    m_pExportUDisk = makeButton("m_pExportUDisk", tr("export udisk"));
#ifndef ORVANA_UDISK_EDITION
    // The edition's setting page holds its account and "about" only.
    m_filterRuleButton = makeButton("m_filterRuleButton", tr("Filter rules"));
    m_offlineMigrationButton = makeButton("m_offlineMigrationButton", tr("Offline Migration"));
#endif

    // The event filter sees HoverEnter and HoverLeave only because WA_Hover is set on the button;
    // without it the drop-down half would not light up with the receive button.
    m_receiveMailButton->setMouseTracking(true);
    m_receiveMailButton->setAttribute(Qt::WA_Hover);
    m_receiveMailButton->installEventFilter(this);
    m_dropdownButton->setCheckable(true);

    // The exclusive group keeps one of the two view buttons checked: checking one unchecks the
    // other, and clicking the checked one again does not clear it.
    m_viewGroup = new QButtonGroup(this);
    m_viewGroup->setExclusive(true);
    for (QPushButton *button : {m_updownlayoutButton, m_onlylistButton}) {
        button->setCheckable(true);
        button->setAutoExclusive(true);
        m_viewGroup->addButton(button);
    }

    setStyleSheet(ReadAllText(QStringLiteral(":/rs/toolbar.qss")));
    buildPages();
    connectButtons();

    // setChecked() emits no clicked signal, so this default only marks the button and leaves the
    // preview action as it is.
    m_updownlayoutButton->setChecked(true);
    if (ShellServices::instance()->setting(QLatin1String(kPreviewKey)) == QLatin1String("false")) {
        m_onlylistButton->setChecked(true);
        // The click is emitted by hand because setChecked() does not do it, and the slot behind
        // clicked is what disables the preview action. This works only after connectButtons() has
        // made that connection.
        emit m_onlylistButton->clicked(true);
    }
    setCurrentIndex(0);
}

QWidget *ToolBar::createSeparator()
{
    auto *separator = new QssWidget;
    separator->setObjectName(QStringLiteral("Separator"));
    separator->setFixedSize(1, 50);
    return separator;
}

AttachmentManageWindow *ToolBar::attachmentManageWindow() const
{
    return m_attachmentManageWindow.data();
}

// Keeps at most one attachment window per tool bar. A visible one is brought to the front; one
// that exists but is hidden is deleted and replaced. Deleting is harmless when there is none,
// since delete on a null pointer does nothing.
void ToolBar::slotAttachmentManage()
{
    if (m_attachmentManageWindow && m_attachmentManageWindow->isVisible()) {
        m_attachmentManageWindow->activateWindow();
        return;
    }
    delete m_attachmentManageWindow.data();
    m_attachmentManageWindow = new AttachmentManageWindow;
    // Closing the window destroys it, so m_attachmentManageWindow has to be a pointer that notices
    // the deletion; a plain one would dangle at the next call.
    m_attachmentManageWindow->setAttribute(Qt::WA_DeleteOnClose);
    PlaceOver(m_attachmentManageWindow, this);
    m_attachmentManageWindow->show();
    m_attachmentManageWindow->activateWindow();
}

// The button is made without a parent; being laid out on a page, or the setParent() call in
// buildPages(), gives it its owner. A new button that is placed nowhere needs the same care. With
// NoFocus a click leaves the keyboard focus where it was, for instance in the mail list.
QPushButton *ToolBar::makeButton(const char *objectName, const QString &text)
{
    auto *button = new QPushButton(text);
    button->setObjectName(QLatin1String(objectName));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Copies the enabled state in one direction, from the action to the button, whenever the action
// reports a change; nothing is copied at the moment of connecting. The button is the connection's
// context, so the link ends when the button is destroyed.
void ToolBar::follow(QPushButton *button, int action)
{
    QAction *shared = Action(action);
    connect(shared, &QAction::changed, button, [button, shared] { button->setEnabled(shared->isEnabled()); });
}

// The order of the addWidget() calls fixes the numbers setPage() takes: 0 for mail, 1 for folders,
// 2 for the view and 3 for settings. A page inserted in between would shift the ones after it.
void ToolBar::buildPages()
{
    PageBuilder mail;
    mail.gap().add(m_receiveMailButton).add(m_dropdownButton)
        .gap().add(m_writeMailButton).gap().add(createSeparator())
        .gap().add(m_replyButton).gap().add(m_replyAllButton).gap().add(m_forwardButton).gap()
        .add(createSeparator())
        .gap().add(m_deleteButton).gap().stacked(m_completelyDeleteButton, m_spamButton)
        .gap().add(m_pDeleteAllButton).gap().add(m_pUserSetting).gap();
    PageBuilder folder;
    folder.gap().add(m_newfolderButton).gap().add(createSeparator())
        .gap().add(m_renameFolderButton).gap().add(m_deleteFolderButton).gap().add(createSeparator())
        .gap().add(m_allmarkreadedButton);
#ifdef ORVANA_UDISK_EDITION
    folder.add(m_clearFolderButton).add(createSeparator()).gap();
#else
    // Both rows are still open here; finish() must come after these additions, because it closes a
    // row with its stretch.
    mail.add(createSeparator())
        .gap().add(m_readedMarkButton).gap().add(m_targetStarButton).gap().add(m_moveButton)
        .gap().add(m_attackmentButton).add(m_ruleButton).gap().add(m_attachmentManageButton).gap();
    folder.gap().add(m_clearFolderButton);
#endif
    folder.stacked(m_importButton, m_exportButton);
    addWidget(mail.finish());
    addWidget(folder.finish());
    addWidget(PageBuilder()
                  .gap().add(m_updownlayoutButton).gap().add(m_onlylistButton).gap().add(createSeparator())
                  .gap().add(m_newwindowopenButton).gap()
                  .finish());
#ifdef ORVANA_UDISK_EDITION
    addWidget(PageBuilder()
                  .gap().add(m_accountSettingButton).gap().add(m_systemSettingButton)
                  .add(m_aboutButton).gap().add(m_checkUpdateButton)
                  .finish());

    // Built and wired like the desktop edition's, but without a place here.
    for (QPushButton *unplaced : {m_readedMarkButton, m_targetStarButton, m_moveButton, m_attackmentButton,
                                  m_ruleButton, m_attachmentManageButton, m_pExportUDisk}) {
        // These buttons are in no page layout, so the tool bar becomes their parent directly. That
        // gives them an owner and keeps them from being windows of their own, while their
        // connections still find a live object.
        unplaced->setParent(this);
        unplaced->hide();
    }
    // These buttons keep their place in the layout but take no room while hidden. The fixed gaps
    // around them are separate items and remain.
    for (QPushButton *hidden : {m_completelyDeleteButton, m_spamButton, m_allmarkreadedButton, m_clearFolderButton,
                                m_systemSettingButton, m_checkUpdateButton})
        hidden->hide();
    // "user setting" stays for a first account of the phone-number login
    // (and before any account exists) until it has logged in.
    const std::vector<MailAccount> accounts = ShellServices::instance()->accounts();
    if (!accounts.empty() && !accounts.front().bUnverified)
        m_pUserSetting->hide();
#else
    addWidget(PageBuilder()
                  .gap().add(m_accountSettingButton).gap().add(m_systemSettingButton)
                  .gap().add(m_filterRuleButton).gap().add(m_aboutButton).gap().add(m_checkUpdateButton)
                  .gap().add(createSeparator())
                  .gap().add(m_pExportUDisk).gap().add(m_offlineMigrationButton)
                  .finish());

    // Built and wired, but this edition does not show them. The rule menu's
    // entries are reached through "Filter rules" and the mail list's menu.
    for (QPushButton *hidden : {m_pDeleteAllButton, m_pUserSetting, m_attackmentButton, m_ruleButton,
                                m_clearFolderButton})
        hidden->hide();
#endif
}

// Runs once, after the buttons exist. A button can appear in both tables below: the first sends
// its click to an action, the second brings the action's enabled state back. Reply, forward, move
// and rule are only in the second, since their clicks are handled separately.
void ToolBar::connectButtons()
{
    // Buttons that simply trigger their shared action.
    const std::pair<QPushButton *, int> triggers[] = {
        {m_deleteButton, 3},     {m_completelyDeleteButton, 4}, {m_spamButton, 5},
        {m_pDeleteAllButton, 4}, {m_newfolderButton, 12},       {m_renameFolderButton, 13},
        {m_deleteFolderButton, 14}, {m_allmarkreadedButton, 15}, {m_importButton, 17},
        {m_exportButton, 18},    {m_newwindowopenButton, 20},
    };
    for (const auto &entry : triggers) {
        QAction *shared = Action(entry.second);
        // The click is passed on through a lambda so that the button's checked flag does not reach
        // the action. Two buttons share action 4, so either of them triggers the same command.
        connect(entry.first, &QPushButton::clicked, shared, [shared] { shared->trigger(); });
    }
    // The mark commands read their data; none means "toggle the selection".
    for (const auto &entry : {std::make_pair(m_readedMarkButton, 6), std::make_pair(m_targetStarButton, 7)}) {
        QAction *shared = Action(entry.second);
        connect(entry.first, &QPushButton::clicked, shared, [shared] {
            // The data is cleared first because the action is shared: a value left in it by an
            // earlier use would otherwise be taken as the mark to set.
            shared->setData(QVariant());
            shared->trigger();
        });
    }

    const std::pair<QPushButton *, int> followers[] = {
        {m_replyButton, 0},        {m_replyAllButton, 1},        {m_forwardButton, 2},
        {m_deleteButton, 3},       {m_completelyDeleteButton, 4}, {m_spamButton, 5},
        {m_readedMarkButton, 6},   {m_targetStarButton, 7},      {m_moveButton, 8},
        {m_pDeleteAllButton, 4},   {m_ruleButton, 10},           {m_newfolderButton, 12},
        {m_renameFolderButton, 13}, {m_deleteFolderButton, 14},  {m_allmarkreadedButton, 15},
        {m_importButton, 17},      {m_exportButton, 18},         {m_newwindowopenButton, 20},
    };
    for (const auto &entry : followers)
        follow(entry.first, entry.second);
    // The spam button takes over the action's text as well as its enabled state, so its caption
    // follows the action. A text that is blank after trimming is ignored and the last caption
    // stays.
    QAction *spam = Action(ActionSpam);
    connect(spam, &QAction::changed, m_spamButton, [this, spam] {
        const QString text = spam->text().trimmed();
        if (!text.isEmpty())
            m_spamButton->setText(text);
    });

    connect(m_receiveMailButton, &QPushButton::clicked, this, &ToolBar::soltRevicedMail);
    connect(m_dropdownButton, &QPushButton::clicked, this, &ToolBar::slotDropdownClicked);
    connect(m_writeMailButton, &QPushButton::clicked, this, &ToolBar::slotWriteButtonClicked);
    // Reply, reply all and forward are passed on as the tool bar's own signals; they do nothing
    // unless something is connected to those.
    connect(m_replyButton, &QPushButton::clicked, this, &ToolBar::sigRespondTriggered);
    connect(m_replyAllButton, &QPushButton::clicked, this, &ToolBar::sigRespondAllTriggered);
    connect(m_forwardButton, &QPushButton::clicked, this, &ToolBar::sigForwardTriggered);
    connect(m_moveButton, &QPushButton::clicked, this, &ToolBar::slotMoveClicked);
    connect(m_pUserSetting, &QPushButton::clicked, this, &ToolBar::slot_userGuide);
    connect(m_attachmentManageButton, &QPushButton::clicked, this, &ToolBar::slotAttachmentManage);

    // Emitting triggered directly runs the slots connected to the action without passing through
    // trigger().
    m_ruleMenu.addAction(tr("Create Distribution Rule"), this, [] { emit Action(ActionNewRule)->triggered(false); });
    m_ruleMenu.addAction(tr("Manager Rule"), this, [] {
        ADRuleManagerDialog dialog;
        dialog.exec();
    });
    connect(m_ruleButton, &QPushButton::clicked, this, [this] {
        m_ruleMenu.exec(mapToGlobal(m_ruleButton->geometry().bottomLeft()));
    });

    // The preview action's enabled flag carries the view choice: enabled means the up-down layout,
    // disabled means the list only. The constructor relies on the second connection when it
    // replays a saved choice.
    connect(m_updownlayoutButton, &QPushButton::clicked, this, [] { Action(ActionPreview)->setEnabled(true); });
    connect(m_onlylistButton, &QPushButton::clicked, this, [] { Action(ActionPreview)->setEnabled(false); });

    connect(m_accountSettingButton, &QPushButton::clicked, this, &ToolBar::slotAccountSetting);
    connect(m_systemSettingButton, &QPushButton::clicked, this, [] {
        // The settings dialog is one shared instance shown without blocking, unlike the dialogs
        // run with exec() here. showNormal() also brings it back when it was minimized.
        SysSettingDialog *dialog = SysSettingDialog::instance();
        dialog->showNormal();
        dialog->activateWindow();
    });
    connect(m_aboutButton, &QPushButton::clicked, this, [] {
        AboutDialog box;
        box.exec();
    });
    connect(m_checkUpdateButton, &QPushButton::clicked, this, &ToolBar::startUpdater);
    connect(m_pExportUDisk, &QPushButton::clicked, this, &ToolBar::slotInstallUDisk);
#ifndef ORVANA_UDISK_EDITION
    connect(m_filterRuleButton, &QPushButton::clicked, this, [] {
        ADRuleManagerDialog dialog;
        dialog.exec();
    });
    connect(m_offlineMigrationButton, &QPushButton::clicked, this, &ToolBar::startBackup);
#endif
}

// Mirrors the hover of the receive button in the checked state of the drop-down button, so the two
// look like one control. It returns false so that the receive button still gets the event and
// draws its own hover.
bool ToolBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_receiveMailButton) {
        if (event->type() == QEvent::HoverEnter) {
            m_dropdownButton->setChecked(true);
            return false;
        }
        if (event->type() == QEvent::HoverLeave) {
            m_dropdownButton->setChecked(false);
            return false;
        }
    }
    return QStackedWidget::eventFilter(watched, event);
}

// An index outside the pages is ignored and the current page stays: with four pages, 0 to 3
// switch, while -1 and 4 do nothing.
void ToolBar::setPage(int index)
{
    if (index >= 0 && index < count())
        setCurrentIndex(index);
}

void ToolBar::soltRevicedMail()
{
    ShellServices *services = ShellServices::instance();
#ifdef ORVANA_UDISK_EDITION
    if (FirstAccountAwaitsLogin(services->accounts())) {
        slot_userGuide();
        return;
    }
#endif
    services->receiveMail();
}

// Unlike soltRevicedMail(), the check for an unverified first account is compiled into both
// editions here.
void ToolBar::slotSyncAll()
{
    ShellServices *services = ShellServices::instance();
    if (FirstAccountAwaitsLogin(services->accounts()))
        slot_userGuide();
    else
        services->syncAllAccounts();
}

// Acts on the first account whichever entry was picked. The list is fetched once, so the test for
// emptiness, the check and the id all refer to the same accounts.
void ToolBar::slotSyncAccount()
{
    ShellServices *services = ShellServices::instance();
    const std::vector<MailAccount> accounts = services->accounts();
    if (accounts.empty())
        return;
    if (FirstAccountAwaitsLogin(accounts))
        slot_userGuide();
    else
        services->syncAccount(accounts.front().iID);
}

// The menu is built anew for each click, so it shows the accounts as they are now. It lives on the
// stack, which works because exec() returns only after it has closed.
void ToolBar::slotDropdownClicked()
{
    QMenu menu;
    menu.addAction(tr("Receive for all accounts"), this, &ToolBar::slotSyncAll);
    menu.addSeparator();
    for (const MailAccount &account : ShellServices::instance()->accounts()) {
        const QString address = QString::fromStdString(account.sAccount);
#ifdef ORVANA_UDISK_EDITION
        // Every entry acts on the first account.
        menu.addAction(AccountIcon(address), QStringLiteral("     ") + address, this, &ToolBar::slotSyncAccount);
#else
        // The id is copied into the lambda because the loop variable is gone by the time the user
        // picks an entry.
        const int accountId = account.iID;
        menu.addAction(AccountIcon(address), QStringLiteral("     ") + address, this,
                       [accountId] { ShellServices::instance()->syncAccount(accountId); });
#endif
    }
    // The negative x moves the menu left by the width of the receive button, which sits directly
    // beside this one with no gap. With a receive button 60 wide and a drop-down 50 high the
    // offset is (-60, 50), so the menu opens below the pair's left edge.
    menu.exec(m_dropdownButton->mapToGlobal(QPoint(-m_receiveMailButton->width(), m_dropdownButton->height())));
}

// The menu shows the shared actions themselves, so their texts, enabled states and slots apply
// without further wiring. The menu does not own them, and they outlive it.
void ToolBar::slotMoveClicked()
{
    QMenu menu;
    menu.addAction(Action(ActionMoveMails));
    menu.addAction(Action(ActionCopyMails));
    menu.exec(m_moveButton->mapToGlobal(QPoint(0, m_moveButton->height())));
}

void ToolBar::slotWriteButtonClicked()
{
    // A null result means there is no window to show, and the click then has no effect.
    if (MailWriterWindow *window = MailWriterWindow::createWindow()) {
        window->showMaximized();
        window->activateWindow();
    }
}

void ToolBar::slotAccountSetting()
{
    const std::vector<MailAccount> accounts = ShellServices::instance()->accounts();
    // The dialog is told the first account's address, or gets an empty string when there is no
    // account; the test is needed because front() on an empty list is undefined.
    UserSetDlg dialog(accounts.empty() ? QString() : QString::fromUtf8(accounts.front().sAccount.c_str()));
    dialog.exec();
}

// Runs the account dialog and, once it is accepted, offers to collect older mail for the last
// account in the list. Cancelling changes nothing, so the "user setting" button stays available
// for another try.
void ToolBar::slot_userGuide()
{
    NewAccountDlg dialog;
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_pUserSetting->hide();
    ShellServices *services = ShellServices::instance();
    // Read after the dialog so that an account it has just added is included. With accounts A and
    // B in the list, B's mail folder is the one passed on below.
    const std::vector<MailAccount> accounts = services->accounts();
    OrvanaLog().info("user guide: %zu accounts", accounts.size());
    if (accounts.empty())
        return;
    if (MainWindow *window = MainWindow::instance()) {
        window->show();
        window->collectOldMail(services->accountMailFolder(accounts.back().iID));
    }
}

// Stores the pointer without taking ownership: the object must live as long as an install can be
// started, or be replaced by null first.
void ToolBar::setUDiskWizardSteps(UDiskWizardSteps *steps)
{
    wizardSteps = steps;
}

void ToolBar::slotInstallUDisk()
{
    UDiskWizardSteps *steps = wizardSteps;
    if (!steps)
        return;
    // The lambda captures nothing and looks up the services and the main window when it runs, so
    // it does not depend on this tool bar. A cancelled dialog is turned into an empty account
    // list, which skips the mail collection just as having no accounts does.
    steps->run([] {
        NewAccountDlg dialog;
        ShellServices *services = ShellServices::instance();
        const std::vector<MailAccount> accounts =
            dialog.exec() == QDialog::Accepted ? services->accounts() : std::vector<MailAccount>();
        if (!accounts.empty())
            if (MainWindow *window = MainWindow::instance())
                window->collectOldMail(services->accountMailFolder(accounts.back().iID));
    });
}

void ToolBar::startUpdater()
{
    // No question is asked; a missing updater shows nothing.
    QProcess::startDetached(ProgramPath("ludrow"), QStringList());
}

void ToolBar::startBackup()
{
    // Cancel is the default button, so pressing Enter at once does not end the client. Only an
    // explicit Ok goes on.
    const QMessageBox::StandardButton answer =
        Messagebox::question(tr("tip"), tr("Need to exit the client to continue the process"),
                             QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer != QMessageBox::Ok)
        return;
    // The client quits only once the backup program runs: quitting after a
    // failed start would leave the user with neither program.
    const QString program = ProgramPath("hollin");
    // A detached process is not a child that ends with the client, so the backup program keeps
    // running after the quit below.
    if (!QProcess::startDetached(program, QStringList())) {
        Messagebox::critical(tr("tip"), tr("The backup program could not be started: %1").arg(program));
        return;
    }
    ShellServices::instance()->quit();
}
