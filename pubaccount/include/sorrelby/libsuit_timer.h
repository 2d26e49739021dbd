#pragma once
// A periodic timer for outside users of the library: derive, implement
// timeout() and call start(). timeout() runs on the thread that called
// start(), which must run a Qt event loop; start, stop and destruction
// belong on that same thread.

#include <cstdint>
#include <memory>

class QTimer;

class libsuit_timer {
public:
    libsuit_timer();
    virtual ~libsuit_timer();
    libsuit_timer(const libsuit_timer &) = delete;
    libsuit_timer &operator=(const libsuit_timer &) = delete;

    // Starts (or restarts) the timer; its identifier, 0 when no timer could be
    // started (no Qt event dispatcher on this thread).
    int start(unsigned int elapse);
    // Stops the timer; non-zero when a running timer was stopped.
    int stop();

    virtual void timeout() = 0;

    // Every tick of every timer arrives here: runs timeout() of the object
    // whose timer `timerId` is, and nothing when no running timer has it.
    static void TimerProc(std::uintptr_t timerId);

private:
    void delTimer();

    std::unique_ptr<QTimer> m_timer;
    std::uintptr_t m_id = 0;
};
