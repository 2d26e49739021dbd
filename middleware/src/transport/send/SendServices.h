#pragma once
// What the send engine asks of the rest of the program: account records, the
// refresh of a public account's password, the often-used contacts of the
// address book and the network probe. The engine reaches them only through
// this, so tests can answer in their place (setInstance).

#include "kelvane/MailAccount.h"

#include <list>
#include <string>

class SendServices {
public:
    virtual ~SendServices();

    // The account with that id (the account manager's copy); false when none.
    virtual bool account(int accountId, MailAccount &account);
    // Brings a public account's password up to date (the public-account
    // refresher); other accounts are left alone.
    virtual void refreshPublicAccount(int accountId);
    // Raises the weight of the To recipients in the often-used contacts.
    virtual void raiseOftenContacts(const std::list<std::string> &to);
    // The connectivity probe (util/ConnectivityProbe.h): true when the
    // configured address answers, and true when none is configured.
    virtual bool networkReachable();

    // The one in use: the program's own unless a test installed another
    // (nullptr puts the default back).
    static SendServices *instance();
    static void setInstance(SendServices *services);
};
