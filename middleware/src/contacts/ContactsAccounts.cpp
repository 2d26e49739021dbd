// The account manager's answers for the address-book cache.

#include "contacts/ContactsAccounts.h"

#include "kelvane/AccountMgr.h"

#include "platform/cmXmlConfig.h"

#include <atomic>

namespace {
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
    // The same look-up as the account manager's service query: the domain
    // part, or the whole text when there is no "@", in the program's table.
    const size_t at = address.find('@');
    const std::string domain = at == std::string::npos ? address : address.substr(at + 1);
    return cmXmlConfig::getInstance()->search(domain, entry);
}

ContactsAccounts *ContactsAccounts::instance()
{
    static ContactsAccounts managerSource;
    ContactsAccounts *source = g_source.load();
    return source ? source : &managerSource;
}

void ContactsAccounts::setInstance(ContactsAccounts *source)
{
    g_source.store(source);
}
