/*
 * Checks that libsuit_timer calls timeout() through the event loop of the thread that started it,
 * and no longer once stopped, restarted or destroyed. A counting subclass records the ticks while
 * waitUntil() and spin() run the loop. start() gives a nonzero id, or 0 when no timer could be
 * set; stop() gives 1 only if one was running.
 */
#include "sorrelby/libsuit_timer.h"

#include "testsupport/EventLoop.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <thread>

namespace {

class CountingTimer : public libsuit_timer {
public:
    void timeout() override { ++ticks; }
    int ticks = 0;
};

TEST(LibsuitTimer, TicksOnTheStartingThreadUntilStopped)
{
    CountingTimer timer;
    EXPECT_EQ(timer.stop(), 0);  // never started
    EXPECT_NE(timer.start(10), 0);
    EXPECT_TRUE(testsupport::waitUntil([&] { return timer.ticks >= 3; }));

    EXPECT_EQ(timer.stop(), 1);
    EXPECT_EQ(timer.stop(), 0);
    const int stopped = timer.ticks;
    testsupport::spin(60);  // time for a tick, which must not come
    EXPECT_EQ(timer.ticks, stopped);
}

TEST(LibsuitTimer, LateTickOfAStoppedTimerCallsNothing)
{
    CountingTimer timer;
    // A minute's period keeps real ticks out of the count, so only the direct TimerProc calls can
    // change it.
    const int id = timer.start(60000);
    ASSERT_NE(id, 0);
    libsuit_timer::TimerProc(static_cast<std::uintptr_t>(id));
    EXPECT_EQ(timer.ticks, 1);

    timer.stop();
    libsuit_timer::TimerProc(static_cast<std::uintptr_t>(id));
    EXPECT_EQ(timer.ticks, 1);
}

TEST(LibsuitTimer, RestartReplacesTheRunningTimer)
{
    CountingTimer timer;
    // A first period no test outlives: ticks come only from the second.
    ASSERT_NE(timer.start(int(2 * testsupport::kHangLimitMs)), 0);
    ASSERT_NE(timer.start(10), 0);
    EXPECT_TRUE(testsupport::waitUntil([&] { return timer.ticks >= 2; }));
}

TEST(LibsuitTimer, DestroyingARunningTimerStopsIt)
{
    {
        CountingTimer timer;
        ASSERT_NE(timer.start(1), 0);
    }
    testsupport::spin(30);  // a tick for the destroyed object would crash here
}

TEST(LibsuitTimer, ThreadWithoutEventLoopGetsNoTimer)
{
    // Starts at -1 so that 0 can only have come from start().
    int id = -1;
    std::thread([&] {
        CountingTimer timer;
        id = timer.start(10);
    }).join();
    EXPECT_EQ(id, 0);
}

} // namespace
