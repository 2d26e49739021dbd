#pragma once
// A periodic timer for outside users of the library: derive, implement
// timeout() and call start(). timeout() runs on the thread that called
// start(), which must run a Qt event loop; start, stop and destruction
// belong on that same thread.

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

private:
    std::unique_ptr<QTimer> m_timer;
    int m_id = 0;
};
