#pragma once
// The account manager's one login-check thread: it logs in to an account's
// incoming server (LoginProbe) and then calls the check's result function on
// this thread, which keeps or removes the account and posts (0,19).
//
// Checks asked for while one runs are queued and run in order, each with its
// own account and result function, so every check started ends in exactly
// one call of its result function. The thread runs while checks are queued
// (isRunning() tells whether one is under way) and is started again for the
// next. The state of the check being finished
// (id, result, error text, success) is what the getters report; the result
// function reads it through the account manager.

#include "kelvane/MailAccount.h"

#include <QThread>

#include <deque>
#include <memory>
#include <mutex>
#include <string>

class LoginProbe;

class CheckLoginThread : public QThread {
public:
    using CallBack = void (*)();

    CheckLoginThread();
    // Ends a running check soon (its result function is still called) and
    // drops the queued ones; no check starts afterwards. Returns when the
    // thread has ended.
    void stop();
    // stop()
    ~CheckLoginThread() override;

    // Queues a check of `account` (a public account's address is cut at its
    // last "_") under `id`; `callBack` is called when it ends.
    void check(const MailAccount &account, int id, CallBack callBack);

    // The state as a finished check left it, with no account id: what a
    // cancelled new-account dialog then deletes is nothing.
    void resetAsSuccess();

    bool isSuccess() const;
    int accountId() const;
    int result() const;
    std::string errorText() const;
    // The password of the account under check.
    std::string password() const;

    // Test hook: the probe's time-out for the checks started afterwards.
    static void setTimeoutForTests(long milliseconds);

protected:
    void run() override;

private:
    struct Job {
        MailAccount account;
        int id = 0;
        CallBack callBack = nullptr;
    };

    mutable std::mutex m_mutex;
    std::deque<Job> m_queue;
    bool m_running = false; // set by the caller that starts the thread, cleared by run() on its way out
    bool m_stop = false;
    std::unique_ptr<LoginProbe> m_probe; // used on the thread only, but cancelled from the owner

    // The check being finished.
    MailAccount m_account;
    int m_iResult = 0;
    std::string m_sError;
    bool m_bSuccess = false;
    int m_iAccountID = 0;
};
