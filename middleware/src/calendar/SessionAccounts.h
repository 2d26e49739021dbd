#pragma once
// What the calendar core asks of the account code: the account record, the
// known service of its mail domain and the list of accounts. It reaches them
// only through this, so tests can answer in their place (setInstance).

#include "kelvane/MailAccount.h"

#include "platform/cmXmlConfig.h"

#include <QString>

#include <vector>

class SessionAccounts {
public:
    virtual ~SessionAccounts();

    // The account with that id; false (and `account` untouched) when none.
    virtual bool account(int accountId, MailAccount &account);
    // The service of the address's mail domain (the part after "@", or the
    // whole text); true when found.
    virtual bool service(const QString &address, DOMAIN_INFO &entry);
    // The ids of all accounts in display order (ICalendar makes a session
    // for each).
    virtual std::vector<int> accountIds();

    // The one in use: the account manager and the program's service table
    // unless a test installed another (nullptr puts the default back).
    static SessionAccounts *instance();
    static void setInstance(SessionAccounts *accounts);
};
