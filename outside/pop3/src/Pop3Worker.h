#pragma once
// The job thread of one POP3 account: runs its queued jobs one by one,
// starts the timed receive jobs, and reports everything to the account's
// handler from this thread only. Owned by cmUserManager.

#include "mailnet/NetStream.h"
#include "pop3/cmUserAccount.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class Pop3Session;

class Pop3Worker : public std::enable_shared_from_this<Pop3Worker> {
public:
    struct Job {
        enum Kind { Count, Receive, Stat, List, Delete } kind = Receive;
        int workId = -1;
        int number = 0; // count: kind; receive: largest; list: number
        std::list<std::string> uids;
        bool notify = true;
        bool cancelled = false;
    };

    Pop3Worker(std::unique_ptr<cmUserAccount> account, int timeoutSeconds);
    ~Pop3Worker();

    void start();
    // Ends the thread: the running job is cancelled, queued ones dropped.
    // Waits for the thread unless called from it.
    void shutdown();

    void enqueue(Job job);
    void cancel(int workId);
    void setAutoInterval(int minutes);
    void setTimeout(int seconds);

private:
    using Clock = std::chrono::steady_clock;

    // Starts the job thread unless it runs or the worker is shut down; with
    // m_mutex held. False when no thread could be made.
    bool startThread();
    void run();
    void execute(Job &job);
    void receive(Job &job);
    void count(Job &job);
    void statistics(Job &job);
    void list(Job &job);
    void remove(Job &job);

    bool open(Job &job, Pop3Session &session);
    bool isCancelled();
    // Reports a failed step: CANCEL_OK when the job was cancelled, LNK_ERROR
    // when the connection is gone, `code` otherwise.
    void failed(Job &job, const Pop3Session &session, int code);
    void exception(const Job &job, int code, const std::string &text);
    long deliver(const Job &job, int type, void *data, long size, const std::string &uid = std::string());
    template <typename F>
    void call(const Job &job, F f);
    void phase(const Job &job, int value);
    void setOnline(const Job &job, bool online);

    std::unique_ptr<cmUserAccount> m_account;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_queue;
    bool m_stop = false;
    int m_timeout;
    int m_autoMinutes = 0;
    Clock::time_point m_nextAuto;
    // The running job, for cancel().
    bool m_running = false;
    int m_runningWorkId = -1;
    bool m_runningCancelled = false;
    std::shared_ptr<mailnet::StreamStatus> m_runningStatus;
    int m_online = -1; // unknown until the first job
};
