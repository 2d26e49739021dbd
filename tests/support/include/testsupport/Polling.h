#pragma once
// Waiting for the work of other threads where no event loop runs: the
// condition is polled every 20 ms. (testsupport/EventLoop.h waits on the
// event loop instead.)

#include "testsupport/HangLimit.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace testsupport {

// True as soon as `done` holds; false when `limit` passed first. Left at its
// default, `limit` only catches a hang.
inline bool pollUntil(const std::function<bool()> &done, std::chrono::milliseconds limit = kHangLimit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Whether `call` ends by itself, for a call that must not wait on a peer
// that never answers (a stop, a time-out of the code's own). Should it still
// run at the hang limit, `release` is called from another thread to end it
// (it kills or closes the peer), and the answer is false: the test fails
// instead of hanging, and no clock decides anything before that.
inline bool endsUnaided(const std::function<void()> &call, const std::function<void()> &release)
{
    std::atomic_bool returned{false};
    std::atomic_bool released{false};
    std::thread watchdog([&] {
        if (pollUntil([&] { return returned.load(); }))
            return;
        released = true;
        release();
    });
    call();
    returned = true;
    watchdog.join();
    return !released;
}

} // namespace testsupport
