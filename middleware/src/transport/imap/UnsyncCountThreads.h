#pragma once
// The threads that count an account's older mail on its server afresh: for
// each folder, the messages older than the oldest mail held locally (or, for
// a folder without local mail, up to its number from the first numbering),
// posted as (10,30). Accounts are taken last-in first-out.
//
// A folder whose status query fails is asked again a few times with a pause
// and then skipped (a container folder may refuse it for ever); a lost
// connection skips the rest of the account. Owned by the receiver facade,
// which stops and joins them when it goes.

#include "kelvane/MailAccount.h"
#include "util/WorkerStop.h"

#include <chrono>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class UnsyncCountThreads {
public:
    ~UnsyncCountThreads() { stopAll(); }

    // Counts the accounts on a new thread; false when it cannot start.
    bool start(const std::vector<MailAccount> &accounts);
    // Stops and joins every thread; later starts do nothing.
    void stopAll();

    // Status queries of one folder before it is skipped, and the pause
    // between them.
    static constexpr int kStatusTries = 3;
    static std::chrono::milliseconds s_retryPause;

private:
    struct Worker {
        WorkerStop stop;
        std::thread thread;
    };
    static void countAccount(const MailAccount &account, WorkerStop &stop);

    std::mutex m_mutex;
    std::list<std::unique_ptr<Worker>> m_workers;
    bool m_stopping = false;
};
