// The account look-ups of the web sessions.
#include "calendar/SessionAccounts.h"

#include "kelvane/AccountMgr.h"

namespace {
// Not owned: while null, the built-in default answers, and whatever a test installs has to stay
// alive until it is replaced or put back to null.
SessionAccounts *g_installedSessions = nullptr;
}

SessionAccounts::~SessionAccounts() = default;

bool SessionAccounts::account(int accountId, MailAccount &account)
{
    // Get reports success as 0, which becomes true here.
    return AccountMgr::Instance()->Get(accountId, account) == 0;
}

bool SessionAccounts::service(const QString &address, DOMAIN_INFO &entry)
{
    return AccountMgr::GetService(address, entry);
}

std::vector<int> SessionAccounts::accountIds()
{
    std::vector<MailAccount> accounts;
    AccountMgr::Instance()->GetAllBySeq(accounts);
    std::vector<int> ids;
    ids.reserve(accounts.size());
    for (const MailAccount &account : accounts)
        ids.push_back(account.iID);
    return ids;
}

SessionAccounts *SessionAccounts::instance()
{
    // Built on the first call and kept for the program's life, so putting nullptr back needs no
    // new object.
    static SessionAccounts fallback;
    return g_installedSessions ? g_installedSessions : &fallback;
}

void SessionAccounts::setInstance(SessionAccounts *accounts)
{
    g_installedSessions = accounts;
}
