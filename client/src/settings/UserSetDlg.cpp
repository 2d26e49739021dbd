// The account settings window: tabs, pages, Apply and the account order.
// Built once per edition (client/CMakeLists.txt): the USB-disk edition
// neither changes the account list nor lets SSL be switched; the hidden
// SSL ticks still carry each account's flags from loading to Apply.

#include "settings/UserSetDlg.h"

#include "settings/NewAccountDlg.h"
#include "settings/ProxyStyle.h"
#include "services/OrvanaLog.h"
#include "services/ShellServices.h"

#include "kelvane/AccountMgr.h"

#include "basewidgets/Action.h"
#include "basewidgets/Dialog.h"
#include "basewidgets/Messagebox.h"
#include "basewidgets/QssWidget.h"
#include "basewidgets/TextUtil.h"
#include "basewidgets/TitleBar.h"
#include "basewidgets/WidgetUtil.h"

#include "base/CTrans.h"
#include "platform/cmXmlConfig.h"

#include <log4cpp/Category.hh>

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegExpValidator>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The callback sits in a function-local static, so it is made on first use and shared by all
// windows of this class. It starts empty, which is why the destructor tests it before calling.
std::function<void(int)> &OlderMailCollector()
{
    static std::function<void(int)> collect;
    return collect;
}

QLabel *gridLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QLineEdit *setEdit()
{
    auto *edit = new QLineEdit;
    edit->setObjectName(QStringLiteral("m_set_edit"));
    return edit;
}

// Gives a push button that stays down when pressed. The "checkbox" dynamic property lets a style
// sheet tell it from ordinary buttons; a caller that wants the plain look has to clear the
// property again.
QPushButton *checkButton(const QString &text)
{
    auto *button = new QPushButton(text);
    button->setCheckable(true);
    button->setProperty("checkbox", true);
    button->setAutoDefault(false);
    return button;
}

// Parents the button first and moves it afterwards, because setParent() puts a widget back at (0,
// 0). The coordinates count from the parent's corner, and a null name leaves the object name
// unset.
QPushButton *placed(QPushButton *button, const char *name, QWidget *parent, int x, int y)
{
    button->setParent(parent);
    if (name)
        button->setObjectName(QLatin1String(name));
    // Push buttons in a dialog are auto-default unless told otherwise, and Return in an edit would
    // then press one of them.
    button->setAutoDefault(false);
    button->move(x, y);
    return button;
}

QString text(const std::string &bytes)
{
    return CTrans::StdString2QString(bytes);
}

std::string bytes(const QString &text)
{
    return CTrans::QString2StdString(text);
}

} // namespace

// The order of steps matters: the frame supplies the page widgets the two page builders fill,
// connectEdits() needs every control made, and the tab bar's own signal is connected last.
UserSetDlg::UserSetDlg(const QString &address, QWidget *parent)
    : QDialog(parent)
    , m_tabStyle(std::make_unique<ProxyStyle>())
{
    InitShellResources();
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setFont(GetCommonFont());
    // A snapshot of the accounts before this window can add one. The destructor compares against
    // it to find the new ones.
    if (AccountMgr *mgr = AccountMgr::Instance())
        mgr->GetAllBySeq(m_openingAccounts);

    buildFrame();
    buildBasePage();
    buildServerPage();
    setStyleSheet(ReadAllText(QStringLiteral(":/rs/usersetdlg.qss")));
    setFixedSize(800, 580);
    if (!GetAppTitle().isEmpty())
        setWindowTitle(GetAppTitle());
    // Connected before the first account is loaded, so the loading below already runs the change
    // handlers. It must also precede the emitted click, which reaches slotAdd() through a
    // connection made here.
    connectEdits();

    if (m_accountWiget->count() == 0) {
        emit m_addButton->clicked(false);
    } else if (address.isEmpty()) {
        m_accountWiget->setCurrentIndex(0);
        // Called by hand, since currentChanged is not connected yet and would stay silent anyway
        // when the tab is already the current one.
        slotCurrentChanged(0);
    } else {
        for (int i = 0; i < m_accountWiget->count(); ++i)
            if (m_accountWiget->tabText(i) == address) {
                m_accountWiget->setCurrentIndex(i);
                slotCurrentChanged(i);
                break;
            }
    }
    // Only now: the first tabs were added without loading anything.
    connect(m_accountWiget, &QTabBar::currentChanged, this, &UserSetDlg::slotCurrentChanged);
}

// Replaces the collector for the whole program. The destructor looks it up when it runs, so
// windows that are already open use the new one too; an empty function switches the collecting
// off.
void UserSetDlg::setOlderMailCollector(std::function<void(int folderId)> collect)
{
    OlderMailCollector() = std::move(collect);
}

// Hands the mail folder of each account added while the window was open to the collector,
// whichever way the window was closed. It asks the manager for the accounts as they stand now, not
// the tabs.
UserSetDlg::~UserSetDlg()
{
    // The tab bar outlives the style member: it goes with the window's children.
    m_accountWiget->setStyle(nullptr);
    AccountMgr *mgr = AccountMgr::Instance();
    if (!mgr)
        return;
    std::vector<MailAccount> now;
    mgr->GetAllBySeq(now);
    for (const MailAccount &account : now) {
        // Compared by ID, since the other fields may have been edited meanwhile. With IDs 1 and 2
        // at opening and 1, 2 and 5 now, only 5 is passed on.
        const bool opened = std::any_of(m_openingAccounts.begin(), m_openingAccounts.end(),
                                        [&account](const MailAccount &a) { return a.iID == account.iID; });
        if (!opened && OlderMailCollector())
            OlderMailCollector()(mgr->mailFolder(account.iID));
    }
}

// Places everything by fixed coordinates that suit the 800 by 580 window set in the constructor; a
// change of size has to be carried through here as well.
void UserSetDlg::buildFrame()
{
    auto *title = new TitleBar(this, TitleBar::DialogParts);
    title->setLeftTitle(tr("account set"));
    title->setFixedSize(800, 30);
    title->move(0, 0);

    auto *bottom = new QssWidget(this);
    bottom->setObjectName(QStringLiteral("m_bottom_widget"));
    bottom->move(0, 516);
    // These positions count from the bottom strip, so y 20 here is y 536 in the window (516 + 20).
    m_okButton = placed(new QPushButton(tr("OK")), nullptr, bottom, 580, 20);
    m_cancelButton = placed(new QPushButton(tr("Cancel")), nullptr, bottom, 650, 20);
    m_applyButton = placed(new QPushButton(tr("Apply")), nullptr, bottom, 720, 20);
    for (QPushButton *b : {m_okButton, m_cancelButton, m_applyButton})
        b->setProperty("radius", true);

    // Children of the window itself, so 482 is a window coordinate. The buttons stand 67 pixels
    // apart: 20, 87, 154, 221.
    m_addButton = placed(new QPushButton(tr("Add")), "m_button_style2", this, 20, 482);
    m_deleteButton = placed(new QPushButton(tr("Delete")), "m_button_style2", this, 87, 482);
    m_upButton = placed(new QPushButton(tr("Up")), "m_button_style2", this, 154, 482);
    m_downButton = placed(new QPushButton(tr("Down")), "m_button_style2", this, 221, 482);
#ifdef ORVANA_UDISK_EDITION
    // Hidden rather than left out, because the slots still enable and disable these buttons
    // through their pointers.
    for (QPushButton *button : {m_addButton, m_deleteButton, m_upButton, m_downButton})
        button->hide();
#endif

    m_middleWidget = new QssWidget(this);
    m_middleWidget->setObjectName(QStringLiteral("m_middle_widget"));
    m_middleWidget->move(20, 60);

    m_accountWiget = new QTabBar(m_middleWidget);
    m_accountWiget->setObjectName(QStringLiteral("m_accountWiget"));
    // Rounded rather than triangular: the style sheet draws each tab as a plain
    // row, which the triangular outline would cut across.
    m_accountWiget->setShape(QTabBar::RoundedWest);
    m_accountWiget->setExpanding(false);
    // setStyle() does not take ownership: the style belongs to the m_tabStyle member, and the
    // destructor detaches it before that member goes.
    m_accountWiget->setStyle(m_tabStyle.get());
    m_accountWiget->move(0, 0);
    // Fills the tabs while the edits do not exist yet. That works only because
    // slotCurrentChanged(), which writes to the edits, is not connected at this point.
    updateAccTabbar(0);

    m_basePage = new QssWidget(m_middleWidget);
    m_serverPage = new QssWidget(m_middleWidget);
    // Both pages lie on the same spot, so at most one may be visible; slotUpdateCheckButton()
    // swaps them.
    for (QWidget *page : {m_basePage, m_serverPage}) {
        page->setObjectName(QStringLiteral("m_set_widget"));
        page->move(262, 30);
    }
    m_serverPage->hide();

    m_baseSet = placed(checkButton(tr("BaseSet")), "m_button_style3", this, 450, 46);
    m_serverSet = placed(checkButton(tr("ServerSet")), "m_button_style3", this, 530, 46);
    // An invalid QVariant removes the dynamic property checkButton() has set, so these two stay
    // checkable but are not styled as tick boxes.
    m_baseSet->setProperty("checkbox", QVariant());
    m_serverSet->setProperty("checkbox", QVariant());
    // Matches the page left visible above; the two have to agree from the start.
    m_baseSet->setChecked(true);

    // One-pixel positions along the window's edges: left and top start at 0, the right line is at
    // 799 (800 - 1) and the bottom one at 579 (580 - 1). The object name chooses the line's style.
    const struct {
        const char *name;
        int x, y;
    } lines[] = {{"m_label_line_vert", 0, 0}, {"m_label_line_hori", 0, 0}, {"m_label_line_vert", 799, 0},
                 {"m_label_line_hori", 0, 579}};
    for (const auto &line : lines) {
        auto *label = new QLabel(this);
        label->setObjectName(QLatin1String(line.name));
        label->move(line.x, line.y);
    }
}

// The controls are made without a parent; they become children of the page, and are deleted with
// it, once their layouts are added to the page's layout.
void UserSetDlg::buildBasePage()
{
    m_addressEdit = setEdit();
    // Shown only: slotApp() takes the address from the stored account. Setting the text from code
    // still emits textChanged, which keeps the tab's caption in step.
    m_addressEdit->setReadOnly(true);
    m_passwordEdit = setEdit();
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    m_displayNameEdit = setEdit();
    m_senderNameEdit = setEdit();
    m_timedReceive = new QCheckBox(tr("Every"));
    m_minuteEdit = new QLineEdit;
    m_minuteEdit->setObjectName(QStringLiteral("m_minuteEdit"));
    // Accepts 1 to 99: a first digit from 1 to 9 and at most one more, so "05" and "100" cannot be
    // typed. It does not stop an emptied field or a 0 set from code, so slotApp() checks again.
    m_minuteEdit->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("[1-9]{1}[0-9]{0,1}")), m_minuteEdit));
    m_minuteEdit->setFixedWidth(40);
    m_autoSaveButton = checkButton(tr("Auto Save to Sender Folder"));
    m_autoSaveButton->setObjectName(QStringLiteral("m_autoSaveButton"));

    auto *grid = new QGridLayout;
    grid->setSpacing(6);
    grid->addWidget(gridLabel(tr("mail account:")), 0, 0);
    grid->addWidget(m_addressEdit, 0, 1);
    grid->addWidget(gridLabel(tr("password:")), 1, 0);
    grid->addWidget(m_passwordEdit, 1, 1);
    grid->addWidget(gridLabel(tr("display name:")), 2, 0);
    grid->addWidget(m_displayNameEdit, 2, 1);
    grid->addWidget(gridLabel(tr("sender name:")), 3, 0);
    grid->addWidget(m_senderNameEdit, 3, 1);

    auto *receive = new QHBoxLayout;
    receive->setSpacing(0);
    receive->addWidget(m_timedReceive);
    receive->addWidget(m_minuteEdit);
    receive->addWidget(new QLabel(tr("minutes Regular mail")));
    receive->addStretch(1);

    auto *page = new QVBoxLayout(m_basePage);
    page->setSpacing(10);
    page->setContentsMargins(30, 10, 30, 30);
    page->addLayout(grid);
    page->addSpacing(30);
    page->addLayout(receive);
    page->addWidget(m_autoSaveButton, 0, Qt::AlignLeft);
    page->addStretch(1);
}

void UserSetDlg::buildServerPage()
{
    // A placeholder until loadAccount() puts the account's own protocol here; fillPort() reads the
    // text back when it works out a port.
    m_protocolLabel = new QLabel(QStringLiteral("IMAP"));
    m_recipientServerEdit = new QLineEdit;
    m_recipientServerEdit->setObjectName(QStringLiteral("m_recipientServerEdit"));
    m_recipientSsl = checkButton(QStringLiteral("SSL"));
    m_recipientPortEdit = new QLineEdit;
    m_recipientPortEdit->setObjectName(QStringLiteral("m_recipientPortEdit"));
    // The validator restricts typing only. An empty field or a lone 0 counts as unfinished input
    // and can remain, which is why slotApp() tests for both.
    m_recipientPortEdit->setValidator(new QIntValidator(1, 65535, m_recipientPortEdit));
    m_senderServerEdit = new QLineEdit;
    m_senderServerEdit->setObjectName(QStringLiteral("m_senderServerEdit"));
    m_senderSsl = checkButton(QStringLiteral("SSL"));
    m_senderPortEdit = new QLineEdit;
    m_senderPortEdit->setObjectName(QStringLiteral("m_senderPortEdit"));
    m_senderPortEdit->setValidator(new QIntValidator(1, 65535, m_senderPortEdit));

    auto *grid = new QGridLayout;
    grid->setSpacing(5);
    grid->addWidget(gridLabel(tr("Server Type:")), 0, 0);
    grid->addWidget(m_protocolLabel, 0, 1);
    grid->addWidget(gridLabel(tr("Recipient Server")), 1, 0);
    grid->addWidget(m_recipientServerEdit, 1, 1);
    grid->addWidget(m_recipientSsl, 1, 2);
    grid->addWidget(gridLabel(tr("Port:")), 2, 0);
    grid->addWidget(m_recipientPortEdit, 2, 1);
    grid->addWidget(gridLabel(tr("Sender Server")), 3, 0);
    grid->addWidget(m_senderServerEdit, 3, 1);
    grid->addWidget(m_senderSsl, 3, 2);
    grid->addWidget(gridLabel(tr("Port:")), 4, 0);
    grid->addWidget(m_senderPortEdit, 4, 1);

    auto *page = new QVBoxLayout(m_serverPage);
    page->setSpacing(10);
    page->setContentsMargins(30, 10, 30, 0);
    page->addLayout(grid);
    page->addStretch(1);
#ifdef ORVANA_UDISK_EDITION
    m_recipientSsl->hide();
    m_senderSsl->hide();
#endif
}

// Listens to textChanged and toggled, which fire for changes made by code as well as by the user.
// Loading an account therefore enables Apply, and slotCurrentChanged() has to turn it off
// afterwards.
void UserSetDlg::connectEdits()
{
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_okButton, &QPushButton::clicked, this, [this] {
        // Closes only when Apply's checks passed, so a reported mistake can be mended.
        if (slotApp())
            accept();
    });
    connect(m_applyButton, &QPushButton::clicked, this, &UserSetDlg::slotApp);
    connect(m_addButton, &QPushButton::clicked, this, &UserSetDlg::slotAdd);
    connect(m_deleteButton, &QPushButton::clicked, this, &UserSetDlg::slotDeleteAccount);
    connect(m_upButton, &QPushButton::clicked, this, &UserSetDlg::slotUp);
    connect(m_downButton, &QPushButton::clicked, this, &UserSetDlg::slotDown);
    connect(m_baseSet, &QPushButton::clicked, this, &UserSetDlg::slotUpdateCheckButton);
    connect(m_serverSet, &QPushButton::clicked, this, &UserSetDlg::slotUpdateCheckButton);
    connect(m_addressEdit, &QLineEdit::textChanged, this, [this](const QString &address) {
        // With no tab current the index is -1; the address is then being cleared and there is no
        // caption to change.
        if (m_accountWiget->currentIndex() >= 0)
            m_accountWiget->setTabText(m_accountWiget->currentIndex(), address);
        enableApply();
    });
#ifndef ORVANA_UDISK_EDITION
    // No separate connection to enableApply() is needed for these two, as fillPort() calls it
    // first.
    connect(m_recipientSsl, &QPushButton::toggled, this, [this](bool on) { fillPort(true, on); });
    connect(m_senderSsl, &QPushButton::toggled, this, [this](bool on) { fillPort(false, on); });
#endif
    for (QLineEdit *edit : {m_passwordEdit, m_displayNameEdit, m_senderNameEdit, m_minuteEdit, m_recipientServerEdit,
                            m_recipientPortEdit, m_senderServerEdit, m_senderPortEdit})
        connect(edit, &QLineEdit::textChanged, this, &UserSetDlg::enableApply);
    connect(m_timedReceive, &QCheckBox::stateChanged, this, &UserSetDlg::enableApply);
    connect(m_autoSaveButton, &QPushButton::toggled, this, &UserSetDlg::enableApply);
}

void UserSetDlg::enableApply()
{
    m_applyButton->setEnabled(true);
}

// True when the current tab has an account behind it. Tabs and m_tabAccounts share their indexes,
// and this guards the lookups in that list, also when the bar is empty and its index is -1.
bool UserSetDlg::currentValid() const
{
    const int index = m_accountWiget->currentIndex();
    return index >= 0 && index < int(m_tabAccounts.size());
}

// Rebuilds the tabs from the manager and selects the given one. Once the window is running, the
// changing current tab reloads the edits, so typed values that were not applied give way to the
// stored ones.
void UserSetDlg::updateAccTabbar(int index)
{
    OrvanaLog().info("UserSetDlg::updateAccTabbar Begin");
    // Removed from the end so that the remaining tabs keep their indexes. Each change of the
    // current tab can call slotCurrentChanged(), which still looks into the old account list.
    for (int i = m_accountWiget->count() - 1; i >= 0; --i)
        m_accountWiget->removeTab(i);
    m_tabAccounts.clear();
    // The list must be complete before the first addTab(): that call makes the tab current and so
    // may load its account at once.
    if (AccountMgr *mgr = AccountMgr::Instance())
        mgr->GetAllBySeq(m_tabAccounts);
    for (const MailAccount &account : m_tabAccounts) {
        OrvanaLog().info("UserSetDlg::updateAccTabbar %s", account.sAccount.c_str());
        m_accountWiget->addTab(text(account.sAccount));
    }
    // An index past the end falls back to the last tab: 3 with three tabs selects 2. QTabBar
    // ignores -1, which leaves the first tab current.
    if (index < m_accountWiget->count())
        m_accountWiget->setCurrentIndex(index);
    else
        m_accountWiget->setCurrentIndex(m_accountWiget->count() - 1);
    OrvanaLog().info("UserSetDlg::updateAccTabbar End");
}

// Ignores the index passed in and asks the tab bar, so the constructor can call it directly as
// well.
void UserSetDlg::slotCurrentChanged(int)
{
    MailAccount account;
    if (currentValid()) {
        account = m_tabAccounts[size_t(m_accountWiget->currentIndex())];
    } else {
        account.bTimedReceive = false;
        account.bKeepSent = false;
        account.iReceiveInterval = 0;
        account.iRecPort = 0;
        account.iSendPort = 0;
    }
    loadAccount(account);
    const int index = m_accountWiget->currentIndex();
    // With no tabs the index is -1 and the count 0, so both tests fail (-1 > 0 and -1 < -1) and
    // both buttons are off.
    m_upButton->setEnabled(index > 0);
    m_downButton->setEnabled(index < m_accountWiget->count() - 1);
    // Has to come after loadAccount(), whose changes to the edits have just enabled the button.
    m_applyButton->setEnabled(false);
}

void UserSetDlg::loadAccount(const MailAccount &account)
{
    m_addressEdit->setText(text(account.sAccount));
    // A public account keeps its password in a field of its own. slotApp() makes the same choice
    // when writing, and the two must stay alike.
    m_passwordEdit->setText(text(account.bPublic ? account.sPriPassword : account.sPassword));
    m_displayNameEdit->setText(text(account.sDisplayName));
    m_senderNameEdit->setText(text(account.sSenderName));
    m_timedReceive->setChecked(account.bTimedReceive);
    m_minuteEdit->setText(QString::number(account.iReceiveInterval));
    m_autoSaveButton->setChecked(account.bKeepSent);
    m_protocolLabel->setText(text(account.sProtocolType));
    // The servers before the SSL buttons, so that a toggle's port filling
    // finds the right address, and the ports last: they keep what is stored.
    m_recipientServerEdit->setText(text(account.sRecServer));
    m_recipientSsl->setChecked(account.bRecSSL);
    m_recipientPortEdit->setText(QString::number(account.iRecPort));
    m_senderServerEdit->setText(text(account.sSendServer));
    m_senderSsl->setChecked(account.bSendSSL);
    m_senderPortEdit->setText(QString::number(account.iSendPort));
}

// Relies on sender(), so it has to be reached through a signal; a sender other than m_serverSet
// shows the base page. The chosen button is checked again at the end because clicking one that is
// already down releases it.
void UserSetDlg::slotUpdateCheckButton()
{
    const bool server = sender() == m_serverSet;
    m_baseSet->setChecked(false);
    m_serverSet->setChecked(false);
    m_basePage->setVisible(!server);
    m_serverPage->setVisible(server);
    (server ? m_serverSet : m_baseSet)->setChecked(true);
}

// Runs on an SSL switch by the user and also when loadAccount() changes a tick; in that case the
// stored port overwrites the result right after. The port now in the edit goes along, as 0 when
// the field is empty.
void UserSetDlg::fillPort(bool incoming, bool checked)
{
    enableApply();
    DOMAIN_INFO info;
    const bool known = AccountMgr::GetService(bytes(m_addressEdit->text().trimmed()), info);
    QLineEdit *edit = incoming ? m_recipientPortEdit : m_senderPortEdit;
    const int port = NewAccountDlg::portAfterSslSwitch(known, info, m_protocolLabel->text(), incoming, checked,
                                                       edit->text().trimmed().toInt());
    edit->setText(QString::number(port));
}

// Checks the edits, then writes them to the current account. The result tells OK whether it may
// close the window: false after a refused entry or a failed read or write.
bool UserSetDlg::slotApp()
{
    AccountMgr *mgr = AccountMgr::Instance();
    // Stores an order changed with Up or Down even when the checks below fail.
    mgr->Save();
    mgr->SetAutoReceive();
    // Without an account there is nothing to check, and true lets OK close the window.
    if (!currentValid())
        return true;

    const QString title = tr("add new account");
    // Shows the message and returns false, so that a check can report and leave in one statement.
    // All these checks come before the account is touched.
    auto refuse = [&title](const QString &message) {
        Messagebox::critical(title, message);
        return false;
    };
    if (m_recipientServerEdit->text().trimmed().isEmpty())
        return refuse(tr("Should write recipientServer!"));
    if (m_senderServerEdit->text().trimmed().isEmpty())
        return refuse(tr("Should write senderServer!"));
    if (m_recipientPortEdit->text().isEmpty() || m_senderPortEdit->text().isEmpty())
        return refuse(tr("Should write Port!"));
    // toInt() also gives 0 for text it cannot read, so this catches more than a typed 0.
    if (m_recipientPortEdit->text().toInt() == 0 || m_senderPortEdit->text().toInt() == 0)
        return refuse(tr("Port number can not be 0!"));
    // An emptied minute field would give a receive timer of 0 ms.
    if (m_minuteEdit->text().trimmed().toInt() <= 0)
        return refuse(tr("Should write the minutes between receptions!"));

    const int id = m_tabAccounts[size_t(m_accountWiget->currentIndex())].iID;
    MailAccount account;
    // Starts from the manager's present record rather than the tab's copy, so fields this window
    // does not show keep their values. A result other than 0 means failure.
    if (mgr->Get(id, account) != 0)
        return false;
    const QString address = text(account.sAccount);
    // The password as typed: blanks may belong to it.
    (account.bPublic ? account.sPriPassword : account.sPassword) = bytes(m_passwordEdit->text());
    QString senderName = m_senderNameEdit->text().trimmed();
    if (senderName.isEmpty()) {
        senderName = MailAddressName(address);
        // Written back to the edit so the user sees the name that is stored; the display name
        // below is handled the same way.
        m_senderNameEdit->setText(senderName);
    }
    account.sSenderName = bytes(senderName);
    QString displayName = m_displayNameEdit->text().trimmed();
    if (displayName.isEmpty()) {
        displayName = MailAddress(address);
        m_displayNameEdit->setText(displayName);
    }
    account.sDisplayName = bytes(displayName);
    account.bTimedReceive = m_timedReceive->isChecked();
    account.iReceiveInterval = m_minuteEdit->text().trimmed().toInt();
    account.bKeepSent = m_autoSaveButton->isChecked();
    // Trimmed, as the login checks and the receivers read them.
    account.sRecServer = bytes(m_recipientServerEdit->text().trimmed());
    account.bRecSSL = m_recipientSsl->isChecked();
    account.iRecPort = m_recipientPortEdit->text().toInt();
    account.sSendServer = bytes(m_senderServerEdit->text().trimmed());
    account.bSendSSL = m_senderSsl->isChecked();
    account.iSendPort = m_senderPortEdit->text().toInt();

    if (mgr->ModifyAccount(id, account) != 0)
        return false;
    // Only after the manager has accepted the change. Without this, going to another tab and back
    // would show the old values.
    m_tabAccounts[size_t(m_accountWiget->currentIndex())] = account;
    mgr->Save();
    // The calls at the top ran with the old values; the changed receive settings need this second
    // round.
    mgr->SetAutoReceive();
    return true;
}

void UserSetDlg::slotDeleteAccount()
{
    if (m_accountWiget->count() == 0 || !currentValid())
        return;
    const int index = m_accountWiget->currentIndex();
    // A copy, not a reference: updateAccTabbar() clears m_tabAccounts, and the ID is still needed
    // after it.
    const MailAccount account = m_tabAccounts[size_t(index)];
    const QString question = tr("Do you want to delete ") + text(account.sAccount) + QStringLiteral("?");
    if (Messagebox::question(tr("Delete Account"), question, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok)
        != QMessageBox::Ok)
        return;
    AccountMgr *mgr = AccountMgr::Instance();
    mgr->Delete(account.iID);
    // Stored at once, so Cancel does not bring the account back.
    mgr->Save();
    // Selects the tab before the deleted one: deleting 2 shows 1. Deleting 0 passes -1, which
    // leaves the first remaining tab current.
    updateAccTabbar(index - 1);
    m_openingAccounts.erase(std::remove_if(m_openingAccounts.begin(), m_openingAccounts.end(),
                                           [&account](const MailAccount &a) { return a.iID == account.iID; }),
                            m_openingAccounts.end());
    if (m_openingAccounts.empty())
        Action(ActionLock)->setEnabled(false);
}

// Moves the account in the manager and lets the selection follow it, so from tab 2 it goes on as
// tab 1. The new order is saved by the next slotApp().
void UserSetDlg::slotUp()
{
    const int index = m_accountWiget->currentIndex();
    if (index < 1 || index >= int(m_tabAccounts.size()))
        return;
    AccountMgr::Instance()->Up(m_tabAccounts[size_t(index)].iID);
    updateAccTabbar(index - 1);
}

void UserSetDlg::slotDown()
{
    const int index = m_accountWiget->currentIndex();
    // The size is made an int before 1 is subtracted, so an empty list gives -1 and not a huge
    // unsigned number.
    if (index < 0 || index >= int(m_tabAccounts.size()) - 1)
        return;
    AccountMgr::Instance()->Down(m_tabAccounts[size_t(index)].iID);
    updateAccTabbar(index + 1);
}

int UserSetDlg::exec()
{
    // Must come first, since QDialog::exec() returns only when the window has been closed.
    ScheduleDialogHook(this);
    return QDialog::exec();
}

void UserSetDlg::slotAdd()
{
    // The old count is the index a new last tab will have: with three accounts, the fourth gets
    // index 3.
    const int before = m_accountWiget->count();
    {
        // The dialog itself removes an account whose check it left running.
        NewAccountDlg dialog;
        dialog.exec();
    }
    // Runs after the dialog is destroyed, so an account it removes on its way out gets no tab. If
    // none was added, the index is one too high and the last tab is selected.
    updateAccTabbar(before);
}
