#pragma once
// The login limiter of the removable-disk edition's password login: an
// account may try three times; the fourth attempt is refused and locks the
// account for two hours, unless a check of it succeeds first.
//
// The caller's thread and the timer threads of the locks change the same
// entries, so the map is kept under a lock; an entry is destroyed outside
// it, since its timer waits for a running tick that may want the lock.

#include "pop3/cmTimer.h"

#include <map>
#include <memory>
#include <mutex>

class CLoginMgr {
public:
    explicit CLoginMgr(unsigned lockMilliseconds = 7200000);
    ~CLoginMgr();
    CLoginMgr(const CLoginMgr &) = delete;
    CLoginMgr &operator=(const CLoginMgr &) = delete;

    // Counts one attempt of the account; true while it may try.
    bool tryLogin(int id);
    // A check of the account succeeded: its attempts are forgotten.
    void loginSucceeded(int id);

    // Test hook: the lock period of limiters made afterwards; 0 restores two hours.
    static void setLockPeriodForTests(unsigned milliseconds);
    static unsigned lockPeriod();

    class CUserLogin : public cmTimer {
    public:
        CUserLogin(int id, CLoginMgr *owner);
        ~CUserLogin() override;
        void doMethod() override;

    private:
        friend class CLoginMgr;
        // Under the owner's lock.
        bool addAttempt();

        int m_id;
        bool m_allowed = true;
        int m_count = 0;
        CLoginMgr *m_owner;
    };

private:
    void unlockAccount(int id, CUserLogin *entry);

    unsigned m_lockMs;
    std::mutex m_mutex;
    std::map<int, std::unique_ptr<CUserLogin>> m_users;
};
