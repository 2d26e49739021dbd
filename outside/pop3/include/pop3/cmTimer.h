#pragma once
// A periodic timer: after start(ms), doMethod() is called every `ms`
// milliseconds on a thread of the timer's own. Used as a base class by the
// core's timers (account refresh, login lock, automatic receive).
//
// - start() restarts the timer with the new period; a period of 0 stops it.
// - The first tick comes one period after start(). A tick that runs longer
//   than the period delays the next one; ticks never overlap.
// - stop() waits for a running tick to finish, unless it is called from that
//   tick (doMethod may stop or restart its own timer).
// - A copy is a stopped timer.
// - start(), stop() and isRunning() may be called from any thread.
// - A derived class must call stop() in its own destructor when it may be
//   destroyed while started: ~cmTimer stops too, but by then the derived
//   part is gone and a tick in progress would still be using it.

#include <chrono>
#include <memory>
#include <mutex>

class cmTimer {
public:
    cmTimer();
    cmTimer(const cmTimer &other);
    cmTimer &operator=(const cmTimer &other);
    virtual ~cmTimer();

    // The tick; does nothing here.
    virtual void doMethod();

    void start(unsigned int milliseconds);
    void stop();
    bool isRunning() const;

private:
    struct Ticker;
    void tick(Ticker &ticker, std::chrono::milliseconds period);
    static void end(const std::shared_ptr<Ticker> &ticker);

    mutable std::mutex m_mutex; // m_ticker
    std::shared_ptr<Ticker> m_ticker;
};
