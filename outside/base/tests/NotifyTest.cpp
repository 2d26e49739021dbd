/*
 * Exercises the process-wide listener registry: callbacks are registered under a numeric type, a
 * post is made with ExecNotify, and each test checks what reached the context pointers. The
 * contexts are locals of the test bodies, so registrations must not outlive a test; the fixture
 * clears them all before the next one starts. Most cases act on the registry from inside a running
 * callback, and the last one races removal against posting threads.
 */
#include "base/Notify.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

struct Recorder {
    std::vector<int> codes;
};

// A named function gives AddNotify and DeleteNotify the same pointer, which two separately written
// lambdas would not.
void record(int code, void *, void *context)
{
    static_cast<Recorder *>(context)->codes.push_back(code);
}

class NotifyTest : public ::testing::Test {
protected:
    void TearDown() override { DeleteAllNotify(); }
};

TEST_F(NotifyTest, DeliversToListenersOfTheTypeInRegistrationOrder)
{
    std::vector<int> order;
    struct Ctx { std::vector<int> *order; int tag; };
    Ctx a{&order, 1}, b{&order, 2}, other{&order, 3};
    auto cb = [](int, void *, void *c) {
        auto *ctx = static_cast<Ctx *>(c);
        ctx->order->push_back(ctx->tag);
    };
    AddNotify(5, cb, &a);
    AddNotify(5, cb, &b);
    // The callback, type and context all match the first registration. A second entry would make
    // the order 1, 2, 1.
    AddNotify(5, cb, &a); // duplicate: still one registration
    AddNotify(6, cb, &other);
    ExecNotify(5, 0, nullptr);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(NotifyTest, PassesCodeAndDataSynchronously)
{
    struct Seen { int code = -1; int value = 0; } seen;
    AddNotify(1, [](int code, void *data, void *c) {
        auto *s = static_cast<Seen *>(c);
        s->code = code;
        s->value = *static_cast<int *>(data);
    }, &seen);
    // A local is enough because ExecNotify runs the callback before it returns.
    int onStack = 42;
    ExecNotify(1, 12, &onStack);
    EXPECT_EQ(seen.code, 12);
    EXPECT_EQ(seen.value, 42);
}

TEST_F(NotifyTest, CallbackMayPostAgainFromInsideADelivery)
{
    Recorder rec;
    struct Ctx { Recorder *rec; } ctx{&rec};
    AddNotify(2, [](int code, void *, void *c) {
        static_cast<Ctx *>(c)->rec->codes.push_back(code);
        // The code is stored before the nested post, so 0 posts 1, 1 posts 2, 2 posts 3, and 3
        // ends the chain with the codes ascending.
        if (code < 3)
            ExecNotify(2, code + 1, nullptr);
    }, &ctx);
    ExecNotify(2, 0, nullptr);
    EXPECT_EQ(rec.codes, (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(NotifyTest, RemovalDuringDeliveryStopsLaterCallsOnly)
{
    // The first listener removes itself and the third one; the second still runs.
    Recorder second, third;
    struct First { Recorder *third; } first{&third};
    auto firstCb = [](int, void *, void *c) {
        // The third listener was registered when the delivery of 7 began, yet must not get it: a
        // removal counts for calls not yet made.
        DeleteNotify(&record, static_cast<First *>(c)->third);
        DeleteNotify(+[](int, void *, void *) {}, nullptr);
    };
    AddNotify(3, firstCb, &first);
    AddNotify(3, record, &second);
    AddNotify(3, record, &third);
    ExecNotify(3, 7, nullptr);
    EXPECT_EQ(second.codes, (std::vector<int>{7}));
    EXPECT_TRUE(third.codes.empty());
}

TEST_F(NotifyTest, SelfRemovalInsideOwnCallbackDoesNotDeadlock)
{
    static int calls = 0;
    calls = 0;
    NotifyCallback cb = [](int, void *, void *) {
        ++calls;
        DeleteNotify(+[](int, void *, void *) {}, nullptr); // unrelated, harmless
    };
    // The callback cannot name itself without a capture, so its pointer travels in the context and
    // is filled in once the lambda exists.
    struct Self { NotifyCallback cb; } self{nullptr};
    NotifyCallback selfRemoving = [](int, void *, void *c) {
        ++calls;
        DeleteNotify(static_cast<Self *>(c)->cb, c);
    };
    self.cb = selfRemoving;
    AddNotify(4, selfRemoving, &self);
    AddNotify(4, cb, nullptr);
    ExecNotify(4, 0, nullptr);
    ExecNotify(4, 0, nullptr);
    EXPECT_EQ(calls, 3); // self-removing once, the other twice
}

TEST_F(NotifyTest, RegistrationDuringDeliveryIsSafe)
{
    Recorder late;
    struct Ctx { Recorder *late; } ctx{&late};
    AddNotify(8, [](int, void *, void *c) {
        // A listener joining the running delivery would also record 1. The second post repeats
        // this registration, which stays single.
        AddNotify(8, record, static_cast<Ctx *>(c)->late);
    }, &ctx);
    ExecNotify(8, 1, nullptr); // the new listener joins after this delivery
    ExecNotify(8, 2, nullptr);
    EXPECT_EQ(late.codes, (std::vector<int>{2}));
}

// A listener object that dies right after DeleteNotify: under concurrent
// senders, no callback may touch it once DeleteNotify has returned.
TEST_F(NotifyTest, NoCallbackAfterDeleteNotifyUnderConcurrentSenders)
{
    // The flag stands in for destruction: the object stays alive until its counters are read, so a
    // late callback is counted instead of touching freed memory.
    struct Listener {
        std::atomic<bool> dead{false};
        std::atomic<int> violations{0};
        std::atomic<int> calls{0};
    };
    auto cb = [](int, void *, void *c) {
        auto *l = static_cast<Listener *>(c);
        if (l->dead.load())
            l->violations++;
        l->calls++;
        // The pause widens the window in which DeleteNotify can meet a running call; the check
        // after it catches a call that outlasted the removal.
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        if (l->dead.load())
            l->violations++;
    };

    std::atomic<bool> stop{false};
    std::vector<std::thread> senders;
    for (int i = 0; i < 4; ++i)
        senders.emplace_back([&] {
            while (!stop)
                ExecNotify(9, 0, nullptr);
        });

    int totalViolations = 0;
    int totalCalls = 0;
    for (int round = 0; round < 200; ++round) {
        Listener l;
        AddNotify(9, cb, &l);
        // Called at least once (however busy the machine), and perhaps still
        // being called, when it goes.
        while (l.calls.load() == 0)
            std::this_thread::yield();
        DeleteNotify(cb, &l);
        l.dead = true;
        // Twice the callback's pause, giving a straggler time to record itself before the counters
        // are read.
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        totalViolations += l.violations;
        totalCalls += l.calls;
    }
    stop = true;
    for (auto &t : senders)
        t.join();
    EXPECT_EQ(totalViolations, 0);
    EXPECT_GT(totalCalls, 0);
}

} // namespace
