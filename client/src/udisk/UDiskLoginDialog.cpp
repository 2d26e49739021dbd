/*
 * Asks for the password of the first mail account and has the core check it. slot_login starts the
 * check and disables the button; the answer comes later over the bus, through notifyCallback to
 * slot_Notify. That slot accepts the dialog, counts a failure or, at the limit, locks the form
 * until m_lockTimer calls slotReleaseLogin. m_waiting and m_accountId tie an answer to the attempt
 * made here.
 */
#include "udisk/UDiskLoginDialog.h"

#include "udisk/RememberedComputer.h"

#include "services/OrvanaLog.h"
#include "services/ShellServices.h"

#include "kelvane/NotifyCodes.h"

#include "basewidgets/Messagebox.h"
#include "basewidgets/TextUtil.h"
#include "basewidgets/WidgetUtil.h"

#include "base/Notify.h"

#include <log4cpp/Category.hh>

#include <QCheckBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// AccountMgr::Login: the check started; no such account; the core's own
// limit of attempts is in force.
constexpr int kCheckStarted = -10;
constexpr int kNoSuchAccount = -16;
constexpr int kLockedByCore = -17;

// Zero stands for the real lock of kLockSeconds. This value and the clock below are shared by all
// dialogs of the process and stay set until they are changed again.
int lockPeriodMs = 0;
std::function<QDateTime()> clockForTests;

QDateTime Now()
{
    // Calling an empty std::function throws, so the system time is used unless a clock has been
    // set.
    return clockForTests ? clockForTests() : QDateTime::currentDateTime();
}

QHBoxLayout *Row(QWidget *frame, QWidget *picture, QWidget *field)
{
    auto *row = new QHBoxLayout(frame);
    row->addWidget(picture);
    // The stretch of 1 gives the field all the width that the picture, fixed at 45 pixels by the
    // constructor, does not take.
    row->addWidget(field, 1);
    row->setSpacing(0);
    row->setContentsMargins(1, 1, 1, 1);
    return row;
}

} // namespace

UDiskLoginDialog::UDiskLoginDialog(const QString &accountName, QWidget *parent)
    : Dialog(tr("Nimboudisk"), QMessageBox::NoButton, QMessageBox::NoButton, parent)
    , m_accountName(accountName)
    , m_lockTimer(new QTimer(this))
    , m_accountRow(new QWidget)
    , m_passwordRow(new QWidget)
    , m_pAccPicLab(MakeNamed<QLabel>("m_pAccPicLab"))
    , m_pAccNameLab(MakeNamed<QLabel>("m_pAccNameLab"))
    , m_pPassWdPicLab(MakeNamed<QLabel>("m_pPassWdPicLab"))
    , m_pPssWdEdit(new QLineEdit)
    , m_pTipLab(MakeNamed<QLabel>("m_pTipLab"))
    , m_pLoginBtn(new QPushButton)
    , m_rememberBox(new QCheckBox)
    , m_pForgetBtn(new QPushButton)
{
    InitShellResources();
    setStyleSheet(ReadAllText(QStringLiteral(":/rs/udisklogindialog.qss")));
    for (QWidget *frame : {m_accountRow, m_passwordRow})
        frame->setObjectName(QStringLiteral("backwidget"));
    m_pPssWdEdit->setObjectName(QStringLiteral("m_pPssWdEdit"));
    m_pPssWdEdit->setEchoMode(QLineEdit::Password);
    m_pLoginBtn->setObjectName(QStringLiteral("m_pLoginBtn"));
    m_pLoginBtn->setFlat(true);
    m_pForgetBtn->setObjectName(QStringLiteral("m_pForgetBtn"));
    m_pForgetBtn->setFlat(true);
    m_pForgetBtn->setCursor(Qt::PointingHandCursor);

    Row(m_accountRow, m_pAccPicLab, m_pAccNameLab);
    Row(m_passwordRow, m_pPassWdPicLab, m_pPssWdEdit);

    // The tip takes a line of its own: the lock's text with its end time is
    // longer than the room beside the box.
    m_pTipLab->setWordWrap(true);
    auto *tips = new QVBoxLayout;
    tips->addWidget(m_pTipLab);
    auto *box = new QHBoxLayout;
    box->addStretch();
    box->addWidget(m_rememberBox);
    tips->addLayout(box);
    tips->setSpacing(0);
    tips->setContentsMargins(0, 0, 0, 10);

    auto *form = new QVBoxLayout;
    form->addSpacing(40);
    form->addWidget(m_accountRow);
    form->addSpacing(10);
    form->addWidget(m_passwordRow);
    form->addSpacing(4);
    form->addLayout(tips);
    form->addWidget(m_pLoginBtn);
    form->setSpacing(0);
    form->setContentsMargins(90, 0, 90, 0);

    auto *link = new QHBoxLayout;
    link->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Fixed));
    link->addWidget(m_pForgetBtn);
    link->setSpacing(0);
    link->setContentsMargins(0, 0, 20, 0);

    auto *page = new QVBoxLayout(contentWidget());
    page->addLayout(form);
    page->addSpacing(10);
    page->addLayout(link);
    page->setSpacing(0);
    page->setContentsMargins(0, 0, 0, 20);

    setFixedSize(500, 340);
    m_pAccPicLab->setFixedSize(45, 32);
    m_pPassWdPicLab->setFixedSize(45, 32);
    // The dialog has a login button of its own, so this row is hidden. It is found by its object
    // name, and the check covers the case that no such widget exists.
    if (QWidget *buttonRow = findChild<QWidget *>(QStringLiteral("bottomWidget")))
        buttonRow->hide();
    m_pAccNameLab->setText(m_accountName);
    m_pLoginBtn->setText(tr("login"));
    m_rememberBox->setText(tr("remeber password"));
    m_pForgetBtn->setText(tr("forget password"));

    const std::vector<MailAccount> accounts = ShellServices::instance()->accounts();
    // Only a first value: slot_login reads the account list again at each attempt and sets the id
    // anew.
    if (!accounts.empty())
        m_accountId = accounts.front().iID;

    m_lockTimer->setSingleShot(true);
    connect(m_lockTimer, &QTimer::timeout, this, &UDiskLoginDialog::slotReleaseLogin);
    connect(m_pLoginBtn, &QPushButton::clicked, this, &UDiskLoginDialog::slot_login);
    // As in every login form: Return in the password logs in, and the
    // password is where typing goes first.
    connect(m_pPssWdEdit, &QLineEdit::returnPressed, m_pLoginBtn, [this] {
        // Return does not pass through the button, so its disabled state has to be checked here;
        // otherwise Return could start a second check while one is running, or log in during the
        // lock.
        if (m_pLoginBtn->isEnabled())
            slot_login();
    });
    m_pPssWdEdit->setFocus();
    connect(m_pForgetBtn, &QPushButton::clicked, this, &UDiskLoginDialog::slot_forgetPasswd);
    qRegisterMetaType<LoginFailData>("LoginFailData");
    connect(this, &UDiskLoginDialog::sig_Notify, this, &UDiskLoginDialog::slot_Notify);
    // Comes last, when the form and its connections are ready for an answer. The bus is given a
    // raw pointer to this dialog, which the destructor takes back.
    AddNotify(kNotifyLogin, &UDiskLoginDialog::notifyCallback, this);
}

UDiskLoginDialog::~UDiskLoginDialog()
{
    DeleteNotify(&UDiskLoginDialog::notifyCallback, this);
}

QUrl UDiskLoginDialog::resetPasswordUrl()
{
    const QString host = ShellServices::instance()->serverSetting(QStringLiteral("webmailhost"));
    if (host.isEmpty())
        return QUrl();
    // TolerantMode lets QUrl correct common slips in the configured text. With no host the result
    // is the invalid default QUrl, which openResetPasswordPage answers with a message.
    return QUrl(QStringLiteral("https://%1/default.html?type=reset").arg(host), QUrl::TolerantMode);
}

void UDiskLoginDialog::setLockPeriodForTests(int ms)
{
    // Changes only how long the timer runs; the end time shown in the tip is still computed from
    // kLockSeconds.
    lockPeriodMs = ms;
}

void UDiskLoginDialog::setClockForTests(std::function<QDateTime()> clock)
{
    clockForTests = std::move(clock);
}

void UDiskLoginDialog::notifyCallback(int code, void *data, void *context)
{
    if (code != kLoginChecked || !data)
        return;
    // The datum is copied into the signal during this call, so slot_Notify does not depend on the
    // poster's pointer later.
    emit static_cast<UDiskLoginDialog *>(context)->sig_Notify(*static_cast<const LoginFailData *>(data));
}

void UDiskLoginDialog::slot_login()
{
    ShellServices *services = ShellServices::instance();
    const std::vector<MailAccount> accounts = services->accounts();
    if (accounts.empty()) {
        m_pTipLab->setText(tr("account not existent!"));
        return;
    }
    const MailAccount &first = accounts.front();
    if (m_pPssWdEdit->text().isEmpty()) {
        m_pTipLab->setText(tr("passwd not empty"));
        return;
    }
    // Stored before the check starts, for slot_Notify to compare with the account named in the
    // answer.
    m_accountId = first.iID;
    m_pLoginBtn->setEnabled(false);
    const int result = services->login(QString::fromUtf8(first.sAccount.c_str()), m_pPssWdEdit->text(),
                                       first.sProtocolType);
    if (result == kCheckStarted) {
        // An answer posted on another thread is queued and cannot reach slot_Notify before this
        // slot returns, so the flag is set in time. The button stays disabled until then.
        m_waiting = true;
        return;
    }
    // Refused at once: no answer will come, so the button must not wait for one.
    m_pLoginBtn->setEnabled(true);
    // Only kLockedByCore has a text of its own here. A result that is neither of the two known
    // refusals shows the account text as well, so its number is logged to tell it apart.
    m_pTipLab->setText(result == kLockedByCore ? tr("reach login failed count limit")
                                               : tr("account not existent!"));
    if (result != kNoSuchAccount && result != kLockedByCore)
        OrvanaLog().warn("UDiskLoginDialog: the login was refused (%d)", result);
}

void UDiskLoginDialog::slot_Notify(LoginFailData data)
{
    // Another account's check (or one this dialog did not ask for) is not
    // an answer to this dialog.
    if (!m_waiting || data.accountId != m_accountId)
        return;
    // Cleared first, so that one attempt takes one answer and a repeated post cannot count as a
    // further failure.
    m_waiting = false;
    if (data.code != 0) {
        ++m_failures;
        m_pPssWdEdit->clear();
        // At the limit the button, disabled since slot_login, is left so and the field turns
        // read-only; the timer undoes both. If kLockSeconds were 600, a lock begun at 14:55 would
        // show 15:05 and the timer would run for 600000 ms.
        if (m_failures >= kMaxFailures) {
            m_pPssWdEdit->setReadOnly(true);
            const QString until = Now().addSecs(kLockSeconds).toString(QStringLiteral("hh:mm"));
            m_pTipLab->setText(tr("reach login failed count limit") + until);
            m_lockTimer->start(lockPeriodMs > 0 ? lockPeriodMs : kLockSeconds * 1000);
            return;
        }
        // Shows the attempts left: with a limit of 5, the third wrong password would give 2.
        m_pTipLab->setText(tr("password is wrong%1").arg(kMaxFailures - m_failures));
        m_pLoginBtn->setEnabled(true);
        return;
    }
    // Reached only with code 0, so the computer is remembered only after the core has accepted the
    // password.
    if (m_rememberBox->isChecked())
        RememberThisComputer();
    accept();
    m_pLoginBtn->setEnabled(true);
}

void UDiskLoginDialog::slotReleaseLogin()
{
    // Without this the count would still be at the limit, and the next wrong password would lock
    // the form again at once.
    m_failures = 0;
    m_pPssWdEdit->clear();
    m_pPssWdEdit->setReadOnly(false);
    m_pLoginBtn->setEnabled(true);
}

void UDiskLoginDialog::slot_forgetPasswd()
{
    openResetPasswordPage(this);
}

void UDiskLoginDialog::openResetPasswordPage(QWidget *parent)
{
    const QUrl url = resetPasswordUrl();
    if (url.isValid()) {
        QDesktopServices::openUrl(url);
        return;
    }
    OrvanaLog().warn("UDiskLoginDialog: no web-mail host (serverconfig.ini webmailhost) for the reset page");
    Messagebox::information(tr("forget password"),
                            tr("This installation names no address of the password-reset page. Ask whoever set it "
                               "up to give \"webmailhost\" in config/serverconfig.ini."),
                            QMessageBox::Ok, QMessageBox::Ok, parent);
}
