// The per-account receive intervals, kept until the timers come with the receiver.

#include "transport/AutoReceiveTimerMap.h"

void AutoReceiveTimerMap::setInterval(int accountId, int minutes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_intervals[accountId] = minutes;
}

void AutoReceiveTimerMap::remove(int accountId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_intervals.erase(accountId);
}
