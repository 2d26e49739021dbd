#pragma once
// What the USB-disk export asks of the rest of the core: accounts, the mail
// store's failed sends, the sender. The export reaches them only through
// this, so tests can answer in their place (setInstance).

#include "kelvane/MailAccount.h"

#include <string>
#include <utility>
#include <vector>

class cmQueryConfigure;

class UDiskServices {
public:
    virtual ~UDiskServices();

    // The accounts in display order.
    virtual void accounts(std::vector<MailAccount> &out);
    // False (and `account` untouched) when there is no such account.
    virtual bool account(int accountId, MailAccount &account);
    virtual bool isImap(int accountId);
    // The mail service's own domain; empty when the deployment names none.
    virtual std::string serviceDomain();
    // Writes the account into the configuration group with that order weight.
    virtual bool writeAccount(cmQueryConfigure &config, const MailAccount &account, int weight);
    // Makes the mail database's files in the program folder complete.
    virtual bool commitDatabase();
    // The mails whose sending failed, grouped by account, in order.
    virtual void failedMails(std::vector<std::pair<unsigned, std::vector<unsigned>>> &out);
    virtual bool isEncryptedSend(unsigned mailId);
    // Hands a failed mail to the sender again; 0, -1.
    virtual int continueSend(unsigned accountId, unsigned mailId, bool encrypted);
    // Stops every running background work.
    virtual void stopAllWork();
    // Asks the POP3 receiver for the account's count and size; the answer
    // comes through CPop3StatEvent. False when it could not be asked.
    virtual bool pop3List(int accountId, int mailCount);
    // The login-failed notice of an IMAP error code.
    virtual void imapLoginError(int accountId, int code);
    // The account's server UIDs, newest first.
    virtual void allMailUid(int accountId, std::vector<std::string> &uids);

    // The one in use: the core's own unless a test installed another
    // (nullptr puts the default back).
    static UDiskServices *instance();
    static void setInstance(UDiskServices *services);
};
