#pragma once
// Waiting for the work of other threads where no event loop runs: the
// condition is polled every 20 ms. (testsupport/EventLoop.h waits on the
// event loop instead.)

#include <chrono>
#include <functional>
#include <thread>

namespace testsupport {

// True as soon as `done` holds; false when `limit` passed first.
inline bool pollUntil(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

} // namespace testsupport
