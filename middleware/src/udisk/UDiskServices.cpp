// The core's own answers to the USB-disk export.

#include "udisk/UDiskServices.h"

#include "util/ServiceConfig.h"
#include "kelvane/AccountMgr.h"
#include "kelvane/CCMIStorage.h"
#include "kelvane/IMail.h"
#include "kelvane/IMailSender.h"
#include "kelvane/IWork.h"
#include "transport/pop3/IPOPReceiver.h"
#include "transport/imap/ImapAgentCallback.h"

#include <atomic>

namespace {

// Answers the export's questions by passing them to the core's account manager, mail store, sender
// and receivers. Callers go through instance(), which returns the object held here when one is
// installed and a built-in default otherwise. The methods mostly convert between unsigned and int
// ids and turn status codes into bool.
std::atomic<UDiskServices *> g_installed{nullptr};

} // namespace

UDiskServices::~UDiskServices() = default;

void UDiskServices::accounts(std::vector<MailAccount> &out)
{
    // Cleared first, so without an account manager the caller gets an empty list and not its old
    // entries.
    out.clear();
    if (AccountMgr *manager = AccountMgr::Instance())
        manager->GetAllBySeq(out);
}

bool UDiskServices::account(int accountId, MailAccount &account)
{
    AccountMgr *manager = AccountMgr::Instance();
    // Read into a local, so a failed lookup leaves the caller's `account` as it was.
    MailAccount found;
    if (!manager || manager->Get(accountId, found) != 0)
        return false;
    account = found;
    return true;
}

bool UDiskServices::isImap(int accountId)
{
    AccountMgr *manager = AccountMgr::Instance();
    return manager && manager->IsImap(accountId);
}

std::string UDiskServices::serviceDomain()
{
    return ServiceConfig::read().ownDomain;
}

bool UDiskServices::writeAccount(cmQueryConfigure &config, const MailAccount &account, int weight)
{
    AccountMgr *manager = AccountMgr::Instance();
    return manager && manager->set_account(config, account, weight);
}

bool UDiskServices::commitDatabase()
{
    return CCMIStorage::getInstance()->commitDatabase();
}

void UDiskServices::failedMails(std::vector<std::pair<unsigned, std::vector<unsigned>>> &out)
{
    out.clear();
    CCMIStorage::getInstance()->getMailsOfSentFail(out);
}

bool UDiskServices::isEncryptedSend(unsigned mailId)
{
    return IMail::instance()->isEncryptedSend(static_cast<int>(mailId));
}

int UDiskServices::continueSend(unsigned accountId, unsigned mailId, bool encrypted)
{
    return IMailSender::instance()->continueSend_u(static_cast<int>(accountId), static_cast<int>(mailId), encrypted);
}

void UDiskServices::stopAllWork()
{
    IWork::instance()->stopAll();
}

bool UDiskServices::pop3List(int accountId, int mailCount)
{
    // The receiver returns 0 when the request was accepted; true says only that, not that the
    // count has arrived.
    return IPOPReceiver::instance()->list(accountId, mailCount) == 0;
}

void UDiskServices::imapLoginError(int accountId, int code)
{
    NotifyImapLoginError(accountId, code);
}

void UDiskServices::allMailUid(int accountId, std::vector<std::string> &uids)
{
    CCMIStorage::getInstance()->getAllMailUid(static_cast<unsigned>(accountId), uids);
}

UDiskServices *UDiskServices::instance()
{
    // Built on the first call and kept until the program ends.
    static UDiskServices own;
    UDiskServices *installed = g_installed.load();
    return installed ? installed : &own;
}

void UDiskServices::setInstance(UDiskServices *services)
{
    // Ownership stays with the caller: nothing here deletes the object, so it must outlive its
    // use. Pointers obtained from instance() earlier do not change.
    g_installed = services;
}
