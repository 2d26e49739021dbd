// The login limiter: three attempts, then a two-hour lock.

#include "accounts/CLoginMgr.h"

#include <atomic>

namespace {

// Counts login attempts per account and refuses further ones until a timer or a successful login
// clears the entry. tryLogin creates the entry on first use; when its timer fires, doMethod goes
// back to the owner, which resets it under the same mutex.
const unsigned kLockPeriodMs = 7200000;
const int kAllowedAttempts = 3;
std::atomic<unsigned> lockPeriodMs{kLockPeriodMs};

} // namespace

void CLoginMgr::setLockPeriodForTests(unsigned milliseconds)
{
    lockPeriodMs = milliseconds ? milliseconds : kLockPeriodMs;
}

unsigned CLoginMgr::lockPeriod()
{
    return lockPeriodMs;
}

CLoginMgr::CLoginMgr(unsigned lockMilliseconds) : m_lockMs(lockMilliseconds)
{
}

CLoginMgr::~CLoginMgr()
{
    std::map<int, std::unique_ptr<CUserLogin>> users;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        users.swap(m_users);
    }
}

bool CLoginMgr::tryLogin(int id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_users.find(id);
    if (found == m_users.end())
        found = m_users.emplace(id, std::make_unique<CUserLogin>(id, this)).first;
    return found->second->addAttempt();
}

void CLoginMgr::loginSucceeded(int id)
{
    std::unique_ptr<CUserLogin> gone;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_users.find(id);
        if (found == m_users.end())
            return;
        gone = std::move(found->second);
        m_users.erase(found);
    }
}

void CLoginMgr::unlockAccount(int id, CUserLogin *entry)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_users.find(id);
    // The tick may have waited for the mutex while the entry was replaced, so the pointer is
    // compared before entry is touched.
    if (found == m_users.end() || found->second.get() != entry)
        return;
    entry->stop();
    entry->m_count = 0;
    entry->m_allowed = true;
}

CLoginMgr::CUserLogin::CUserLogin(int id, CLoginMgr *owner) : m_id(id), m_owner(owner)
{
}

CLoginMgr::CUserLogin::~CUserLogin()
{
    stop();
}

bool CLoginMgr::CUserLogin::addAttempt()
{
    // Attempts 1 to 3 return true; the fourth makes the count 4 and starts the lock. While locked,
    // the count stands still and the timer is not restarted.
    if (m_allowed && ++m_count > kAllowedAttempts) {
        m_allowed = false;
        start(m_owner->m_lockMs);
    }
    return m_allowed;
}

void CLoginMgr::CUserLogin::doMethod()
{
    m_owner->unlockAccount(m_id, this);
}
