// The POP3 engine against a scripted server (drops, stalls, unreadable
// answers, a busy mailbox), cancelling jobs, and the timer base.

#include "RecordingHandler.h"
#include "testsupport/ScriptedServer.h"
#include "pop3/cmTimer.h"
#include "pop3/cmUserManager.h"
#include "pop3/cmpop3Account.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace std::chrono_literals;
using scripted::ScriptedServer;
using scripted::Step;
using Clock = std::chrono::steady_clock;

const char *const kGreeting = "+OK ready\r\n";

// The capabilities of a server that offers no STLS.
Step capa()
{
    return Step::on("CAPA", "+OK\r\nUSER\r\nUIDL\r\n.\r\n");
}

// CAPA, then `steps`.
std::vector<Step> plain(std::vector<Step> steps)
{
    steps.insert(steps.begin(), capa());
    return steps;
}

// CAPA, USER, PASS and a LIST/UIDL of one 20-byte message "u1", then `more`.
std::vector<Step> listed(std::vector<Step> more)
{
    std::vector<Step> steps = plain({{"+OK\r\n"}, {"+OK logged in\r\n"}, {"+OK\r\n1 20\r\n.\r\n"}, {"+OK\r\n1 u1\r\n.\r\n"}});
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

struct Scripted {
    explicit Scripted(std::vector<Step> steps)
        : server(kGreeting, std::move(steps))
    {
        manager.setTimeout(1);
        handler = new RecordingHandler;
        account = new cmpop3Account(handler, "127.0.0.1", server.port(), "user", "pass");
        manager.add_account(account);
    }
    ScriptedServer server;
    cmUserManager manager;
    RecordingHandler *handler;
    cmpop3Account *account;
};

TEST(Pop3Faults, BrokenConversationsEndTheJobWithLnkError)
{
    const struct {
        const char *name;
        std::vector<Step> steps;
        int code;
    } cases[] = {
        {"dropped mid-message", listed({{"+OK\r\nFrom: x\r\n", Step::ReplyThenClose}}), LNK_ERROR},
        {"stalled mid-message", listed({{"+OK\r\nFrom: x\r\n"}, {"", Step::Stall}}), LNK_ERROR},
        {"stalled at login", plain({{"", Step::Stall}}), LNK_ERROR},
        {"unreadable list", plain({{"+OK\r\n"}, {"+OK\r\n"}, {"garbage\r\n", Step::ReplyThenClose}}), REVC_FAILD_TOTAL},
        {"list without UIDL", plain({{"+OK\r\n"}, {"+OK\r\n"}, {"+OK\r\n1 20\r\n.\r\n"}, {"-ERR no UIDL\r\n"}}), REVC_FAILD_TOTAL},
        {"busy mailbox", plain({{"+OK\r\n"}, {"-ERR [IN-USE] locked by another session\r\n"}}), LNK_ERROR},
        {"wrong password", plain({{"+OK\r\n"}, {"-ERR [AUTH] Authentication failed\r\n"}}), VERITIFY_USCA},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Scripted s(c.steps);
        const auto start = Clock::now();
        s.manager.Email_receive(s.account, 5, 0, 1);
        ASSERT_TRUE(s.handler->waitFor(1, 1, 10s));
        EXPECT_LT(Clock::now() - start, 4s);
        EXPECT_EQ(s.handler->codes(), std::vector<int>{c.code});
        EXPECT_TRUE(s.handler->received.empty());
        EXPECT_EQ(s.handler->jobsDone, 0); // no "finished" for a broken job
    }
}

TEST(Pop3Faults, CancelStopsTheRunningJobAndSkipsQueuedOnes)
{
    Scripted s(listed({{"", Step::Stall}}));
    s.manager.setTimeout(30);
    s.manager.Email_receive(s.account, 7, 0, 1);
    s.manager.Email_count(s.account, 8, 1);
    std::this_thread::sleep_for(300ms); // job 7 waits for its message
    const auto start = Clock::now();
    s.manager.Email_cancel(s.account, 8);
    s.manager.Email_cancel(s.account, 7);
    ASSERT_TRUE(s.handler->waitFor(INT32_MAX, 2, 5s));
    EXPECT_LT(Clock::now() - start, 2s);
    std::lock_guard<std::mutex> lock(s.handler->mutex);
    ASSERT_EQ(s.handler->exceptions.size(), 2u);
    EXPECT_EQ(s.handler->exceptions[0].workId, 7);
    EXPECT_EQ(s.handler->exceptions[0].code, CANCEL_OK);
    EXPECT_EQ(s.handler->exceptions[1].workId, 8);
    EXPECT_EQ(s.handler->exceptions[1].code, CANCEL_OK);
}

TEST(Pop3Faults, OddUidsAreMadeSafe)
{
    Scripted s(plain({{"+OK\r\n"}, {"+OK\r\n"}, {"+OK\r\n1 9\r\n.\r\n"}, {"+OK\r\n1 ../../etc/passwd/" + std::string(80, 'x') + "\r\n.\r\n"},
                {"+OK\r\nSubject: x\r\n\r\nx\r\n.\r\n"}, {"+OK bye\r\n"}}));
    s.manager.Email_receive(s.account, 1, 0, 1);
    ASSERT_TRUE(s.handler->waitFor(1));
    ASSERT_EQ(s.handler->received.size(), 1u);
    const std::string uid = s.handler->received[0];
    EXPECT_EQ(uid.size(), 17u);
    EXPECT_EQ(uid[0], '~');
    EXPECT_EQ(uid.find('/'), std::string::npos);
}

// A store that fails by throwing: the job must go on and end normally.
struct ThrowingHandler : RecordingHandler {
    long Email_receive_callback(int workId, int type, void *data, long size, const std::string &uid) override
    {
        if (type == RECV_MAIL)
            throw std::runtime_error("disk full");
        return RecordingHandler::Email_receive_callback(workId, type, data, size, uid);
    }
};

TEST(Pop3Faults, AThrowingHandlerDoesNotEndTheJob)
{
    ScriptedServer server(kGreeting, listed({{"+OK\r\nSubject: x\r\n\r\nbody of twenty\r\n.\r\n"}, {"+OK bye\r\n"}}));
    cmUserManager manager;
    manager.setTimeout(2);
    auto *handler = new ThrowingHandler;
    auto *account = new cmpop3Account(handler, "127.0.0.1", server.port(), "user", "pass");
    manager.add_account(account);
    manager.Email_receive(account, 3, 0, 1);
    ASSERT_TRUE(handler->waitFor(1, SIZE_MAX));
    EXPECT_EQ(handler->codes(), std::vector<int>{REVC_INTRGRITY});
    EXPECT_EQ(handler->doneCount, 1); // the message is still on the server, not stored
}

struct CountingTimer : cmTimer {
    ~CountingTimer() override { stop(); }
    void doMethod() override
    {
        ++ticks;
        if (stopAfter && ticks >= stopAfter)
            stop(); // a tick may stop its own timer
    }
    std::atomic<int> ticks{0};
    int stopAfter = 0;
};

// Waits up to 10 s for the timer to reach `ticks`.
bool reaches(const CountingTimer &timer, int ticks)
{
    const auto limit = Clock::now() + 10s;
    while (timer.ticks < ticks && Clock::now() < limit)
        std::this_thread::sleep_for(5ms);
    return timer.ticks >= ticks;
}

TEST(CmTimer, TicksUntilStoppedAndRestartsWithANewPeriod)
{
    CountingTimer timer;
    timer.start(3600000); // the first tick comes one period after start
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(timer.ticks, 0);
    EXPECT_TRUE(timer.isRunning());

    timer.start(20); // restarts with the new period
    ASSERT_TRUE(reaches(timer, 3));
    timer.stop();
    EXPECT_FALSE(timer.isRunning());
    const int ticks = timer.ticks;
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(timer.ticks, ticks); // no tick after stop() returned

    timer.start(0); // a zero period never ticks
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(timer.ticks, ticks);
    EXPECT_FALSE(timer.isRunning());

    CountingTimer self;
    self.stopAfter = 2;
    self.start(10);
    ASSERT_TRUE(reaches(self, 2));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(self.ticks, 2); // a tick may stop its own timer

    cmTimer original;
    original.start(20);
    cmTimer copy(original); // a copy is a stopped timer
    EXPECT_FALSE(copy.isRunning());
    EXPECT_TRUE(original.isRunning());
}

} // namespace
