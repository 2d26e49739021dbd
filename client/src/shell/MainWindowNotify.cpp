// The main window's side of the notification bus: what the core reports on
// its own threads, carried to the GUI thread. Built once per edition
// (client/CMakeLists.txt): the USB-disk edition answers a refused password
// with its notice instead of asking for a new one.
#include "shell/MainWindow.h"

#include "browse/MailReader.h"
#include "browse/MailReaderWindow.h"
#include "compose/MailWriterWindow.h"
#include "settings/SysSettingDialog.h"
#include "services/ShellServices.h"

#include "udisk/UDiskPasswdWrongDialog.h"
#include "udisk/UDiskSendAllDialog.h"

#include "basewidgets/Messagebox.h"
#include "basewidgets/ReloginDialog.h"

#include <QCoreApplication>

namespace {

QString loginFailureText(int kind)
{
    switch (kind) {
    case kLoginNoServer: return MainWindow::tr("Server not existent!");
    case kLoginTimeout: return MainWindow::tr("Timeout!");
    case kLoginServerError: return MainWindow::tr("Server error!");
    case kLoginNoAccount: return MainWindow::tr("account not existent!");
    case kLoginLocked: return MainWindow::tr("account locked!");
    default: return MainWindow::tr("unknown error!");
    }
}

} // namespace

// Runs on the sender's thread. It touches no widget: everything reaches the
// GUI thread through the window's queued signals. The window is the
// registration's context, so a post that arrives while the window is still
// being built needs no lock. A code is read as its type means it: 25 is an
// offline send under kNotifySend and the POP3 state under kNotifyMail.
void MainWindow::notifyCallback(int type, int code, void *data, void *context)
{
    auto *window = static_cast<MainWindow *>(context);
    LoginFailData record;
    switch (type) {
    case kNotifyLogin:
        if (code != kLoginRejected)
            return;
        if (data)
            record = *static_cast<const LoginFailData *>(data);
        break;
    case kNotifyMail:
        if (code == kNewMailAnnounced) {
            if (data)
                emit window->sigNewMail(*static_cast<const NewMailData *>(data));
            return;
        }
        if (code != kMailBodyReady)
            return;
        if (data)
            record.accountId = *static_cast<const int *>(data);
        break;
    case kNotifyWorkList:
        // Shown on the GUI thread with its own copy of the text.
        if (code == kSessionFailed && data)
            emit window->sigSessionMessage(*static_cast<const QString *>(data));
        return;
    case kNotifySend:
        if (code == kSendOffline && !data)
            emit window->sigNetNotify(NetSendOffline);
        return;
    case kNotifyUDisk:
        if (code == kUDiskLowSpace)
            emit window->sigNetNotify(NetLowSpace);
        else if (code == kUDiskNetwork && data)
            emit window->sigNetNotify(*static_cast<const bool *>(data) ? NetUp : NetDown);
        else if (code == kUDiskRemoved)
            emit window->sigNetNotify(NetDiskRemoved);
        return;
    default:
        return;
    }
    emit window->sigNotify(code, record, window);
}

void MainWindow::showSessionMessage(const QString &text)
{
    Messagebox::critical(tr(""), text, QMessageBox::Ok);
}

void MainWindow::handleNotify(int event, LoginFailData data, void *content)
{
    Q_UNUSED(content);
    ShellServices *services = ShellServices::instance();
    if (event == kLoginRejected) {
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
    } else if (event == kMailBodyReady) {
        const int id = data.accountId;
        m_mailReader->bodyReady(id);
        if (MailReaderWindow *window = MailReaderWindow::findWindow(id))
            window->reader()->bodyReady(id);
    }
}

void MainWindow::slotNetNotify(int iEvent)
{
    if (!m_hasBeenShown)
        return;
    switch (iEvent) {
    case NetSendOffline:
        Messagebox::information(tr("tips"), tr("offline send email"));
        break;
    case NetLowSpace:
        if (!m_capacityWarningBox) {
            m_capacityWarningBox = new Messagebox(Messagebox::Warning, tr("tips"),
                                                  tr("capacity have full, should clear data"), QMessageBox::Ok,
                                                  QMessageBox::Ok);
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

void MainWindow::offerFailedMails()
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
