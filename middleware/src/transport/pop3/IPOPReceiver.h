#pragma once
// The core's entry to POP3 receiving, made on the first call of instance()
// and kept until the process ends. The receiver facade starts receive jobs,
// older-mail jobs and counts through it; the account manager tells it which
// accounts changed and asks for the folder of an account's received-UID day
// files; the work facade cancels a job through it. It owns the pop3
// library's manager (CPop3Impl), whose accounts follow the account manager,
// and the day files with their clean-up, which has old mail deleted on the
// server after the account's keep days.
//
// Threads: the requests come from any thread; the account handlers
// (CPop3Reciver) call back on the library's job threads. Virtual so that
// tests can stand in a receiver of their own; a derived receiver that
// starts the manager calls shutdown() in its destructor.

#include "base/Notify.h"
#include "transport/pop3/Pop3DayFiles.h"

#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CPop3Impl;

class IPOPReceiver {
public:
    static IPOPReceiver *instance();

    // Starts a receive job of the account: `largest` 0 receives the new
    // mails, above 0 up to that many older mails, below 0 every older mail.
    // 0 started (its work item posted as (9,36)), -1 the account is not a
    // POP3 account of the manager.
    virtual int recv(int accountId, int largest);
    // Asks for the account's number of older mails not yet received; the
    // answer comes as (10,30).
    virtual void unRevcNo(int accountId);
    // Cancels the account's job of that work number (the work facade's stop).
    virtual void cancel(int accountId, int workId);
    // Asks for the number and sizes of the account's newest `number`
    // messages; the answer comes on the POP3 statistics rendezvous. 0, -1.
    virtual int list(int accountId, int number);
    // The accounts whose settings changed since the last save: their new
    // settings reach the library, then the manager's accounts are brought in
    // step with the account manager.
    virtual void update(const std::vector<int> &accountIds);
    // Brings the manager's accounts in step with the account manager.
    virtual void flush();

    // The receiver facade's callback pair; never called by this side.
    virtual void addNotify(NotifyCallback callback, void *context);
    virtual void deleteNotify(NotifyCallback callback);
    // The account manager's callback pair; never called by this side.
    virtual void addAccountNotify(NotifyCallback callback, void *context);
    virtual void deleteAccountNotify();

    // "<program folder>/maillist/<id>", made when missing (also when that
    // fails); empty when the program folder is unknown.
    virtual std::string mailListPath(int accountId);
    // Appends a stored message's UID to today's day file of the account
    // (false when refused or not written).
    bool recordReceivedUid(int accountId, const std::string &uid);
    // A UID handed to the store, noted before the store is asked (pop3days::noteHanded).
    bool noteHandedUid(int accountId, const std::string &uid);
    // The start of a job: the handed UIDs that the store holds whole (`stored`) and no day
    // file lists go into today's day file. The number written.
    int repairDayFiles(int accountId, const std::vector<std::string> &stored);
    // The end of a counted receive job: today's file made when missing.
    void markJobDay(int accountId);
    // After a receive job: the days older than the account's keep days go to
    // one delete job on the server.
    void cleanUpMailList(int accountId);
    // The report of the account's delete job, with the UIDs it hands back.
    void onMailsDeleted(int accountId, const std::vector<std::string> &uids);
    // cleanUpMailList for every POP3 account that is not public.
    virtual void cleanUpAllAccounts();

    // The core's shutdown: every job is cancelled, the running ones are
    // waited for, and the library's accounts go. Later requests find no
    // account.
    void shutdown();
    // shutdown() of the receiver when one was made (none is made for it).
    static void shutdownInstance();

protected:
    IPOPReceiver() = default;
    virtual ~IPOPReceiver();
    IPOPReceiver(const IPOPReceiver &) = delete;
    IPOPReceiver &operator=(const IPOPReceiver &) = delete;

    // What instance() does after making the receiver: the manager is made,
    // which takes in the account manager's POP3 accounts at once.
    void start();
    // The manager while it runs; null before start() and after shutdown().
    std::shared_ptr<CPop3Impl> manager() const;

    static IPOPReceiver *m_pInstance;

    // Starts the account's delete job on the server for these UIDs.
    virtual void startDeleteJob(int accountId, const std::vector<std::string> &uids);
    // The moment whose UTC date names today's day file.
    virtual std::time_t now() const;

    Pop3DayFiles m_dayFiles;

private:
    mutable std::mutex m_mutex; // the callback pairs and the manager
    NotifyCallback m_callback = nullptr;
    void *m_context = nullptr;
    NotifyCallback m_facadeCallback = nullptr;
    void *m_facadeContext = nullptr;
    std::shared_ptr<CPop3Impl> m_manager;
};
