#pragma once
// What the address-book cache asks of the accounts when it queues a corporate
// account for directory sync: the login name and password of a mail account
// and the service entry of its mail domain. Tests put a recording stand-in in
// place of the account manager through setInstance.

#include <string>

struct DOMAIN_INFO;

class ContactsAccounts {
public:
    virtual ~ContactsAccounts() = default;

    virtual std::string GetAccountName(int accountId);
    virtual std::string GetAccountPassword(int accountId);
    // The service entry of the address's mail domain (the part after "@");
    // true when the program's service table lists it.
    virtual bool GetService(const std::string &address, DOMAIN_INFO &entry);

    // The account manager's answers unless another source was set.
    static ContactsAccounts *instance();
    // Not owned; nullptr goes back to the account manager.
    static void setInstance(ContactsAccounts *source);
};
