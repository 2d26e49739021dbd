// The pop3 library's accounts kept in step with the account manager.

#include "transport/pop3/CPop3Update.h"

#include "accounts/AutoReceiveTimerMap.h"
#include "transport/pop3/CPop3Impl.h"
#include "transport/pop3/CPop3Reciver.h"

#include "kelvane/AccountMgr.h"
#include "kelvane/MailAccount.h"
#include "pop3/CLogWapper.h"
#include "pop3/cmpop3Account.h"

#include <algorithm>
#include <memory>
#include <new>
#include <set>
#include <utility>

#undef POP3_LOG
// Compares the account manager's list with the map of library accounts, registers what is new and
// drops what is gone. The map changes under the lock, dropped accounts are deleted after its
// release, and timers are set last. find() and ids() take no lock themselves, so their callers
// must hold it.
#define POP3_LOG(...) CLogWapper scopedLog("CPop3Reciver", "Pop3Impl", __LINE__, __func__, __VA_ARGS__)

CPop3Update::CPop3Update(CPop3Impl *manager) : m_manager(manager)
{
    // A virtual call in a constructor runs this class's method(), not an override in a derived
    // class.
    method();
}

// The library's accounts are the manager's: they go when it goes.
CPop3Update::~CPop3Update() = default;

void CPop3Update::method()
{
    POP3_LOG("()");
    std::vector<MailAccount> accounts;
    AccountMgr *mgr = AccountMgr::Instance();
    mgr->GetAllBySeq(accounts);

    std::vector<std::pair<int, int>> timers; // (account, minutes)
    std::vector<cmpop3Account *> gone;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        std::set<int> present;
        for (const MailAccount &account : accounts) {
            present.insert(account.iID);
            if (m_accounts.count(account.iID))
                continue;
            // AddUser() runs only when the account is not IMAP. A refused account stays out of the
            // map, so the next pass tries it again.
            if (mgr->IsImap(account.iID) || AddUser(account) != 0)
                timers.emplace_back(account.iID, account.iReceiveInterval);
        }
        for (auto it = m_accounts.begin(); it != m_accounts.end();) {
            if (present.count(it->first)) {
                ++it;
                continue;
            }
            gone.push_back(it->second);
            // Taken out of the map before it is deleted, so no request can find an account that is
            // going away.
            it = m_accounts.erase(it);
        }
    }
    // Outside the lock: deleting an account waits for its running job, whose
    // handler may itself be waiting for the map.
    for (cmpop3Account *account : gone)
        m_manager->delete_account(account);
    if (AutoReceiveTimerMap *autoTimers = mgr->autoReceiveTimers())
        for (const auto &timer : timers)
            autoTimers->setInterval(timer.first, timer.second);
}

int CPop3Update::AddUser(const MailAccount &account)
{
    POP3_LOG("(): accountId = %d, server = %s, port = %d, ssl = %d", account.iID, account.sRecServer.c_str(),
             account.iRecPort, account.bRecSSL ? 1 : 0);
    // Owned here until the library account exists; if the allocation fails, the handler is freed
    // on return.
    auto handler = std::make_unique<CPop3Reciver>(m_manager->receiver(), account.iID);
    std::unique_ptr<cmpop3Account> pop(new (std::nothrow) cmpop3Account(
        handler.get(), account.sRecServer, account.iRecPort, account.sAccount, account.sPassword));
    if (!pop) {
        scopedLog.format("(): add account faild");
        return -1;
    }
    handler.release(); // the library account owns its handler
    pop->support_ssl(account.bRecSSL);
    // The plain pointer is kept because `pop` gives up ownership before the timer and the map need
    // the account.
    cmpop3Account *added = pop.get();
    if (m_manager->add_account(added) != 0) {
        scopedLog.format("(): add account faild");
        return -1; // `pop` frees the account and its handler
    }
    pop.release(); // the library owns it now
    if (account.bTimedReceive)
        m_manager->setAutoRevcTime(added, account.iReceiveInterval);
    // Entered only after the library accepted the account. The caller must hold m_mutex.
    m_accounts[account.iID] = added;
    scopedLog.format("(): add account success");
    return 0;
}

cmpop3Account *CPop3Update::find(int accountId) const
{
    auto found = m_accounts.find(accountId);
    return found == m_accounts.end() ? nullptr : found->second;
}

// The ids come in ascending order, as std::map keeps its keys sorted.
std::vector<int> CPop3Update::ids() const
{
    std::vector<int> out;
    for (const auto &entry : m_accounts)
        out.push_back(entry.first);
    return out;
}
