#pragma once
// The automatic receive timers of the accounts, one per account id, owned by
// the account manager. For now it only keeps each account's interval; the
// timers themselves come with the receiver. Virtual so that tests can record
// the calls.

#include <map>
#include <mutex>

class AutoReceiveTimerMap {
public:
    AutoReceiveTimerMap() = default;
    virtual ~AutoReceiveTimerMap() = default;
    AutoReceiveTimerMap(const AutoReceiveTimerMap &) = delete;
    AutoReceiveTimerMap &operator=(const AutoReceiveTimerMap &) = delete;

    // (Re)starts the account's timer with the interval in minutes.
    virtual void setInterval(int accountId, int minutes);
    // Drops the account's timer; nothing when it has none.
    virtual void remove(int accountId);

private:
    std::mutex m_mutex;
    std::map<int, int> m_intervals; // account id -> minutes
};
