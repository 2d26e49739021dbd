// The new-account dialog: its two modes, the hand-over to the core and the
// login check's result. Built once per edition (client/CMakeLists.txt).

#include "settings/NewAccountDlg.h"

#include "services/OrvanaLog.h"
#include "services/ShellServices.h"

#include "kelvane/AccountMgr.h"
#include "kelvane/ICalendar.h"
#include "kelvane/MailAccount.h"
#include "kelvane/MailDomains.h"
#include "kelvane/NotifyCodes.h"

#include "basewidgets/Action.h"
#include "basewidgets/ComboBox.h"
#include "basewidgets/Messagebox.h"
#include "basewidgets/QssWidget.h"
#include "basewidgets/TextUtil.h"
#include "basewidgets/WidgetUtil.h"

#include "base/CTrans.h"
#include "base/Notify.h"
#include "platform/cmXmlConfig.h"

#include <log4cpp/Category.hh>

#include <QAction>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMovie>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <deque>
#include <mutex>
#include <set>

namespace {

// Collects an address, a password and, if needed, server data, hands them to AccountMgr and shows
// the login check on a status page in the same window. slotCreate() keeps the answer in
// m_resultCode; while that is kChecking, the result comes over the notification bus, is queued to
// the dialog's thread and ends in onNotify(), which also shows immediate failures. Leaving during
// a check passes the account to AbandonedChecks, which outlives the dialog. The codes below share
// one variable with the core's results, where 0 is success.
constexpr int kChecking = -10;
// Marks an attempt that has begun but has no answer yet. It overwrites the code of the attempt
// before, so a return on bad input leaves no old result behind.
constexpr int kPreparing = -11;
constexpr int kExists = -12;
constexpr int kSuffixCount = 10;
// The most rows the address suggestions show before they scroll.
constexpr int kPopupRows = 6;

// Accounts whose login check was still running when their dialog was left.
// The check goes on in the core; when it succeeds the account would stay
// listed though nobody saw it added, so it is deleted here. One object for
// the program, listening from the first dialog on, so that it also knows the
// results that came before the dialog was left.
class AbandonedChecks {
public:
    static AbandonedChecks &instance()
    {
        static AbandonedChecks checks;
        return checks;
    }

    // The result may already have come: the dialog receives it through a queued signal, so it can
    // be left between the callback and the delivery. The recent results are therefore searched
    // first. A recorded success is removed at once, a recorded failure needs nothing, and only an
    // account with no result yet is remembered for onNotify().
    void abandon(int accountId)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto &result : m_recent)
            if (result.first == accountId) {
                if (result.second == 0)
                    removeLater(accountId);
                return;
            }
        m_abandoned.insert(accountId);
    }

private:
    AbandonedChecks() { AddNotify(kNotifyLogin, &AbandonedChecks::onNotify, this); }

    // Records each login result and settles an abandoned account when its result comes. The lock
    // makes the record and the lookup one step against abandon(), so a result cannot slip between
    // the search there and the insertion.
    static void onNotify(int code, void *data, void *context)
    {
        if (code != kLoginChecked || !data)
            return;
        auto *self = static_cast<AbandonedChecks *>(context);
        const auto *result = static_cast<const LoginFailData *>(data);
        std::lock_guard<std::mutex> lock(self->m_mutex);
        self->m_recent.emplace_back(result->accountId, result->code);
        // Keeps the latest 32 results; the 33rd drops the oldest. Other checks report here too, so
        // without a bound the list would grow as long as the program runs.
        if (self->m_recent.size() > 32)
            self->m_recent.pop_front();
        // erase() returns how many entries it took out, so this both asks whether the account was
        // abandoned and forgets it. It stands first in the condition so that a failed check is
        // forgotten as well.
        if (self->m_abandoned.erase(result->accountId) && result->code == 0)
            removeLater(result->accountId);
    }

    // The account list is changed on the GUI thread only.
    static void removeLater(int accountId)
    {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return;
        // The deletion is queued on the application object, which lives in the GUI thread and does
        // not depend on the closed dialog. It also runs after the caller has released the mutex,
        // so a notification sent during Delete() cannot block on it.
        QMetaObject::invokeMethod(
            app,
            [accountId] {
                OrvanaLog().info("NewAccountDlg: account %d removed, its dialog was left during the check", accountId);
                if (AccountMgr *mgr = AccountMgr::Instance())
                    mgr->Delete(accountId);
            },
            Qt::QueuedConnection);
    }

    std::mutex m_mutex;
    std::deque<std::pair<int, int>> m_recent; // (account, code) of the latest results
    std::set<int> m_abandoned;
};

QLabel *rightLabel(const QString &text, const char *name = nullptr)
{
    auto *label = new QLabel(text);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (name)
        label->setObjectName(QLatin1String(name));
    return label;
}

// Callers must expect null: the layout, the connections and slotCreate() each test for the button
// or are compiled out in the edition without it.
QPushButton *sslButton()
{
#ifdef ORVANA_UDISK_EDITION
    // No SSL choice: the edition's accounts keep both flags off.
    return nullptr;
#else
    auto *button = new QPushButton(QStringLiteral("SSL"));
    button->setCheckable(true);
    button->setProperty("checkbox", true);
    return button;
#endif
}

} // namespace

NewAccountDlg::NewAccountDlg(QWidget *parent)
    : Dialog(tr("New Account"), QMessageBox::Cancel, QMessageBox::NoButton, parent)
    , m_addressEdit(new QLineEdit)
    , m_passwordEdit(new QLineEdit)
    , m_senderNameEdit(new QLineEdit)
    , m_addressError(MakeLabel(QString(), Qt::AlignLeft))
    , m_manualSection(new QssWidget)
    , m_serverType(new ComboBox)
    , m_recipientServerEdit(new QLineEdit)
    , m_recipientSsl(sslButton())
    , m_recipientPortEdit(new QLineEdit(QStringLiteral("110")))
    , m_senderServerEdit(new QLineEdit)
    , m_senderSsl(sslButton())
    , m_senderPortEdit(new QLineEdit(QStringLiteral("25")))
    , m_tipLabel(new QLabel(tr("Please write current setting")))
    , m_manualButton(MakeRadiusButton(tr("manual setting")))
    , m_returnButton(MakeRadiusButton(tr("Return")))
    , m_createButton(MakeRadiusButton(tr("create")))
    , m_finishButton(MakeRadiusButton(tr("finish")))
    , m_successTipWidget(new QssWidget)
    , m_busyLabel(new QLabel)
    , m_iconLabel(new QLabel)
    , m_statusText(new QLabel)
    , m_movie(new QMovie(QStringLiteral(":/rs/mainframe/loading.gif"), QByteArray(), this))
    , m_domainPopup(new QListWidget(contentWidget()))
{
    InitShellResources();
    // Creates the listener before this dialog can start a check, so its record holds each result
    // the dialog may later ask about.
    AbandonedChecks::instance();
    m_suffixes = SuggestedMailDomains().mid(0, kSuffixCount);

    const QString sheet = ReadAllText(QStringLiteral(":/rs/newaccountdlg.qss"));
    setStyleSheet(styleSheet() + sheet);
    setFixedSize(500, 450);

    buildFields();
    buildManualSection();
    buildButtons();

    m_successTipWidget->setObjectName(QStringLiteral("m_successTipWidget"));
    auto *status = new QHBoxLayout(m_successTipWidget);
    status->setSpacing(10);
    status->addStretch(1);
    status->addWidget(m_busyLabel);
    status->addWidget(m_iconLabel);
    status->addWidget(m_statusText);
    status->addStretch(1);
    m_statusText->setObjectName(QStringLiteral("m_statusText"));
    m_movie->setCacheMode(QMovie::CacheAll);
    // The label shows the animation but does not own it; the movie is a child of the dialog.
    m_busyLabel->setMovie(m_movie);
    // The base dialog's main layout: title bar, text line, content, buttons.
    if (auto *main = qobject_cast<QVBoxLayout *>(layout()))
        main->insertWidget(1, m_successTipWidget, 1);

    m_domainPopup->hide();
    m_domainPopup->setObjectName(QStringLiteral("m_domainPopup"));
    // The list never takes the keyboard: Tab goes on from the address to the
    // password, and the list goes when the address field is left.
    m_domainPopup->setFocusPolicy(Qt::NoFocus);
#ifndef ORVANA_UDISK_EDITION
    m_domainPopup->installEventFilter(this);
    m_addressEdit->installEventFilter(this);
#endif

    qRegisterMetaType<LoginFailData>();
    // The bus may call from another thread, so the connection is queued and the slot runs in the
    // dialog's own thread. A queued argument is copied into the event, which is why its type is
    // registered first.
    connect(this, &NewAccountDlg::sigNotify, this, &NewAccountDlg::onCheckResult, Qt::QueuedConnection);
    connect(m_manualButton, &QPushButton::clicked, this, &NewAccountDlg::slotManualSetting);
    connect(m_returnButton, &QPushButton::clicked, this, &NewAccountDlg::showAutomatic);
    connect(m_createButton, &QPushButton::clicked, this, &NewAccountDlg::slotCreate);
    connect(m_finishButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_addressEdit, &QLineEdit::textChanged, this, &NewAccountDlg::slotTextChanged);
    connect(m_passwordEdit, &QLineEdit::textChanged, this, &NewAccountDlg::slotTextChanged);
    // Choosing the other protocol refills the servers and ports, replacing what was typed there
    // for the former one.
    connect(m_serverType, &QComboBox::currentTextChanged, this, [this] { fillServers(); });
#ifdef ORVANA_UDISK_EDITION
    connect(m_domainBox, &QComboBox::currentTextChanged, this, [this] { m_addressChanged = true; });
#else
    connect(m_addressEdit, &QLineEdit::textChanged, this, &NewAccountDlg::updateDomainPopup);
    connect(m_recipientSsl, &QPushButton::toggled, this, [this](bool on) { fillPort(true, on); });
    connect(m_senderSsl, &QPushButton::toggled, this, [this](bool on) { fillPort(false, on); });
#endif
    connect(m_domainPopup, &QListWidget::itemClicked, this, &NewAccountDlg::takeSuggestion);
    // Starts the animation again when it ends while the busy label is visible. Whoever wants it to
    // stop must hide the label first, as onNotify() and the destructor do; otherwise stop() would
    // set it going again.
    connect(m_movie, &QMovie::stateChanged, this, [this](QMovie::MovieState state) {
        if (state != QMovie::Running && m_busyLabel->isVisible())
            m_movie->start();
    });

    // Registered last, when the widgets and connections exist. The destructor must unregister the
    // same pair of function and context.
    AddNotify(kNotifyLogin, &NewAccountDlg::loginResultCallback, this);
    // Opens the form in its automatic mode by the same path as a press of Return, so
    // showAutomatic() is the one place that sets up that state.
    emit m_returnButton->clicked(false);
}

// The callback is removed first, so the bus no longer holds a pointer to a dialog that is going.
// abandonCheck() covers a dialog destroyed without done(); if done() has already handled it, the
// call does nothing.
NewAccountDlg::~NewAccountDlg()
{
    DeleteNotify(&NewAccountDlg::loginResultCallback, this);
    abandonCheck();
    m_busyLabel->hide();
    m_movie->stop();
}

void NewAccountDlg::buildFields()
{
    m_addressEdit->setObjectName(QStringLiteral("m_setEdit"));
    m_passwordEdit->setObjectName(QStringLiteral("m_setEdit"));
    m_senderNameEdit->setObjectName(QStringLiteral("m_setEdit"));
#ifdef ORVANA_UDISK_EDITION
    ShellServices *services = ShellServices::instance();
    m_domainBox = new ComboBox;
    m_domainBox->setObjectName(QStringLiteral("m_domainComboBox"));
    m_addressEdit->setObjectName(QStringLiteral("m_accountEdit_WithDomainComboBox"));
    m_domainBox->addItem(QStringLiteral("@") + services->serviceDomain());
    m_domainBox->setCurrentIndex(0);
    m_domainBox->setEnabled(false);
    // The first account's user name, before anything listens to the edits.
    const std::vector<MailAccount> accounts = services->accounts();
    if (!accounts.empty()) {
        // Takes the part before the '@'; the domain is shown by the fixed combo box beside the
        // field and added again by accountText().
        const QString user = QString::fromUtf8(accounts.front().sAccount.c_str()).section(QLatin1Char('@'), 0, 0);
        m_addressEdit->setText(user);
        m_senderNameEdit->setText(user);
    }
#endif
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    m_senderNameEdit->setMaxLength(50);
    m_addressError->setObjectName(QStringLiteral("m_addressError"));
    m_addressError->setStyleSheet(QStringLiteral("color: red;"));
    // The message has its own grid row under the password and is shown only when slotCreate()
    // refuses the address.
    m_addressError->hide();

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    grid->setContentsMargins(0, 0, 30, 0);
    grid->addWidget(rightLabel(tr("Mail Account:"), "m_accountLabel"), 0, 0);
#ifdef ORVANA_UDISK_EDITION
    auto *address = new QHBoxLayout;
    address->setSpacing(20);
    address->setContentsMargins(0, 0, 0, 0);
    address->addWidget(m_addressEdit, 1);
    address->addWidget(m_domainBox);
    grid->addLayout(address, 0, 1);
#else
    grid->addWidget(m_addressEdit, 0, 1);
#endif
    grid->addWidget(rightLabel(tr("password:"), "passwordLabel"), 1, 0);
    grid->addWidget(m_passwordEdit, 1, 1);
    grid->addWidget(m_addressError, 2, 1);
    grid->addWidget(rightLabel(tr("sender name:")), 3, 0);
    grid->addWidget(m_senderNameEdit, 3, 1);

    auto *content = new QVBoxLayout(contentWidget());
    content->setSpacing(0);
    content->setContentsMargins(20, 0, 20, 0);
    content->addStretch(1);
    content->addSpacing(20);
    content->addLayout(grid);
    content->addSpacing(30);
    content->addWidget(m_manualSection);
    content->addStretch(1);
}

void NewAccountDlg::buildManualSection()
{
    m_serverType->addItems({QStringLiteral("IMAP"), QStringLiteral("POP")});
    m_serverType->setStyleSheet(ReadAllText(QStringLiteral(":/rs/newaccountdlg.qss")));
    m_recipientServerEdit->setObjectName(QStringLiteral("m_recipientServerEdit"));
    m_recipientPortEdit->setObjectName(QStringLiteral("m_recipientPortEdit"));
    m_senderServerEdit->setObjectName(QStringLiteral("m_senderServerEdit"));
    m_senderPortEdit->setObjectName(QStringLiteral("m_senderPortEdit"));
    // The validator stops 70000 from being typed but lets an empty field and a lone 0 stand as
    // unfinished input. That is why slotCreate() tests the ports for 0 again; toInt() gives 0 for
    // empty text too.
    m_recipientPortEdit->setValidator(new QIntValidator(1, 65535, m_recipientPortEdit));
    m_senderPortEdit->setValidator(new QIntValidator(1, 65535, m_senderPortEdit));
    m_tipLabel->setObjectName(QStringLiteral("m_tipLabel"));

    auto *typeRow = new QHBoxLayout;
    typeRow->setSpacing(6);
    typeRow->setContentsMargins(0, 0, 30, 0);
    typeRow->addWidget(rightLabel(tr("Server Type:"), "serverTypeLabel"));
    typeRow->addWidget(m_serverType, 1);

    auto *grid = new QGridLayout;
    grid->setVerticalSpacing(5);
    grid->setHorizontalSpacing(6);
    grid->setContentsMargins(0, 0, 30, 20);
    grid->addWidget(rightLabel(tr("RecipientServer:"), "recipientServerLabel"), 0, 0);
    grid->addWidget(m_recipientServerEdit, 0, 1);
    if (m_recipientSsl)
        grid->addWidget(m_recipientSsl, 0, 2);
    grid->addWidget(rightLabel(tr("Port:")), 0, 3);
    grid->addWidget(m_recipientPortEdit, 0, 4);
    grid->addWidget(rightLabel(tr("SendingServer:")), 1, 0);
    grid->addWidget(m_senderServerEdit, 1, 1);
    if (m_senderSsl)
        grid->addWidget(m_senderSsl, 1, 2);
    grid->addWidget(rightLabel(tr("Port:")), 1, 3);
    grid->addWidget(m_senderPortEdit, 1, 4);
    grid->addWidget(m_tipLabel, 2, 1, 1, 4);
    grid->setColumnStretch(1, 1);
    m_recipientPortEdit->setFixedWidth(60);
    m_senderPortEdit->setFixedWidth(60);

    auto *section = new QVBoxLayout(m_manualSection);
    section->setSpacing(0);
    section->setContentsMargins(0, 0, 0, 0);
    section->addLayout(typeRow);
    section->addSpacing(6);
    section->addLayout(grid);
    m_manualSection->hide();
}

// Adds the dialog's own buttons to the button row of the base dialog, which is found by its object
// name. Create starts disabled and is enabled by slotTextChanged(). Which of the buttons are seen
// afterwards is decided by the mode and result methods.
void NewAccountDlg::buildButtons()
{
    m_manualButton->setObjectName(QStringLiteral("m_manulSettingButton"));
    m_manualButton->setFocusPolicy(Qt::NoFocus);
    m_createButton->setEnabled(false);
    m_finishButton->hide();
    QWidget *row = findChild<QWidget *>(QStringLiteral("bottomWidget"));
    auto *buttons = row ? qobject_cast<QHBoxLayout *>(row->layout()) : nullptr;
    if (!buttons)
        return;
    buttons->insertWidget(0, m_manualButton);
    buttons->insertWidget(3, m_returnButton);
    buttons->insertWidget(4, m_createButton);
    buttons->insertWidget(5, m_finishButton);
    row->show();
}

QString NewAccountDlg::accountText() const
{
#ifdef ORVANA_UDISK_EDITION
    return m_addressEdit->text().trimmed() + m_domainBox->currentText();
#else
    return m_addressEdit->text().trimmed();
#endif
}

// Guesses a host name from the domain: text ending in @b.c with the word IMAP gives imap.b.c.
// Without an '@' the whole text is taken as the domain.
QString NewAccountDlg::makeServerName(const QString &text, const QString &word)
{
    const int at = text.lastIndexOf(QLatin1Char('@'));
    return word.toLower() + QLatin1Char('.') + (at < 0 ? text : text.mid(at + 1));
}

// The typed part includes its '@', and so must the suffixes to match. Case is ignored.
QStringList NewAccountDlg::matchDomains(const QString &typedSuffix) const
{
    QStringList matches;
    for (const QString &suffix : m_suffixes)
        if (suffix.startsWith(typedSuffix, Qt::CaseInsensitive))
            matches << suffix;
    return matches;
}

// Shows the short form. Hiding the manual section also sets the mode, because slotCreate() reads
// the mode from that widget. This is also the way back from the status page after a failed
// automatic attempt.
void NewAccountDlg::showAutomatic()
{
    contentWidget()->show();
    m_manualSection->hide();
    m_manualButton->show();
    m_successTipWidget->hide();
    m_createButton->show();
    m_returnButton->hide();
}

void NewAccountDlg::slotManualSetting()
{
    contentWidget()->show();
    m_manualSection->show();
    m_manualButton->hide();
    m_successTipWidget->hide();
    m_createButton->show();
    m_returnButton->show();
    // Servers are filled in again only if the address, or the password, was edited since the last
    // time. Coming back from a failed check thus keeps the server names and ports the user typed.
    if (!m_addressChanged)
        return;
    m_addressChanged = false;
    DOMAIN_INFO info;
    QString type;
    if (AccountMgr::GetService(accountText(), info))
        type = info.bImapPreferred ? QStringLiteral("IMAP") : QStringLiteral("POP");
    m_serverType->setCurrentText(type);
    // Qt signals a text change only when the text differs. If IMAP is selected and the new domain
    // prefers IMAP too, nothing would be signalled and the fields would keep the former domain's
    // servers, so the signal is sent by hand. fillServers() may run twice this way, with the same
    // outcome.
    emit m_serverType->currentTextChanged(m_serverType->currentText());
}

// Fills the manual fields from the known data of the address's domain. A protocol other than IMAP
// counts as POP.
void NewAccountDlg::fillServers()
{
    const QString type = m_serverType->currentText();
    DOMAIN_INFO info;
    if (AccountMgr::GetService(accountText(), info)) {
        const bool imap = type == QLatin1String("IMAP");
        m_recipientServerEdit->setText(CTrans::StdString2QString(imap ? info.sImapServer : info.sPop3Server));
        m_recipientPortEdit->setText(QString::number(imap ? info.iImapPort : info.iPop3Port));
        m_senderServerEdit->setText(CTrans::StdString2QString(info.sSmtpServer));
        m_senderPortEdit->setText(QString::number(info.iSmtpPort));
#ifndef ORVANA_UDISK_EDITION
        m_recipientSsl->setChecked(imap ? info.bImapSSL : info.bPop3SSL);
        m_senderSsl->setChecked(info.bSmtpSSL);
#endif
    } else {
        m_recipientServerEdit->clear();
        m_senderServerEdit->clear();
        m_recipientPortEdit->setText(type == QLatin1String("IMAP") ? QStringLiteral("143") : QStringLiteral("110"));
    }
#ifdef ORVANA_UDISK_EDITION
    const QString address = accountText();
#else
    const QString address = m_addressEdit->text();
#endif
    // Applies to both branches: an unknown domain has just had its fields cleared, and a known one
    // may have no server for the chosen protocol. Either way a guessed name is offered, which the
    // user can overwrite.
    if (m_recipientServerEdit->text().trimmed().isEmpty())
        m_recipientServerEdit->setText(makeServerName(address, type));
    if (m_senderServerEdit->text().trimmed().isEmpty())
        m_senderServerEdit->setText(makeServerName(address, QStringLiteral("smtp")));
}

// The protocol matters for incoming mail only, where anything but IMAP is read as POP.
int NewAccountDlg::servicePort(const DOMAIN_INFO &info, const QString &protocol, bool incoming, bool ssl)
{
    if (!incoming)
        return ssl ? info.iSmtpSSLPort : info.iSmtpPort;
    if (protocol == QLatin1String("IMAP"))
        return ssl ? info.iImapSSLPort : info.iImapPort;
    return ssl ? info.iPop3SSLPort : info.iPop3Port;
}

// A known domain gives its own port for the new SSL state. For an unknown one the port changes
// only if it is still the usual port of the state just left, hence the !ssl. If the usual plain
// port is 143 and SSL is switched on, 143 becomes the usual SSL port, while a typed 2143 stays.
int NewAccountDlg::portAfterSslSwitch(bool known, const DOMAIN_INFO &info, const QString &protocol, bool incoming,
                                      bool ssl, int current)
{
    if (known)
        return servicePort(info, protocol, incoming, ssl);
    const DOMAIN_INFO usual;  // the protocols' usual ports
    return current == servicePort(usual, protocol, incoming, !ssl) ? servicePort(usual, protocol, incoming, ssl)
                                                                    : current;
}

// Runs on a toggle of either SSL button, so checked is the new state and the field still holds the
// port of the old one.
void NewAccountDlg::fillPort(bool incoming, bool checked)
{
    DOMAIN_INFO info;
    const bool known = AccountMgr::GetService(accountText(), info);
    QLineEdit *edit = incoming ? m_recipientPortEdit : m_senderPortEdit;
    const int port = portAfterSslSwitch(known, info, m_serverType->currentText(), incoming, checked,
                                        edit->text().trimmed().toInt());
    edit->setText(QString::number(port));
}

void NewAccountDlg::slotTextChanged()
{
    m_addressChanged = true;
    // Spaces alone do not count as an address, but they do count as a password, which is passed on
    // as typed.
    m_createButton->setEnabled(!m_addressEdit->text().trimmed().isEmpty() && !m_passwordEdit->text().isEmpty());
}

void NewAccountDlg::slotCreate()
{
    m_checkStarted = false;
    // A second start is refused while a check runs, as its account id would overwrite the one
    // being waited for. After the dialog was left, nothing may be started any more.
    if (m_resultCode == kChecking || m_left)
        return;
    // isHidden() looks at the section's own flag, not at that of its parent, so it tells the mode
    // even while the content is hidden. The button chosen next leads from the error page back to
    // the same mode: its click runs slotManualSetting() or showAutomatic().
    const bool manual = !m_manualSection->isHidden();
    m_backButton = manual ? m_manualButton : m_returnButton;
    m_resultCode = kPreparing;

    const QString address = accountText();
    // Exactly one '@' is needed. In the edition with the domain box the box brings one, so a user
    // name with an '@' of its own makes two and is refused.
    if (address.count(QLatin1Char('@')) != 1) {
        m_addressEdit->setStyleSheet(QStringLiteral("QLineEdit {border: 1px solid red ;}"));
        m_addressError->setText(tr("Please fill in an effective email account"));
        m_addressError->show();
        return;
    }
    m_addressEdit->setStyleSheet(QString());
    m_addressError->hide();
    if (m_senderNameEdit->text().trimmed().isEmpty())
        m_senderNameEdit->setText(address.left(address.indexOf(QLatin1Char('@'))));
    const QString senderName = m_senderNameEdit->text().trimmed();

    AccountMgr *mgr = AccountMgr::Instance();
    if (!manual) {
        DOMAIN_INFO info;
        // For an unknown domain nothing is sent. The form changes to manual mode, and the next
        // press of create takes the other branch with the servers shown there.
        if (!AccountMgr::GetService(address, info)) {
            emit m_manualButton->clicked(false);
            return;
        }
        // The result of this check cannot overtake the id set below: it comes as a queued signal,
        // handled only after slotCreate() has returned to the event loop.
        m_resultCode = mgr->QuickNewAccount(address, m_passwordEdit->text(), senderName);
        // The quick road makes its own record: the running check names the account.
        m_checkAccountId = m_resultCode == kChecking ? mgr->GetCurrentCheckID() : -1;
    } else {
        const QString title = tr("add new account");
        if (m_recipientPortEdit->text().toInt() == 0 || m_senderPortEdit->text().trimmed().toInt() == 0) {
            Messagebox::critical(title, tr("Port number can not be 0!"));
            return;
        }
        if (m_recipientServerEdit->text().trimmed().isEmpty()) {
            Messagebox::critical(title, tr("Should write recipientServer!"));
            return;
        }
        if (m_senderServerEdit->text().trimmed().isEmpty()) {
            Messagebox::critical(title, tr("Should write senderServer!"));
            return;
        }
        MailAccount account;
        account.sAccount = CTrans::QString2StdString(address);
        account.sPassword = CTrans::QString2StdString(m_passwordEdit->text());
        account.sSenderName = CTrans::QString2StdString(senderName);
        account.sProtocolType = CTrans::QString2StdString(m_serverType->currentText());
        account.sRecServer = CTrans::QString2StdString(m_recipientServerEdit->text().trimmed());
        account.iRecPort = m_recipientPortEdit->text().toInt();
        // Without an SSL button the pointer is null and the flag becomes false.
        account.bRecSSL = m_recipientSsl && m_recipientSsl->isChecked();
        account.sSendServer = CTrans::QString2StdString(m_senderServerEdit->text().trimmed());
        account.iSendPort = m_senderPortEdit->text().trimmed().toInt();
        account.bSendSSL = m_senderSsl && m_senderSsl->isChecked();
        m_resultCode = mgr->NewAccount(account);
        // The id is read after the call, as the record filled in above was given none. In both
        // modes -1 means that there is no check to wait for or to abandon.
        m_checkAccountId = m_resultCode == kChecking ? account.iID : -1;
    }
    OrvanaLog().info("NewAccountDlg::slotCreate result %d, account %d", m_resultCode, m_checkAccountId);

    enterChecking();
    // An immediate failure has no notification to wait for, so it is shown from here. onNotify()
    // is called directly because onCheckResult() drops everything while the code is not kChecking.
    if (m_resultCode != kChecking && m_resultCode != 0) {
        LoginFailData immediate;
        immediate.code = m_resultCode;
        onNotify(immediate);
    }
}

// Changes from the form to the status page. Cancel stays visible, so the user can leave while the
// check runs. Hiding the content keeps the typed values and the manual section's own flag for the
// way back.
void NewAccountDlg::enterChecking()
{
    contentWidget()->hide();
    m_manualButton->hide();
    if (QPushButton *cancel = button(QMessageBox::Cancel))
        cancel->show();
    m_createButton->hide();
    m_finishButton->hide();
    m_returnButton->hide();
    m_iconLabel->clear();
    m_statusText->setText(tr("Checking") + QStringLiteral("..."));
    m_successTipWidget->show();
    m_iconLabel->hide();
    m_busyLabel->show();
    m_movie->start();
    m_checkStarted = true;
}

// Does nothing but pass on a copy of the data, since it may run outside the GUI thread and must
// not touch widgets.
void NewAccountDlg::loginResultCallback(int code, void *data, void *context)
{
    if (code != kLoginChecked || !data || !context)
        return;
    emit static_cast<NewAccountDlg *>(context)->sigNotify(*static_cast<const LoginFailData *>(data));
}

void NewAccountDlg::onCheckResult(LoginFailData data)
{
    // Only the check this dialog started: another account's check (the
    // settings window's, a re-login) is none of its business.
    if (m_resultCode != kChecking || m_left || data.accountId != m_checkAccountId)
        return;
    onNotify(data);
}

// Ends the status page with an error or with success. The new code goes into m_resultCode, which
// allows another create after a failure and makes Enter press finish after a success.
void NewAccountDlg::onNotify(LoginFailData data)
{
    m_iconLabel->show();
    // Hidden before the movie is stopped, or the stateChanged handler would start it again.
    m_busyLabel->hide();
    m_movie->stop();
    m_resultCode = data.code;
    if (data.code != 0) {
        m_finishButton->hide();
        if (m_backButton)
            m_backButton->show();
        m_iconLabel->setPixmap(QPixmap(QStringLiteral(":/image/icon_error.png")));
        // An existing account gets its own message, other failures the text that came with them,
        // and a failure without text a general one.
        if (data.code == kExists)
            m_statusText->setText(tr("The account already exists!"));
        else if (data.text.isEmpty())
            m_statusText->setText(tr("Check Fail!"));
        else
            m_statusText->setText(data.text);
        return;
    }
    // The account exists from here on, so there is nothing left to cancel and finish is the only
    // button offered.
    if (QPushButton *cancel = button(QMessageBox::Cancel))
        cancel->hide();
    // Moves the focus to the dialog itself, so Enter reaches keyPressEvent() and from there the
    // finish button.
    setFocus();
    m_finishButton->show();
    if (m_backButton)
        m_backButton->hide();
    m_iconLabel->setPixmap(QPixmap(QStringLiteral(":/image/icon_succeed.png")));
    m_statusText->setText(tr("Account create success"));
    AccountMgr *mgr = AccountMgr::Instance();
    mgr->Save();
    mgr->SetAutoReceive();
    Action(ActionLock)->setEnabled(true);
    if (ICalendar *calendar = ICalendar::instance()) {
        int calendarId = -1;
        calendar->getCalendarIDByAccountID(data.accountId, calendarId);
        calendar->syncGroup(calendarId);
    }
}

// Every result but Accepted gives up a running check, before the base class closes the dialog.
// Accepted comes from the finish button, which is shown only after a success.
void NewAccountDlg::done(int result)
{
    if (result != QDialog::Accepted)
        abandonCheck();
    Dialog::done(result);
}

// Acts once, though done() and the destructor may both call it. After a success or a failure
// m_resultCode is not kChecking, so closing the dialog then never marks a finished account for
// removal.
void NewAccountDlg::abandonCheck()
{
    if (m_left)
        return;
    m_left = true;
    if (m_resultCode == kChecking && m_checkAccountId > 0)
        AbandonedChecks::instance().abandon(m_checkAccountId);
}

// Without an '@' all suffixes are offered behind the typed text. With one, the text is cut there:
// "an@g" gives the prefix "an" and the suffixes that begin with "@g". An empty list is hidden.
void NewAccountDlg::updateDomainPopup(const QString &text)
{
    const int at = text.indexOf(QLatin1Char('@'));
    const QStringList candidates = at < 0 ? m_suffixes : matchDomains(text.mid(at));
    const QString prefix = at < 0 ? text : text.left(at);
    m_domainPopup->clear();
    // Only addresses the person has not typed whole already: a list holding
    // the field's own text would cover the fields below for nothing.
    for (const QString &suffix : candidates)
        if ((prefix + suffix).compare(text.trimmed(), Qt::CaseInsensitive) != 0)
            m_domainPopup->addItem(prefix + suffix);
    if (m_domainPopup->count() == 0) {
        m_domainPopup->hide();
        return;
    }
    // As high as its rows, up to a bound; it covers the fields below only
    // while the address is being typed.
    const int rows = std::min(m_domainPopup->count(), kPopupRows);
    // The height follows the row count: three entries make three rows, ten make six and a scroll
    // bar. The frame is added above and below so that the last row is not cut.
    const int height = rows * m_domainPopup->sizeHintForRow(0) + 2 * m_domainPopup->frameWidth();
    // The list is a child of the content widget, so the point below the address field is
    // translated into that widget's coordinates. raise() then puts the list above the fields it
    // overlaps.
    m_domainPopup->move(m_addressEdit->mapTo(contentWidget(), QPoint(0, m_addressEdit->height())));
    m_domainPopup->resize(m_addressEdit->width(), height);
    m_domainPopup->show();
    m_domainPopup->raise();
}

void NewAccountDlg::takeSuggestion(QListWidgetItem *item)
{
    if (!item)
        return;
    // Setting the text runs updateDomainPopup(), which clears the list and deletes the item, so
    // the item must not be used after this line. The list may be filled again if a longer suffix
    // begins with the chosen one; that is why it is hidden afterwards.
    m_addressEdit->setText(item->text());
    m_domainPopup->hide();
}

// Moves the selection or takes the current row, and tells whether the key was one of the list's.
// With no row selected, Down starts at the first and Up at the last; at either end the selection
// stays instead of wrapping. Enter without a selection changes nothing but still counts as
// handled.
bool NewAccountDlg::popupKey(QKeyEvent *event)
{
    const int rows = m_domainPopup->count();
    const int row = m_domainPopup->currentRow();
    switch (event->key()) {
    case Qt::Key_Down:
        if (rows > 0)
            m_domainPopup->setCurrentRow(row < 0 ? 0 : qMin(row + 1, rows - 1));
        return true;
    case Qt::Key_Up:
        if (rows > 0)
            m_domainPopup->setCurrentRow(row < 0 ? rows - 1 : qMax(row - 1, 0));
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        takeSuggestion(m_domainPopup->currentItem());
        return true;
    default:
        return false;
    }
}

bool NewAccountDlg::eventFilter(QObject *watched, QEvent *event)
{
    // A click on the list does not trigger this, because the list takes no focus; otherwise it
    // would vanish before the click could choose a row.
    if (watched == m_addressEdit && event->type() == QEvent::FocusOut)
        m_domainPopup->hide();
    if (watched == m_domainPopup && event->type() == QEvent::KeyPress)
        return popupKey(static_cast<QKeyEvent *>(event));
    return Dialog::eventFilter(watched, event);
}

void NewAccountDlg::keyPressEvent(QKeyEvent *event)
{
    // Escape closes an open list only; with none open it leaves the dialog.
    if (event->key() == Qt::Key_Escape && m_domainPopup->isVisible()) {
        m_domainPopup->hide();
        event->accept();
        return;
    }
    Dialog::keyPressEvent(event);
    // The keyboard focus stays in the address field, so keys it leaves unused arrive here and are
    // passed to the list. While the list is open, Enter belongs to it and does not start the
    // creation.
    if (m_addressEdit->hasFocus() && m_domainPopup->isVisible()) {
        popupKey(event);
        return;
    }
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return;
    m_domainPopup->hide();
    // click() works on a hidden button too, so visibility is tested as well as the code. On the
    // status page create is hidden, so Enter there cannot start a new attempt out of sight.
    if (m_resultCode == 0 && m_finishButton->isVisible())
        m_finishButton->click();
    else if (m_resultCode != kChecking && m_createButton->isEnabled() && m_createButton->isVisible())
        m_createButton->click();
}

void NewAccountDlg::mousePressEvent(QMouseEvent *event)
{
    m_domainPopup->hide();
    Dialog::mousePressEvent(event);
}
