#pragma once
// Keeps the pop3 library's accounts in step with the account manager: every
// POP3 account of the manager has one library account (with its handler,
// CPop3Reciver), registered once and dropped when the account is gone. The
// map is read by every request of CPop3Impl and changed by a
// synchronisation, on whatever threads ask, so it is kept under a lock that
// the requests hold while they use a library account.

#include <map>
#include <mutex>
#include <vector>

class CPop3Impl;
class MailAccount;
class cmpop3Account;

class CPop3Update {
public:
    // Synchronises at once.
    explicit CPop3Update(CPop3Impl *manager);
    virtual ~CPop3Update();
    CPop3Update(const CPop3Update &) = delete;
    CPop3Update &operator=(const CPop3Update &) = delete;

    // Registers the POP3 accounts not yet in the map (an IMAP account, or one
    // the library refuses, gets the account manager's automatic timer
    // instead) and drops the accounts that are gone, all in one pass.
    // Accounts already in the map keep their settings.
    virtual void method();

    // Holds the map for the caller while it uses a library account.
    std::unique_lock<std::recursive_mutex> lockAccounts() { return std::unique_lock<std::recursive_mutex>(m_mutex); }
    // The library account of the id, null when absent; under lockAccounts().
    cmpop3Account *find(int accountId) const;
    // The ids in the map; under lockAccounts().
    std::vector<int> ids() const;

private:
    // Registers one account with the library; 0, -1.
    int AddUser(const MailAccount &account);

    CPop3Impl *const m_manager;
    // Recursive: a request may, through a notification it posts, come back
    // to a request on the same thread.
    std::recursive_mutex m_mutex;
    std::map<int, cmpop3Account *> m_accounts;
};
