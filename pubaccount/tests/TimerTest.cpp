#include "sorrelby/libsuit_timer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <thread>

namespace {

class CountingTimer : public libsuit_timer {
public:
    void timeout() override { ++ticks; }
    int ticks = 0;
};

void spinFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

TEST(LibsuitTimer, TicksOnTheStartingThreadUntilStopped)
{
    CountingTimer timer;
    EXPECT_EQ(timer.stop(), 0);  // never started
    EXPECT_NE(timer.start(10), 0);
    spinFor(200);
    EXPECT_GE(timer.ticks, 3);

    EXPECT_EQ(timer.stop(), 1);
    EXPECT_EQ(timer.stop(), 0);
    const int stopped = timer.ticks;
    spinFor(60);
    EXPECT_EQ(timer.ticks, stopped);
}

TEST(LibsuitTimer, LateTickOfAStoppedTimerCallsNothing)
{
    CountingTimer timer;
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
    ASSERT_NE(timer.start(5000), 0);
    ASSERT_NE(timer.start(10), 0);
    spinFor(100);
    EXPECT_GE(timer.ticks, 2);
}

TEST(LibsuitTimer, DestroyingARunningTimerStopsIt)
{
    {
        CountingTimer timer;
        ASSERT_NE(timer.start(1), 0);
    }
    spinFor(30);  // a tick for the destroyed object would crash here
}

TEST(LibsuitTimer, ThreadWithoutEventLoopGetsNoTimer)
{
    int id = -1;
    std::thread([&] {
        CountingTimer timer;
        id = timer.start(10);
    }).join();
    EXPECT_EQ(id, 0);
}

} // namespace
