// The life of an account above the account book: its folder tree and sample
// mail, its calendar group, the POP3 receiver's copy of it, its background
// work, its list and day files and the mail list. Registered with the book
// when the library loads, so that every account manager (a test's too) uses
// these steps.

#include "accounts/AccountLifeHooks.h"
#include "kelvane/ICalendar.h"
#include "kelvane/IMailFolder.h"
#include "kelvane/IMailList.h"
#include "kelvane/IWork.h"
#include "kelvane/NotifyCodes.h"
#include "kelvane/NotifyIdList.h"
#include "transport/pop3/IPOPReceiver.h"

#include "base/Notify.h"
#include "base/ProgramFolder.h"
#include "base/WorkInfo.h"

#include <QStringList>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

void stopAccountWork(int accountId)
{
    for (int work = 0; work < WorkInfoTotalNumber(); ++work)
        if (IWork::instance()->account(work) == accountId)
            StopWorkInfoByWorkID(work);
}

// The POP3 list files in the folder "maillist" beside the program (made when
// missing), the account's day-file folder, the mail list's copy, and then
// the folder tree is told.
void forgetAccountFiles(int accountId)
{
    std::error_code error;
    const std::string program = ProgramFolder();
    if (!program.empty()) {
        const std::string lists = program + "/maillist";
        std::filesystem::create_directories(lists, error);
        std::filesystem::remove(lists + "/" + std::to_string(accountId) + ".dat", error);
        std::filesystem::remove(lists + "/" + std::to_string(accountId) + "_.dat", error);
    }
    const std::string dayFiles = IPOPReceiver::instance()->mailListPath(accountId);
    if (!dayFiles.empty())
        std::filesystem::remove_all(dayFiles, error);
    IMailList::instance()->delAccount(accountId);
    NotifyIdList note;
    note.operation = kIdsRemoved;
    note.ids.push_back(accountId);
    ExecNotify(kNotifyFolderTree, kFolderTreeChanged, &note);
}

void setPop3StatusCallback(NotifyCallback callback, void *context)
{
    if (callback)
        IPOPReceiver::instance()->addAccountNotify(callback, context);
    else
        IPOPReceiver::instance()->deleteAccountNotify();
}

AccountLifeHooks accountLife()
{
    AccountLifeHooks hooks;
    hooks.makeFolders = [](const std::string &address, const std::string &protocol) {
        return IMailFolder::Instance()->addAccountFolder(address, protocol);
    };
    hooks.importSample = [](const QString &file, int inboxId) { IMailFolder::Instance()->import({file}, inboxId); };
    hooks.loggedIn = [](int accountId) { ICalendar::instance()->newCalendarGroup(0, QString(), accountId); };
    hooks.saved = [](const std::vector<int> &changed) { IPOPReceiver::instance()->update(changed); };
    hooks.stopWork = stopAccountWork;
    hooks.removed = forgetAccountFiles;
    hooks.shownAccount = [] { return IMailList::instance()->currentMailAccountID(); };
    hooks.statusCallback = setPop3StatusCallback;
    return hooks;
}

const bool g_registered = (SetAccountLifeHooks(accountLife()), true);

} // namespace
