// The per-account automatic receive timers.

#include "accounts/AutoReceiveTimerMap.h"

#include "kelvane/AccountMgr.h"
#include "util/Registered.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace {

// Runs one repeating timer per account and passes its ticks to a single registered function.
// setInterval creates, restarts or stops a timer under m_mutex; each tick asks the account manager
// again whether the account still receives by itself, then calls the function held in this shared
// slot, if there is one.
Registered<std::function<void(int)>> &ticks()
{
    static Registered<std::function<void(int)>> slot;
    return slot;
}

// Whether the account receives by itself; an account the manager does not
// know keeps its timer.
bool TimedReceive(int accountId)
{
    MailAccount account;
    return AccountMgr::Instance()->Get(accountId, account) != 0 || account.bTimedReceive;
}

} // namespace

void AutoReceiveTimerMap::setTick(std::function<void(int accountId)> tick)
{
    ticks().set(std::move(tick));
}

void IMailReceiverAutoTimer::doMethod()
{
    if (!TimedReceive(m_accountId))
        return;
    const std::function<void(int)> tick = ticks().get();
    if (tick)
        tick(m_accountId);
}

void IMailReceiverAutoTimer::startEvery(unsigned milliseconds)
{
    // Stopping first ends the old period before m_period changes.
    stop();
    m_period = milliseconds;
    start(milliseconds);
}

void AutoReceiveTimerMap::setInterval(int accountId, int minutes)
{
    // Asked before m_mutex is taken, so the account manager is not called under it.
    const bool timed = TimedReceive(accountId);
    // Multiplied in 64 bits and capped: 5 minutes give 300000 ms, while 71583 minutes would exceed
    // a 32-bit unsigned and become UINT_MAX.
    const unsigned period = minutes <= 0 ? 0u
        : static_cast<unsigned>(std::min<long long>(static_cast<long long>(minutes) * 60000, UINT_MAX));
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_timers.find(accountId);
    if (it == m_timers.end())
        it = m_timers.emplace(accountId, IMailReceiverAutoTimer(accountId)).first;
    if (timed)
        it->second.startEvery(period);
    else
        it->second.stop();
}

void AutoReceiveTimerMap::remove(int accountId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_timers.erase(accountId);
}

unsigned AutoReceiveTimerMap::period(int accountId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_timers.find(accountId);
    return it == m_timers.end() ? 0u : it->second.period();
}
