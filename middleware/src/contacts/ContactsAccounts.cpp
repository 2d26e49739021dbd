// The account manager's answers for the address-book cache.

#include "contacts/ContactsAccounts.h"

#include "kelvane/AccountMgr.h"

#include <atomic>

namespace {
// Atomic, so that setInstance can swap the source while another thread is inside instance().
std::atomic<ContactsAccounts *> g_source{nullptr};
}

std::string ContactsAccounts::GetAccountName(int accountId)
{
    return AccountMgr::Instance()->GetAccountName(accountId);
}

std::string ContactsAccounts::GetAccountPassword(int accountId)
{
    return AccountMgr::Instance()->GetAccountPassword(accountId);
}

bool ContactsAccounts::GetService(const std::string &address, DOMAIN_INFO &entry)
{
    return AccountMgr::GetService(address, entry);
}

ContactsAccounts *ContactsAccounts::instance()
{
    // Built once, on the first call, even when another source is set at that moment; it takes over
    // again as soon as g_source goes back to nullptr.
    static ContactsAccounts managerSource;
    ContactsAccounts *source = g_source.load();
    return source ? source : &managerSource;
}

void ContactsAccounts::setInstance(ContactsAccounts *source)
{
    g_source.store(source);
}
