#pragma once
// The automatic receive timers of the accounts, one per account id, owned by
// the account manager. A tick of an account that receives by itself calls the
// tick function the top floor registers (setTick): it starts a timer pass
// through the receiver facade, on the same rule as the user's receive
// command: only for an account ready for download and without a pass
// running. POP3 accounts may have a timer too; their ticks start nothing
// (the pop3 library times them). An account set to receive by hand only has
// no running timer. Virtual so that tests can record the calls.

#include "pop3/cmTimer.h"

#include <functional>
#include <map>
#include <mutex>

class IMailReceiverAutoTimer : public cmTimer {
public:
    explicit IMailReceiverAutoTimer(int accountId = 0) : m_accountId(accountId) {}
    IMailReceiverAutoTimer(const IMailReceiverAutoTimer &other) : cmTimer(other), m_accountId(other.m_accountId) {}
    IMailReceiverAutoTimer &operator=(const IMailReceiverAutoTimer &) = delete;
    ~IMailReceiverAutoTimer() override { stop(); }

    // The tick, on the timer's own thread.
    void doMethod() override;

    // (Re)starts with the period in milliseconds; 0 stops.
    void startEvery(unsigned milliseconds);
    // The period it was last started with; 0 when stopped.
    unsigned period() const { return isRunning() ? m_period : 0; }
    int accountId() const { return m_accountId; }

private:
    int m_accountId;
    unsigned m_period = 0;
};

class AutoReceiveTimerMap {
public:
    AutoReceiveTimerMap() = default;
    virtual ~AutoReceiveTimerMap() = default;
    AutoReceiveTimerMap(const AutoReceiveTimerMap &) = delete;
    AutoReceiveTimerMap &operator=(const AutoReceiveTimerMap &) = delete;

    // (Re)starts the account's timer with the interval in minutes, made
    // when absent; stopped while the account's timed receive is off.
    virtual void setInterval(int accountId, int minutes);
    // Drops the account's timer; nothing when it has none.
    virtual void remove(int accountId);
    // The period of the account's running timer in ms; 0 when none runs.
    unsigned period(int accountId);

    // What a tick does with its account id; registered once when the library
    // loads. Without it a tick does nothing.
    static void setTick(std::function<void(int accountId)> tick);

private:
    std::mutex m_mutex;
    std::map<int, IMailReceiverAutoTimer> m_timers;
};
