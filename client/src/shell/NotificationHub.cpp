// What the core reports on its own threads, carried to the GUI thread. Built
// once per edition (client/CMakeLists.txt): the USB-disk edition answers a
// refused password with its notice instead of asking for a new one.
#include "shell/NotificationHub.h"

#include "browse/MailReaderWindow.h"
#include "compose/MailWriterWindow.h"
#include "settings/SysSettingDialog.h"
#include "services/ShellServices.h"
#include "shell/NewMailTip.h"

#include "udisk/UDiskPasswdWrongDialog.h"
#include "udisk/UDiskSendAllDialog.h"

#include "basewidgets/Messagebox.h"
#include "basewidgets/ReloginDialog.h"

#include "base/Notify.h"

namespace {

// The types the hub listens for, in the order it registers them, each with
// a callback of its own that passes the type on.
constexpr struct {
    int type;
    NotifyCallback callback;
} kBusListeners[] = {
    {kNotifyMail, &NotificationHub::busCallback<kNotifyMail>},
    {kNotifyLogin, &NotificationHub::busCallback<kNotifyLogin>},
    {kNotifySend, &NotificationHub::busCallback<kNotifySend>},
    {kNotifyUDisk, &NotificationHub::busCallback<kNotifyUDisk>},
    {kNotifyWorkList, &NotificationHub::busCallback<kNotifyWorkList>},
};

QString loginFailureText(int kind)
{
    switch (kind) {
    case kLoginNoServer: return NotificationHub::tr("Server not existent!");
    case kLoginTimeout: return NotificationHub::tr("Timeout!");
    case kLoginServerError: return NotificationHub::tr("Server error!");
    case kLoginNoAccount: return NotificationHub::tr("account not existent!");
    case kLoginLocked: return NotificationHub::tr("account locked!");
    default: return NotificationHub::tr("unknown error!");
    }
}

} // namespace

NotificationHub::NotificationHub(QObject *parent) : QObject(parent)
{
    // The bus calls back on the sender's thread from the moment of
    // registration; the queued roads to the GUI thread exist before it.
#ifdef ORVANA_UDISK_EDITION
    // Network, disk space, the disk's removal and offline sends reach the user
    // (queued: the signal comes from the core's threads).
    connect(this, &NotificationHub::sigNetNotify, this, &NotificationHub::slotNetNotify);
#endif
    connect(this, &NotificationHub::sigNotify, this, &NotificationHub::handleNotify, Qt::QueuedConnection);
    connect(this, &NotificationHub::sigNewMail, this, [](NewMailData data) { NewMailTip::showText(data); },
            Qt::QueuedConnection);
    connect(this, &NotificationHub::sigSessionMessage, this, &NotificationHub::showSessionMessage,
            Qt::QueuedConnection);
    for (const auto &listener : kBusListeners)
        AddNotify(listener.type, listener.callback, this);
}

NotificationHub::~NotificationHub()
{
    for (const auto &listener : kBusListeners)
        DeleteNotify(listener.callback, this);
}

// Runs on the sender's thread. It touches no widget: everything reaches the
// GUI thread through the hub's queued signals. The hub is the registration's
// context and registers last, so a post needs no lock. A code is read as its
// type means it: 25 is an offline send under kNotifySend and the POP3 state
// under kNotifyMail.
void NotificationHub::notifyCallback(int type, int code, void *data, void *context)
{
    auto *hub = static_cast<NotificationHub *>(context);
    LoginFailData record;
    switch (type) {
    case kNotifyLogin:
        if (code != kLoginRejected)
            return;
        if (data)
            record = *static_cast<const LoginFailData *>(data);
        break;
    case kNotifyMail:
        // A mail's body is heard by the reader panes themselves.
        if (code == kNewMailAnnounced && data)
            emit hub->sigNewMail(*static_cast<const NewMailData *>(data));
        return;
    case kNotifyWorkList:
        // Shown on the GUI thread with its own copy of the text.
        if (code == kSessionFailed && data)
            emit hub->sigSessionMessage(*static_cast<const QString *>(data));
        return;
    case kNotifySend:
        if (code == kSendOffline && !data)
            emit hub->sigNetNotify(NetSendOffline);
        return;
    case kNotifyUDisk:
        if (code == kUDiskLowSpace)
            emit hub->sigNetNotify(NetLowSpace);
        else if (code == kUDiskNetwork && data)
            emit hub->sigNetNotify(*static_cast<const bool *>(data) ? NetUp : NetDown);
        else if (code == kUDiskRemoved)
            emit hub->sigNetNotify(NetDiskRemoved);
        return;
    default:
        return;
    }
    emit hub->sigNotify(code, record, hub);
}

void NotificationHub::showSessionMessage(const QString &text)
{
    Messagebox::critical(tr(""), text, QMessageBox::Ok);
}

void NotificationHub::handleNotify(int event, LoginFailData data, void *content)
{
    Q_UNUSED(content);
    if (event != kLoginRejected)
        return;
    ShellServices *services = ShellServices::instance();
    if (data.code != kLoginWrongPassword) {
        Messagebox::critical(tr("Receive mail fail"), loginFailureText(data.code), QMessageBox::Ok,
                             QMessageBox::Ok);
        return;
    }
    MailAccount account;
    if (!services->account(data.accountId, account))
        return;
#ifdef ORVANA_UDISK_EDITION
    // The stored password stays: the notice only names the account and
    // offers the reset page.
    UDiskPasswdWrongDialog notice;
    notice.setAccountName(QString::fromUtf8(account.sAccount.c_str()));
    notice.exec();
#else
    ReloginDialog dialog;
    dialog.setAccount(QString::fromStdString(account.sAccount));
    if (account.bPublic)
        dialog.setMemberAccount(QString::fromStdString(account.sPriMailAddr));
    if (dialog.exec() != QMessageBox::Ok)
        return;
    const std::string password = dialog.password().toStdString();
    if (account.bPublic)
        account.sPriPassword = password;
    else
        account.sPassword = password;
    services->saveAccount(data.accountId, account);
    services->receiveAgain(data.accountId);
#endif
}

void NotificationHub::slotNetNotify(int iEvent)
{
    if (!m_windowShown)
        return;
    switch (iEvent) {
    case NetSendOffline:
        Messagebox::information(tr("tips"), tr("offline send email"));
        break;
    case NetLowSpace:
        if (!m_capacityWarningBox) {
            m_capacityWarningBox = std::make_unique<Messagebox>(Messagebox::Warning, tr("tips"),
                                                                tr("capacity have full, should clear data"),
                                                                QMessageBox::Ok, QMessageBox::Ok);
            m_capacityWarningBox->setModal(false);
        }
        m_capacityWarningBox->show();
        break;
    case NetDiskRemoved:
        MailWriterWindow::closeAll();
        MailReaderWindow::closeAll();
        SysSettingDialog::closeInstance();
        ShellServices::instance()->quit();
        break;
    case NetUp:
        offerFailedMails();
        break;
    default:
        break;
    }
}

void NotificationHub::offerFailedMails()
{
    ShellServices *services = ShellServices::instance();
    const int count = services->failedMailCount();
    if (count < 1)
        return;
    if (services->setting(QStringLiteral("NoRemind")).toInt() != 0) {
        services->sendFailedMails();
        return;
    }
    UDiskSendAllDialog dialog(count);
    if (dialog.exec() == QMessageBox::Ok)
        services->sendFailedMails();
}
