#pragma once
// The POP3 receiver of the core, as the account manager uses it: told which
// accounts changed, given the account-status callback, and asked for the
// folder of an account's received-UID day files; and the receiver facade's
// requests. The receiving itself comes later. Virtual so that tests can stand in a receiver of their own.

#include "base/Notify.h"
#include "transport/Pop3DayFiles.h"

#include <mutex>
#include <string>
#include <vector>

class IPOPReceiver {
public:
    static IPOPReceiver *instance();

    // The accounts whose settings changed since the last save.
    virtual void update(const std::vector<int> &accountIds);
    virtual void addAccountNotify(NotifyCallback callback, void *context);
    virtual void deleteAccountNotify();
    // "<program folder>/maillist/<id>", made when missing (also when that
    // fails); empty when the program folder is unknown.
    virtual std::string mailListPath(int accountId);
    // Cancels the account's POP3 job of that work number (the work facade's
    // stop). Nothing runs until the POP3 receiving is built.
    virtual void cancel(int accountId, int workId);

    // What the receiver facade hands over. Receives the account's mail (with
    // `older` mails not yet received, -1 all); 0 started.
    virtual int recv(int accountId, int older);
    // Asks for the account's number of mails not yet received; the answer
    // comes later as (10,30).
    virtual void unRevcNo(int accountId);
    // Asks for the account's mail count and total size (`mailCount` the
    // count wanted); returns at once, the answer arrives through
    // CPop3StatEvent under the request number pending when it was asked.
    virtual void list(int accountId, int mailCount);
    // The facade's callback pair; never called by this side.
    virtual void addNotify(NotifyCallback callback, void *context);
    virtual void deleteNotify(NotifyCallback callback);

    // Received-UID day files. Appends a stored message's UID to today's file
    // of the account (false when refused or not written).
    bool recordReceivedUid(int accountId, const std::string &uid);
    // The end of a counted receive job: today's file made when missing.
    void markJobDay(int accountId);
    // After a receive job: the days older than the account's keep days go to
    // one delete job on the server.
    void cleanUpMailList(int accountId);
    // The report of the account's delete job, with the UIDs it hands back.
    void onMailsDeleted(int accountId, const std::vector<std::string> &uids);
    // cleanUpMailList for every POP3 account that is not public.
    virtual void cleanUpAllAccounts();

protected:
    IPOPReceiver() = default;
    virtual ~IPOPReceiver() = default;
    IPOPReceiver(const IPOPReceiver &) = delete;
    IPOPReceiver &operator=(const IPOPReceiver &) = delete;

    static IPOPReceiver *m_pInstance;

    // Starts the account's delete job on the server for these UIDs.
    virtual void startDeleteJob(int accountId, const std::vector<std::string> &uids);
    // The moment whose UTC date names today's day file.
    virtual std::time_t now() const;

    Pop3DayFiles m_dayFiles;

private:
    std::mutex m_mutex; // the callback pair
    NotifyCallback m_callback = nullptr;
    void *m_context = nullptr;
    NotifyCallback m_facadeCallback = nullptr;
    void *m_facadeContext = nullptr;
};
