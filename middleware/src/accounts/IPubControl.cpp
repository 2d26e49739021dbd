// The public-account password refresh.

#include "accounts/IPubControl.h"

#include "kelvane/AccountMgr.h"

#include "platform/cmXmlConfig.h"
#include "pop3/CLogWapper.h"
#include "sorrelby/pubAccont.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

// Walks copies of the stored accounts, asks the service for the password of each public one and
// writes changed records back through AccountMgr. The flush on a record decides and changes in
// memory only; the flush by id and doMethod() add the ModifyAccount and Save steps. One timer
// object, made by instance(), repeats the walk until stopRefresh().
#define PUB_LOG(...) CLogWapper scopedLog("IPubControl", "IPubControl", __LINE__, __func__, __VA_ARGS__)

namespace {

const unsigned kRefreshPeriodMs = 300000;

// Lets stopRefresh() see whether an instance exists without making one.
std::atomic<IPubControl *> madeInstance{nullptr};

} // namespace

IPubControl *IPubControl::instance()
{
    static std::once_flag once;
    // Callers arriving meanwhile wait until the constructor's whole refresh is over. Code run by
    // that refresh must not call instance(), as a nested call_once on the same flag never returns.
    std::call_once(once, [] {
        auto *control = new IPubControl(true);
        control->start(kRefreshPeriodMs);
        madeInstance = control;
        // The refresh stops before the static objects made before it go (the
        // log's among them), also in a process that ends without the core's
        // shutdown: a tick at exit ran on into a destroyed log.
        std::atexit([] { stopRefresh(); });
    });
    return madeInstance;
}

void IPubControl::stopRefresh()
{
    if (IPubControl *control = madeInstance)
        control->stop();
}

IPubControl::IPubControl(bool refreshNow)
{
    PUB_LOG("()");
    if (refreshNow)
        doMethod();
}

IPubControl::~IPubControl()
{
    PUB_LOG("()");
    // Stopped while the object is still an IPubControl, since the tick calls the virtual
    // doMethod().
    stop();
}

bool IPubControl::flush(MailAccount *account)
{
    if (!account)
        return false;
    PUB_LOG("(pAcc = %p): %s,%s,%s", static_cast<void *>(account), account->sAccount.c_str(),
            account->sProtocolType.c_str(), account->bPublic ? "true" : "false");
    if (!account->bPublic)
        return false;
    DOMAIN_INFO service;
    if (!AccountMgr::GetService(account->sAccount, service))
        return false;
    const std::string mailbox = account->sAccount.substr(0, account->sAccount.find('@'));
    if (service.sPubAccountUrl.empty())
        return false;
    const pubPermitls answer = pubAccont(account->sPriMailAddr.c_str(), account->sPriPassword.c_str(),
                                         mailbox.c_str(), service.sPubAccountUrl.c_str());
    const std::string password = answer.pub_password_();
    // Either branch reports a change only if the password or bPubUseful differs from the record. A
    // refusal repeated with an empty password, on a record already cleared, returns false and so
    // causes no Save.
    if (answer.isOK()) {
        if (password != account->sPassword || !account->bPubUseful) {
            account->sPassword = password;
            account->bPubUseful = true;
            return true;
        }
    } else if (password != account->sPassword || account->bPubUseful) {
        account->sPassword.clear();
        account->bPubUseful = false;
        return true;
    }
    return false;
}

bool IPubControl::flush(int id)
{
    PUB_LOG("(id = %d)", id);
    AccountMgr *manager = AccountMgr::Instance();
    std::vector<MailAccount> accounts;
    manager->GetAllBySeq(accounts);
    for (MailAccount &account : accounts) {
        if (account.iID != id)
            continue;
        if (!flush(&account))
            return false;
        manager->ModifyAccount(id, account);
        manager->Save();
        return true;
    }
    return false;
}

void IPubControl::doMethod()
{
    PUB_LOG("()");
    AccountMgr *manager = AccountMgr::Instance();
    std::vector<MailAccount> accounts;
    manager->GetAllBySeq(accounts);
    bool changed = false;
    for (MailAccount &account : accounts) {
        if (flush(&account)) {
            manager->ModifyAccount(account.iID, account);
            changed = true;
        }
    }
    if (changed)
        manager->Save();
}
