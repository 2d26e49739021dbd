// The description texts of the background-work items.

#include "kelvane/WorkDescription.h"

#include "kelvane/AccountMgr.h"
#include "kelvane/CCMIStorage.h"
#include "util/ProgramDisk.h"

#include <QCoreApplication>

namespace {

// The texts keep the work facade's translation context, IWork.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(IWork)
};

// The text of a description code; "" for the codes that clear it.
QString workDescription(int code, int a, int b)
{
    const bool udisk = (code == 2 || code == 3 || code == 6) && IsRunningFromUDisk();
    switch (code) {
    case 2:
        return udisk ? Text::tr("Checking Cloud Status Now") : QString::fromUtf8("正在收取邮件");
    case 3:
        if (udisk)
            return Text::tr("Sync Old Email Now");
        return QString::fromUtf8("正在同步") + QString::fromStdString(AccountMgr::Instance()->GetAccountName(a));
    case 4: return QString::fromUtf8("正在检查新邮件");
    case 5: return QString::fromUtf8("正在收取邮件");
    case 6: {
        if (udisk)
            return Text::tr("Sync Old Email Now");
        CCMIStorage *store = CCMIStorage::getInstance();
        std::string path = store->serverPath2LocalPath(
            store->getImapLocalPath(static_cast<unsigned>(b)).toStdString());
        if (!path.empty() && path[0] == '/')
            path.erase(0, 1);
        return QString::fromUtf8("正在收取\"") + QString::fromStdString(path) + QString("\"");
    }
    case 7: return Text::tr("update flag for emails now");
    case 8: return Text::tr("moving emails now");
    case 9: return Text::tr("uploading emails now");
    case 10: return Text::tr("importing emails now");
    case 11: return QString::fromUtf8("收取邮件出现错误，请检查您的设置和网络");
    case 12: return Text::tr("Password Error!Please change your password");
    case 13: return Text::tr("Account Locked");
    case 14: return QString::fromUtf8("正在导入邮件");
    case 15: return QString::fromUtf8("请检查您选择导入的邮件");
    case 16: return QString::fromUtf8("正在导出邮件");
    case 17: return QString::fromUtf8("请检查您选择导出的邮件");
    case 19: return Text::tr("mail send error");
    case 20: return Text::tr("mail send success");
    case 21: return QString::fromUtf8("正在发送第%1封邮件,共%2封").arg(a).arg(b);
    default: return QString("");
    }
}

} // namespace

void SetWorkDescription(QSharedPointer<WorkInfo> item, int code, int a, int b)
{
    if (!item)
        return;
    item->setDescription(workDescription(code, a, b));
}
