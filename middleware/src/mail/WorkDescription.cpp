// The background-work description texts.

#include "mail/WorkDescription.h"

#include "kelvane/AccountMgr.h"
#include "kelvane/CCMIStorage.h"
#include "kelvane/UDiskMail.h"

#include <QObject>

// Picks one text for the code and sets it on the work item. `first` and `second` change meaning
// with the code: an account, a folder or two counters, and several codes read neither. Codes 2, 3
// and 6 use more general wording when running from a U disk, and then no account or folder is
// looked up.
void SetWorkDescription(QSharedPointer<WorkInfo> &work, int &code, int &first, int &second)
{
    if (!work)
        return;
    QString text;
    switch (code) {
    case 2:
        text = IsRunningFromUDisk() ? QObject::tr("Checking Cloud Status Now") : QString::fromUtf8("正在收取邮件");
        break;
    case 3:
        text = IsRunningFromUDisk()
            ? QObject::tr("Sync Old Email Now")
            : QString::fromUtf8("正在同步") + QString::fromUtf8(AccountMgr::Instance()->GetAccountName(first).c_str());
        break;
    case 4:
        text = QString::fromUtf8("正在检查新邮件");
        break;
    case 6:
        if (IsRunningFromUDisk()) {
            text = QObject::tr("Sync Old Email Now");
        } else {
            QString path = QString::fromUtf8(
                CCMIStorage::getInstance()->getLocalPath(static_cast<unsigned>(second)).c_str());
            // Only one leading slash goes: "/Inbox/Work" is shown as "Inbox/Work".
            if (path.startsWith(QLatin1Char('/')))
                path.remove(0, 1);
            text = QString::fromUtf8("正在收取\"") + path + QLatin1Char('"');
        }
        break;
    case 11:
        text = QString::fromUtf8("收取邮件出现错误，请检查您的设置和网络");
        break;
    case 12:
        text = QObject::tr("Password Error!Please change your password");
        break;
    case 13:
        text = QObject::tr("Account Locked");
        break;
    case 19:
        text = QObject::tr("mail send error");
        break;
    case 20:
        text = QObject::tr("mail send success");
        break;
    case 21:
        // With `first` 3 and `second` 10 the placeholders become 3 and 10, in that order.
        text = QString::fromUtf8("正在发送第%1封邮件,共%2封").arg(first).arg(second);
        break;
    default:
        break;
    }
    // Set for unlisted codes too, so an earlier description is replaced by an empty one.
    work->setDescription(text);
}
