// What the lower floors of the core learn from the higher ones, registered
// once when the library loads (before anything can ask): the store asks the
// account book for the accounts' order and protocol, has new mail filtered
// by the rules and lets the removable-disk edition check the disk; the
// account timers start receive passes; the older-mail download asks the
// receiver facade for the folders' counts; the receivers and the sender have
// the mail list reload or refresh its folders; every floor may ask whether
// the program runs from a removable disk.

#include "accounts/AutoReceiveTimerMap.h"
#include "kelvane/AccountMgr.h"
#include "kelvane/CCMIStorage.h"
#include "kelvane/IFilterRule.h"
#include "kelvane/IMailList.h"
#include "kelvane/IMailReceiver.h"
#include "kelvane/UDiskMail.h"
#include "transport/MailListCalls.h"
#include "transport/imap/CSyncOldImapThreadMgr.h"
#include "udisk/UDiskChecks.h"
#include "util/ProgramDisk.h"

namespace {

// Below this many MiB free on the program's disk, background work stops.
const int kUDiskFreeSpaceMiB = 500;

CCMIStorage::Upstairs storeUpstairs()
{
    CCMIStorage::Upstairs upstairs;
    upstairs.accountOrder = [](std::vector<int> &ids) { AccountMgr::Instance()->GetAllAccountIDBySeq(ids); };
    upstairs.isImapAccount = [](int accountId) { return AccountMgr::Instance()->IsImap(accountId); };
    upstairs.filterNewMails = [](std::vector<ArrivedMail> &mails) { IFilterRule::getInstance()->FilterNewMails(mails); };
    upstairs.afterReceive = [] {
        if (IsRunningFromUDisk())
            CheckUDiskFreeSpace(kUDiskFreeSpaceMiB);
    };
    upstairs.opened = [](CCMIStorage &store) {
        if (IsRunningFromUDisk())
            store.clearNimboUDisk();
    };
    return upstairs;
}

MailListCalls mailListCalls()
{
    MailListCalls calls;
    calls.shownAccount = [] { return IMailList::instance()->currentMailAccountID(); };
    calls.reloadShown = [] { IMailList::instance()->reloadShownFolder(); };
    calls.refreshFolder = [](int folderId) { IMailList::instance()->refreshMailFolder(folderId); };
    return calls;
}

bool wire()
{
    SetProgramDiskQuery(ProgramOnRemovableDisk);
    CCMIStorage::setUpstairs(storeUpstairs());
    SetMailListCalls(mailListCalls());
    SetOlderMailCounts([](int folderId) { return IMailReceiver::instance()->unSyncOldNumber(folderId); });
    // The facade's start keeps the rule: ready for download, no pass running,
    // the registry free within 10 ms (else this tick is lost).
    AutoReceiveTimerMap::setTick([](int accountId) { IMailReceiver::instance()->startTimerPass(accountId); });
    return true;
}

const bool g_wired = wire();

} // namespace
