#pragma once
// The pop3 library's account manager as the core uses it: each request names
// an account by id, finds its library account in the keeper (CPop3Update)
// and starts a job; the results come to the account's handler
// (CPop3Reciver). A request for an id the keeper does not hold logs
// "(): can't find user" and answers -1. Owned by IPOPReceiver.

#include "pop3/cmUserManager.h"

#include <memory>
#include <string>
#include <vector>

class CLogWapper;
class CPop3Update;
class IPOPReceiver;
class cmpop3Account;

class CPop3Impl : public cmUserManager {
public:
    // Takes in the account manager's POP3 accounts at once.
    explicit CPop3Impl(IPOPReceiver *receiver);
    ~CPop3Impl() override;

    // A receive job with a new work item (posted as (9,36)); 0, -1.
    int recv(int accountId, int largest);
    // A count job of older (kind < 0), new (0) or all (> 0) mails not yet
    // received; the library's result.
    int unRevcNo(int accountId, int kind);
    // A delete job for these UIDs; the library's result.
    int del(int accountId, const std::vector<std::string> &uids);
    int cancel(int accountId, int workId);
    // Statistics and list jobs, answered on the POP3 statistics rendezvous.
    int stat(int accountId);
    int list(int accountId, int number);
    int AutoRecvTime(int accountId, int minutes);
    // Applies the account's current settings to its library account
    // (a public account's password refreshed first).
    void update(int accountId);
    // Synchronises the keeper with the account manager.
    void flush();

    IPOPReceiver *receiver() const { return m_receiver; }

private:
    // Runs `job` on the account's library account under the keeper's lock
    // and gives its answer; -1 (and "(): can't find user" logged) when the
    // keeper holds no such account.
    template <typename Job>
    int withAccount(int accountId, CLogWapper &log, Job job);

    IPOPReceiver *const m_receiver;
    std::unique_ptr<CPop3Update> m_keeper;
};
