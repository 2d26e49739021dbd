/*
 * Tests a set of workers addressed by an integer key: which starts are taken or dropped, and
 * whether an ended worker stays or goes. The gated body comes wrapped in a factory; tests steer it
 * by a promise or the stop token and read its counters. It is declared before the workers, because
 * its lambdas hold a bare pointer to it and locals are destroyed in reverse order.
 */
#include "util/KeyedWorkers.h"
#include "util/WorkerStop.h"
#include "testsupport/HangLimit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

using namespace std::chrono_literals;

namespace {

using Start = KeyedWorkers::Start;

// A body that counts its runs and holds until its gate opens or it is
// stopped (within the hang limit, so a failed test does not hang).
struct GatedBody {
    std::atomic<int> runs{0};
    std::atomic<int> endedByStop{0};
    std::promise<void> open;
    // Initialised from open, so it must stay declared after it. Once opened it stays open, so a
    // later run passes straight through.
    std::shared_future<void> gate = open.get_future().share();

    std::function<std::function<void(WorkerStop &)>()> prepare()
    {
        return [this] {
            return [this](WorkerStop &stop) {
                ++runs;
                const auto end = std::chrono::steady_clock::now() + testsupport::kHangLimit;
                while (!stop.stopped() && std::chrono::steady_clock::now() < end)
                    if (gate.wait_for(1ms) == std::future_status::ready)
                        break;
                // Checked again after the loop because the gate and the time limit also end it;
                // such a run counts as stopped only if the token is set by now.
                if (stop.stopped())
                    ++endedByStop;
            };
        };
    }
};

TEST(KeyedWorkers, AKeptWorkerRunsEachStartAgainUntilReleased)
{
    GatedBody body;
    KeyedWorkers workers(KeyedWorkers::Ended::Kept);

    ASSERT_EQ(workers.startStoppable(1, body.prepare()), Start::Started);
    KeyedWorkers::Worker *first = workers.worker(1);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isRunning());
    EXPECT_EQ(workers.startStoppable(1, body.prepare()), Start::Dropped) << "one run of a key at a time";
    EXPECT_FALSE(first->wait(20));

    body.open.set_value();
    ASSERT_TRUE(first->wait(testsupport::kHangLimitMs));
    EXPECT_EQ(workers.worker(1), first) << "kept after its body returned";
    // The gate is still open, so this run ends by itself. The total of 2 below also proves that
    // the dropped start never ran.
    ASSERT_EQ(workers.startStoppable(1, body.prepare()), Start::Started);
    EXPECT_EQ(workers.worker(1), first);
    ASSERT_TRUE(first->wait(testsupport::kHangLimitMs));
    EXPECT_EQ(body.runs, 2);

    workers.releaseFinished();
    EXPECT_EQ(workers.worker(1), nullptr);
}

TEST(KeyedWorkers, StopAllEndsRunningWorkersAndDropsLaterStarts)
{
    for (KeyedWorkers::Ended ended : {KeyedWorkers::Ended::Kept, KeyedWorkers::Ended::Forgotten}) {
        GatedBody body; // its gate never opens: only the stop token ends it
        KeyedWorkers workers(ended);
        ASSERT_EQ(workers.startStoppable(1, body.prepare()), Start::Started);
        ASSERT_EQ(workers.startStoppable(2, body.prepare()), Start::Started);
        workers.stopAll();
        // Read without a further wait, so stopAll must not return before both bodies have.
        EXPECT_EQ(body.endedByStop, 2);
        EXPECT_FALSE(workers.running(1));
        EXPECT_FALSE(workers.running(2));
        EXPECT_EQ(workers.startStoppable(3, body.prepare()), Start::Dropped);
    }
}

TEST(KeyedWorkers, AForgottenWorkerGoesWhenItsBodyReturns)
{
    KeyedWorkers workers;
    std::promise<void> done;
    ASSERT_EQ(workers.start(1, [&] { return [&] { done.set_value(); }; }), Start::Started);
    done.get_future().wait();
    // The promise is set inside the body, while the worker is still running, so the future alone
    // does not show that the worker has gone.
    workers.waitAll();
    EXPECT_EQ(workers.worker(1), nullptr);
    EXPECT_EQ(workers.start(1, [] { return [] {}; }), Start::Started) << "the key is free again";
}

} // namespace
