// The POP3 engine against a scripted server (drops, stalls, unreadable
// answers, a busy mailbox), cancelling jobs, and the timer base.

#include "RecordingHandler.h"
#include "testsupport/LogCapture.h"
#include "testsupport/MemoryLimit.h"
#include "testsupport/ScriptedServer.h"
#include "testsupport/TestCertificates.h"
#include "pop3/cmTimer.h"
#include "pop3/cmUserManager.h"
#include "pop3/cmpop3Account.h"
#include "testsupport/Polling.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace std::chrono_literals;
using scripted::Conversation;
using scripted::ScriptedServer;
using scripted::Step;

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

// A time-out (in seconds) that only a hang reaches, and the short one that
// ends a stalled answer.
const int kPatient = int(testsupport::kHangLimit.count());
const int kStallTimeout = 1;

struct Scripted {
    explicit Scripted(std::vector<Step> steps, int timeout = kPatient)
        : server(kGreeting, std::move(steps))
    {
        manager.setTimeout(timeout);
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
        int timeout = kPatient;
    } cases[] = {
        {"dropped mid-message", listed({{"+OK\r\nFrom: x\r\n", Step::ReplyThenClose}}), LNK_ERROR},
        {"stalled mid-message", listed({{"+OK\r\nFrom: x\r\n"}, {"", Step::Stall}}), LNK_ERROR, kStallTimeout},
        {"stalled at login", plain({{"", Step::Stall}}), LNK_ERROR, kStallTimeout},
        {"unreadable list", plain({{"+OK\r\n"}, {"+OK\r\n"}, {"garbage\r\n", Step::ReplyThenClose}}), REVC_FAILD_TOTAL},
        {"list without UIDL", plain({{"+OK\r\n"}, {"+OK\r\n"}, {"+OK\r\n1 20\r\n.\r\n"}, {"-ERR no UIDL\r\n"}}), REVC_FAILD_TOTAL},
        {"busy mailbox", plain({{"+OK\r\n"}, {"-ERR [IN-USE] locked by another session\r\n"}}), LNK_ERROR},
        {"wrong password", plain({{"+OK\r\n"}, {"-ERR [AUTH] Authentication failed\r\n"}}), VERITIFY_USCA},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Scripted s(c.steps, c.timeout);
        s.manager.Email_receive(s.account, 5, 0, 1);
        ASSERT_TRUE(s.handler->waitFor(1, 1));
        EXPECT_EQ(s.handler->codes(), std::vector<int>{c.code});
        EXPECT_TRUE(s.handler->received.empty());
        EXPECT_EQ(s.handler->jobsDone, 0); // no "finished" for a broken job
    }
}

// Runs one receive job of user "user" with password "pass-Secret" against
// `server` and returns the handler's codes and the first exception's text.
struct JobResult {
    std::vector<int> codes;
    std::string text;
    size_t received = 0;
};

JobResult receiveOnce(const ScriptedServer &server, int timeout = kPatient, const std::string &host = "127.0.0.1",
                      bool ssl = false)
{
    JobResult result;
    cmUserManager manager; // ended before the caller reads the server's lines
    manager.setTimeout(timeout);
    auto *handler = new RecordingHandler;
    auto *account = new cmpop3Account(handler, host, server.port(), "user", "pass-Secret");
    account->support_ssl(ssl);
    manager.add_account(account);
    manager.Email_receive(account, 1, 0, 1);
    if (!handler->waitFor(1, 1))
        return result;
    result.codes = handler->codes();
    std::lock_guard<std::mutex> lock(handler->mutex);
    result.text = handler->exceptions.empty() ? std::string() : handler->exceptions[0].text;
    result.received = handler->received.size();
    return result;
}

bool sent(const ScriptedServer &server, const std::string &command)
{
    for (const std::string &line : server.received())
        if (line.rfind(command, 0) == 0)
            return true;
    return false;
}

TEST(Pop3Security, FailuresEndTheSessionWithoutQuitOrPlainFallBack)
{
    const Step stls = Step::on("CAPA", "+OK\r\nSTLS\r\nUSER\r\nUIDL\r\n.\r\n");
    const struct {
        const char *name;
        std::vector<Step> steps;
        int code;
        const char *text;
    } cases[] = {
        {"STLS refused", {stls, Step::on("STLS", "-ERR not now\r\n")}, LNK_ERROR, "STLS"},
        {"no handshake", {stls, Step::on("STLS", "+OK begin\r\n", Step::ReplyThenClose)}, LNK_ERROR, "TLS handshake"},
        {"data before the handshake", {stls, Step::on("STLS", "+OK begin\r\n+OK forged\r\n")}, LNK_ERROR,
         "before the TLS handshake"},
        // Without STLS offered: a plain login, but no QUIT when it fails
        // (QUIT would commit the session's deletions).
        {"wrong password", plain({Step::on("USER", "+OK\r\n"), Step::on("PASS", "-ERR [AUTH] Authentication failed\r\n")}),
         VERITIFY_USCA, "Authentication failed"},
        {"list refused", plain({{"+OK\r\n"}, {"+OK\r\n"}, Step::on("LIST", "-ERR cannot list\r\n")}), REVC_FAILD_TOTAL,
         "cannot list"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::LogCapture log;
        ScriptedServer server(kGreeting, c.steps);
        const JobResult result = receiveOnce(server);
        EXPECT_EQ(result.codes, std::vector<int>{c.code});
        EXPECT_NE(result.text.find(c.text), std::string::npos) << result.text;
        EXPECT_FALSE(sent(server, "QUIT"));
        if (c.code == LNK_ERROR) {
            EXPECT_FALSE(sent(server, "USER"));
        }
        EXPECT_EQ(log.text().find("Secret"), std::string::npos) << log.text();
    }
}

TEST(Pop3Security, ImplicitTlsAndStlsCheckTheCertificateAlike)
{
    const testsupport::CertificateCases certificates;
    for (const bool implicit : {true, false}) {
        for (const auto &c : certificates.cases()) {
            SCOPED_TRACE(std::string(implicit ? "implicit TLS, " : "STLS, ") + c.name);
            std::vector<Step> steps;
            if (!implicit) {
                steps.push_back(Step::on("CAPA", "+OK\r\nSTLS\r\nUSER\r\n.\r\n"));
                steps.push_back(Step::on("STLS", "+OK begin\r\n", Step::ReplyThenTls));
            }
            steps.push_back(Step::on("USER", "+OK\r\n"));
            steps.push_back(Step::on("PASS", "-ERR [AUTH] no\r\n"));
            ScriptedServer server({Conversation::tls(c.pair.certificate, c.pair.key, implicit, kGreeting, steps)});
            const JobResult result = receiveOnce(server, kPatient, "localhost", implicit);
            if (*c.text == 0) {
                // The login went over TLS and was answered there.
                EXPECT_EQ(result.codes, std::vector<int>{VERITIFY_USCA}) << result.text;
                continue;
            }
            EXPECT_EQ(result.codes, std::vector<int>{LNK_ERROR});
            EXPECT_NE(result.text.find(c.text), std::string::npos) << result.text;
            EXPECT_FALSE(sent(server, "USER"));
        }
    }
}

TEST(Pop3Faults, HugeAnswersEndTheJobWithBoundedMemory)
{
    std::string lines;
    for (const std::string line = std::string(78, 'x') + "\r\n"; lines.size() < (100u << 20);)
        lines += line;
    const struct {
        const char *name;
        std::string message;
        const char *text;
    } cases[] = {
        {"endless line", "+OK\r\nFrom: " + std::string(100u << 20, 'x'), "line longer than"},
        // Within the answer budget, but more than this client may take.
        {"message of 100 MiB", "+OK\r\n" + lines + ".\r\n", "out of memory"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
#if defined(__SANITIZE_ADDRESS__)
        if (std::string(c.text) == "out of memory")
            continue; // no memory limit under the sanitizer: the message would simply be taken
#endif
        ScriptedServer server(kGreeting, listed({{c.message}, {"", Step::Stall}}));
        const auto text = testsupport::runUnderMemoryLimit(48u << 20, [&] {
            const JobResult result = receiveOnce(server, 30);
            return (result.codes == std::vector<int>{LNK_ERROR} ? "LNK_ERROR " : "other ") + result.text;
        });
        ASSERT_TRUE(text) << "the client died";
        EXPECT_EQ(text->rfind("LNK_ERROR ", 0), 0u) << *text;
#if !defined(__SANITIZE_ADDRESS__)
        EXPECT_NE(text->find(c.text), std::string::npos) << *text;
#endif
    }
}

TEST(Pop3Faults, CancelStopsTheRunningJobAndSkipsQueuedOnes)
{
    Scripted s(listed({{"", Step::Stall}}));
    s.manager.Email_receive(s.account, 7, 0, 1);
    s.manager.Email_count(s.account, 8, 1);
    // Job 7 waits for its message: the server has its request.
    ASSERT_TRUE(testsupport::pollUntil([&] { return sent(s.server, "RETR"); }));
    s.manager.Email_cancel(s.account, 8);
    s.manager.Email_cancel(s.account, 7);
    // Cancelled, not ended by the time-out (which would say LNK_ERROR).
    ASSERT_TRUE(s.handler->waitFor(INT32_MAX, 2));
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
    manager.setTimeout(kPatient);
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

// Waits for the timer to reach `ticks`.
bool reaches(const CountingTimer &timer, int ticks)
{
    return testsupport::pollUntil([&] { return timer.ticks >= ticks; });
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
