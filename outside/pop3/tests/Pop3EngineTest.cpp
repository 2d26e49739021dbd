// The POP3 engine against the loopback Dovecot (POP3 and POP3S): receiving
// whole messages while skipping stored ones, the store's refusal, new and
// older messages, counts, statistics, lists, deletion, login and TLS
// failures, and the account's life in the manager.

#include "RecordingHandler.h"
#include "pop3/cmUserManager.h"
#include "pop3/cmpop3Account.h"
#include "testservers/TestServers.h"
#include "testsupport/HangLimit.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>

namespace {

using testservers::TestServers;

// The line that starts with a dot makes the server apply dot-stuffing. Messages with one-digit
// numbers all have the same size, which the statistics test relies on.
std::string message(int n)
{
    return "From: a@example.test\r\nSubject: pop " + std::to_string(n) + "\r\n\r\nline\r\n.dot line\r\n" + std::to_string(n)
           + "\r\n";
}

class Pop3Engine : public ::testing::Test {
protected:
    static TestServers &servers() { return TestServers::instance(); }

    void SetUp() override
    {
        // Set again for each test, because some tests unset it and the environment belongs to the
        // whole process.
        setenv("ORVANA_EXTRA_CA_FILE", servers().caFile().c_str(), 1);
        me = servers().newAccount("pop");
        manager.setTimeout(int(testsupport::kHangLimit.count()));
    }

    // An account in the manager; the handler belongs to the account.
    cmpop3Account *add(RecordingHandler *&handler, bool tls = false, const std::string &password = {})
    {
        handler = new RecordingHandler(&destroyed);
        auto *account = new cmpop3Account(handler, tls ? servers().tlsName() : servers().host(),
                                          tls ? servers().pop3sPort() : servers().pop3Port(), me.login,
                                          password.empty() ? me.password : password);
        // Set before add_account(), so the first job already sees the right mode.
        account->support_ssl(tls);
        EXPECT_EQ(manager.add_account(account), 0);
        return account;
    }

    void seed(int count)
    {
        // Message i is the i-th to arrive, so the received list can be compared by index: entry 0
        // is message(1).
        for (int i = 1; i <= count; ++i)
            servers().addMessage(me, "INBOX", message(i));
    }

    testservers::Account me;
    std::atomic<int> destroyed{0};
    // Declared after `destroyed` and so torn down first: its destructor ends the job threads and
    // frees the handlers, which still hold a pointer to that counter.
    cmUserManager manager;
};

class Pop3EngineOverTls : public Pop3Engine, public ::testing::WithParamInterface<bool> {};

// Runs two receive jobs on one account. The second must bring only the message added in between,
// which shows that stored UIDs are skipped.
TEST_P(Pop3EngineOverTls, ReceivesWholeMessagesOnceAndDeletesNothing)
{
    seed(3);
    RecordingHandler *h;
    cmpop3Account *account = add(h, GetParam());
    ASSERT_EQ(manager.Email_receive(account, 11, 0, 1), 0);
    ASSERT_TRUE(h->waitFor(1));
    ASSERT_EQ(h->received.size(), 3u) << (h->exceptions.empty() ? "" : h->exceptions[0].text);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(h->messages[h->received[i]], message(int(i) + 1)); // oldest first, dot-stuffing undone
    // After a receive job doneCount is the number of messages still not stored and doneSize the
    // number stored by this job: here 0 and 3.
    EXPECT_EQ(h->doneCount, 0);
    EXPECT_EQ(h->doneSize, 3);
    EXPECT_TRUE(h->exceptions.empty());
    // The online state is unknown before the first job, so that job reports it once.
    EXPECT_EQ(h->onlineStates, std::vector<bool>{true});

    servers().addMessage(me, "INBOX", message(4));
    ASSERT_EQ(manager.Email_receive(account, 12, 0, 1), 0);
    ASSERT_TRUE(h->waitFor(2));
    ASSERT_EQ(h->received.size(), 4u);
    EXPECT_EQ(h->messages[h->received[3]], message(4));
    // All four are still in the mailbox: receiving deletes nothing.
    EXPECT_EQ(servers().messages(me, "INBOX").size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(PlainAndTls, Pop3EngineOverTls, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "Tls" : "Plain"; });

// The account does not ask for TLS, yet the login must be encrypted. The server is asked for this,
// since a received message alone would not show it.
TEST_F(Pop3Engine, APlainPortLogsInOverStls)
{
    seed(1);
    RecordingHandler *h;
    cmpop3Account *account = add(h, false);
    ASSERT_EQ(manager.Email_receive(account, 1, 0, 1), 0);
    ASSERT_TRUE(h->waitFor(1));
    EXPECT_EQ(h->received.size(), 1u) << (h->exceptions.empty() ? "" : h->exceptions[0].text);
    EXPECT_TRUE(servers().loggedInOverTls(me, "pop3"));
}

TEST_F(Pop3Engine, EveryTlsPathChecksTheCertificate)
{
    // Implicit TLS (POP3S) and STLS on the plain port alike.
    for (const bool ssl : {true, false}) {
        SCOPED_TRACE(ssl ? "implicit TLS" : "STLS");
        const int port = ssl ? servers().pop3sPort() : servers().pop3Port();
        const struct {
            const char *host;
            bool trusted;
            const char *text;
        } cases[] = {{"127.1", true, "does not match"}, {"localhost", false, "NOT trusted"}};
        for (const auto &c : cases) {
            if (c.trusted)
                setenv("ORVANA_EXTRA_CA_FILE", servers().caFile().c_str(), 1);
            else
                unsetenv("ORVANA_EXTRA_CA_FILE");
            // A new handler for each case, so codes() holds the result of this connection alone.
            auto *h = new RecordingHandler;
            auto *account = new cmpop3Account(h, c.host, port, me.login, me.password);
            account->support_ssl(ssl);
            manager.add_account(account);
            manager.Email_receive(account, 1, 0, 1);
            ASSERT_TRUE(h->waitFor(1));
            EXPECT_EQ(h->codes(), std::vector<int>{LNK_ERROR});
            ASSERT_FALSE(h->exceptions.empty());
            EXPECT_NE(h->exceptions[0].text.find(c.text), std::string::npos) << h->exceptions[0].text;
        }
    }
}

// A message the store refuses must be reported, stay on the server and be offered again as older
// mail once newer messages are stored.
TEST_F(Pop3Engine, RefusedMessageStaysOnTheServerAsOlderMail)
{
    seed(3);
    RecordingHandler *h;
    cmpop3Account *account = add(h);
    // Learn the UIDs, then forget the second message as if the store had refused it.
    manager.Email_receive(account, 1, 0, 1);
    ASSERT_TRUE(h->waitFor(1));
    ASSERT_EQ(h->received.size(), 3u);
    const std::string second = h->received[1];
    {
        // The job thread uses the same handler, so its sets are changed under its mutex.
        std::lock_guard<std::mutex> lock(h->mutex);
        h->stored.erase(second);
        h->refuse.insert(second);
    }
    // With -1 the job asks for the older messages that are not stored. Only the second qualifies,
    // as it lies below the stored third one, and the store refuses it.
    manager.Email_receive(account, 2, -1, 1);
    ASSERT_TRUE(h->waitFor(2));
    EXPECT_EQ(h->codes(), std::vector<int>{REVC_INTRGRITY});
    EXPECT_EQ(h->doneCount, 1); // still not stored
    EXPECT_EQ(h->doneSize, 0);

    h->refuse.clear();
    manager.Email_count(account, 3, -1);
    ASSERT_TRUE(h->waitFor(3));
    EXPECT_EQ(h->doneCount, 1);
    // A count job reports its result in doneCount and -1 as the size.
    EXPECT_EQ(h->doneSize, -1);
    manager.Email_receive(account, 4, 0, 1); // new mail only: the older message waits
    ASSERT_TRUE(h->waitFor(4));
    EXPECT_EQ(h->received.size(), 3u);
    // The same request as job 2, now that the store accepts the message: the fourth entry is the
    // UID refused before.
    manager.Email_receive(account, 5, -1, 1);
    ASSERT_TRUE(h->waitFor(5));
    ASSERT_EQ(h->received.size(), 4u);
    EXPECT_EQ(h->received[3], second);
}

TEST_F(Pop3Engine, CountsAndReceivesNewAndOlderMessages)
{
    seed(5);
    RecordingHandler *h;
    cmpop3Account *account = add(h);
    manager.Email_list(account, 0, 1000, 0);
    ASSERT_TRUE(h->waitFor(1));
    manager.Email_receive(account, 1, 0, 1);
    ASSERT_TRUE(h->waitFor(2));
    ASSERT_EQ(h->received.size(), 5u);
    const std::vector<std::string> uids = h->received;
    {
        std::lock_guard<std::mutex> lock(h->mutex);
        // With only message 3 stored, messages 4 and 5 are new and 1 and 2 are older.
        h->stored = {uids[2]}; // only the third message is stored
        h->received.clear();
    }
    // Kind 0 counts the new messages (4 and 5), -1 the older ones (1 and 2), and 1 both together,
    // which makes four.
    const struct {
        int kind;
        int expected;
    } counts[] = {{0, 2}, {-1, 2}, {1, 4}};
    // The list and the receive job are done, so the three counts are awaited as jobs 3 to 5 and
    // the last receive as job 6.
    int jobs = 2;
    for (const auto &c : counts) {
        manager.Email_count(account, 0, c.kind);
        ASSERT_TRUE(h->waitFor(++jobs));
        EXPECT_EQ(h->doneCount, c.expected) << "kind " << c.kind;
    }
    manager.Email_receive(account, 2, 1, 1); // one older message, the newest of them
    ASSERT_TRUE(h->waitFor(++jobs));
    EXPECT_EQ(h->received, std::vector<std::string>{uids[1]});
    // Messages 1, 4 and 5 are still not stored: a positive limit fetches older mail and leaves the
    // new messages alone.
    EXPECT_EQ(h->doneCount, 3);
}

TEST_F(Pop3Engine, StatisticsListsAndDeletion)
{
    seed(3);
    RecordingHandler *h;
    cmpop3Account *account = add(h);
    // Holds for messages 1 to 3 alike, so the mailbox total is three times this size.
    const uint64_t size = message(1).size();
    manager.Email_stat(account, 0, 0);
    ASSERT_TRUE(h->waitFor(1));
    EXPECT_EQ(h->statCount, 3);
    EXPECT_EQ(h->statBytes, 3 * size);
    manager.Email_list(account, 2, 1000, 0);
    ASSERT_TRUE(h->waitFor(2));
    // Pairs of message number and size, starting at the requested number 2, so message 1 is left
    // out.
    EXPECT_EQ(h->listed, (std::vector<uint64_t>{2, size, 3, size}));

    manager.Email_receive(account, 1, 0, 1);
    ASSERT_TRUE(h->waitFor(3));
    ASSERT_EQ(h->received.size(), 3u);
    // Deletion goes by UID, which the receive job before it has supplied. A UID the server does
    // not have is no failure: the job still ends with DEL_OK and reports nothing as not deleted.
    manager.Email_delete(account, 2, {h->received[0], h->received[2], "not-on-the-server"});
    ASSERT_TRUE(h->waitFor(4));
    EXPECT_TRUE(h->notDeleted.empty());
    EXPECT_EQ(h->codes(), std::vector<int>{DEL_OK});
    const auto left = servers().messages(me, "INBOX");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_NE(left[0].data.find("Subject: pop 2"), std::string::npos);
}

TEST_F(Pop3Engine, LoginAndConnectionFailures)
{
    RecordingHandler *wrong;
    cmpop3Account *refused = add(wrong, false, "not-the-password");
    manager.Email_receive(refused, 1, 0, 1);
    ASSERT_TRUE(wrong->waitFor(1));
    EXPECT_EQ(wrong->codes(), std::vector<int>{VERITIFY_USCA});
    EXPECT_TRUE(wrong->received.empty());

    // A line break in the password never reaches the server as a command.
    RecordingHandler *injected;
    // The part before the line break is the right password, so sending the text as it stands would
    // log in and go on to the next command. The expected login failure shows that this did not
    // happen.
    cmpop3Account *smuggler = add(injected, false, me.password + "\r\nDELE 1");
    manager.Email_receive(smuggler, 1, 0, 1);
    ASSERT_TRUE(injected->waitFor(1));
    EXPECT_EQ(injected->codes(), std::vector<int>{VERITIFY_USCA});

    RecordingHandler *offline = new RecordingHandler;
    // The test expects nothing to listen on port 1, so the connection fails while the address
    // itself is valid.
    auto *nowhere = new cmpop3Account(offline, "127.0.0.1", 1, me.login, me.password);
    manager.add_account(nowhere);
    manager.Email_stat(nowhere, 2, 0);
    // The lost connection and the failed statistics are reported as two exceptions, in this order,
    // so the wait is for both.
    ASSERT_TRUE(offline->waitFor(1, 2));
    EXPECT_EQ(offline->codes(), (std::vector<int>{LNK_ERROR, STAT_FAILD}));
    EXPECT_EQ(offline->onlineStates, std::vector<bool>{false});

    // An address that cannot be right is told apart from a server that is down.
    for (const auto &[host, port] : {std::pair<std::string, int>{"127.0.0.1", 0}, {"", 110}, {"bad host", 110}}) {
        RecordingHandler *badAddress = new RecordingHandler;
        auto *wrongUrl = new cmpop3Account(badAddress, host, port, me.login, me.password);
        manager.add_account(wrongUrl);
        manager.Email_receive(wrongUrl, 4, 0, 1);
        ASSERT_TRUE(badAddress->waitFor(1));
        EXPECT_EQ(badAddress->codes(), std::vector<int>{VERITIFY_URL}) << host << ":" << port;
    }

    unsetenv("ORVANA_EXTRA_CA_FILE");
    RecordingHandler *untrusted;
    cmpop3Account *tls = add(untrusted, true);
    manager.Email_delete(tls, 3, {"a", "b"});
    // The exception limit is out of reach, so the wait ends with the finished job and not at the
    // first of its two exceptions.
    ASSERT_TRUE(untrusted->waitFor(1, SIZE_MAX));
    EXPECT_EQ(untrusted->codes(), (std::vector<int>{LNK_ERROR, DEL_FAILD}));
    EXPECT_NE(untrusted->exceptions[0].text.find("NOT trusted"), std::string::npos) << untrusted->exceptions[0].text;
    // When the session never opens, the whole request is handed back as not deleted.
    EXPECT_EQ(untrusted->notDeleted, (std::list<std::string>{"a", "b"}));

    EXPECT_EQ(manager.Email_receive(nullptr, 1, 0, 1), -1);
}

// A store that holds every job at its question for the stored UIDs until the
// test opens the gate, so a test can act while a job is surely running.
struct GatedHandler : RecordingHandler {
    // Runs on the job thread, so waiting here holds up this account's job and no other.
    void Email_search_callback(std::list<std::string> &uids) override
    {
        {
            std::unique_lock<std::mutex> lock(gateMutex);
            asked = true;
            gateChanged.notify_all();
            // The gate stays open once released, so later jobs pass without waiting.
            gateChanged.wait(lock, [&] { return open; });
        }
        RecordingHandler::Email_search_callback(uids);
    }
    void waitUntilAsked()
    {
        std::unique_lock<std::mutex> lock(gateMutex);
        // Waits on the flag and not on the signal alone, so a job that asked before this call is
        // not missed.
        gateChanged.wait(lock, [&] { return asked; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(gateMutex);
        open = true;
        gateChanged.notify_all();
    }
    std::mutex gateMutex;
    std::condition_variable gateChanged;
    bool asked = false;
    bool open = false;
};

// Opens the gate when the test ends, also on a failed assertion, so the
// manager's shutdown never waits for a job held at the gate.
struct OpenAtEnd {
    GatedHandler *handler;
    ~OpenAtEnd() { handler->release(); }
};

// Cancels one running and one queued job, then checks that the account still works.
TEST_F(Pop3Engine, CancelEndsTheRunningJobAndSkipsAQueuedOne)
{
    seed(3);
    auto *h = new GatedHandler;
    auto *account = new cmpop3Account(h, servers().host(), servers().pop3Port(), me.login, me.password);
    ASSERT_EQ(manager.add_account(account), 0);
    // A local of the test, so it is destroyed before the fixture's manager, while the handler
    // still exists.
    OpenAtEnd opener{h};
    manager.Email_receive(account, 21, 0, 1);
    manager.Email_receive(account, 22, 0, 1);
    h->waitUntilAsked(); // job 21 has the list and waits; job 22 is queued
    // The queued job is cancelled first, yet job 21 is reported first: the thread takes job 22
    // from the queue only after ending the running one.
    EXPECT_EQ(manager.Email_cancel(account, 22), 0);
    EXPECT_EQ(manager.Email_cancel(account, 21), 0);
    h->release();
    // No number of finished jobs can satisfy this, so the wait ends at the second exception. A
    // cancelled job does not count as finished.
    ASSERT_TRUE(h->waitFor(INT32_MAX, 2));
    {
        std::lock_guard<std::mutex> lock(h->mutex);
        ASSERT_EQ(h->exceptions.size(), 2u);
        EXPECT_EQ(h->exceptions[0].workId, 21);
        EXPECT_EQ(h->exceptions[0].code, CANCEL_OK);
        EXPECT_EQ(h->exceptions[1].workId, 22);
        EXPECT_EQ(h->exceptions[1].code, CANCEL_OK);
        EXPECT_TRUE(h->received.empty());
        EXPECT_EQ(h->jobsDone, 0);
    }
    // The account goes on working after a cancel.
    manager.Email_receive(account, 23, 0, 1);
    // Two exceptions are already recorded, so the limit is 3: one finished job or one further
    // failure ends the wait.
    ASSERT_TRUE(h->waitFor(1, 3));
    EXPECT_EQ(h->received.size(), 3u);
}

TEST_F(Pop3Engine, AccountsReceiveInParallel)
{
    // A second mailbox of its own, so the two jobs share nothing but the manager.
    const testservers::Account other = servers().newAccount("pop");
    seed(2);
    servers().addMessage(other, "INBOX", message(9));
    // The first account's job holds its session open until the second
    // account's job has ended: that only works when both run at once.
    auto *first = new GatedHandler;
    auto *a = new cmpop3Account(first, servers().host(), servers().pop3Port(), me.login, me.password);
    RecordingHandler *second = new RecordingHandler;
    auto *b = new cmpop3Account(second, servers().tlsName(), servers().pop3sPort(), other.login, other.password);
    b->support_ssl(true);
    manager.add_account(a);
    manager.add_account(b);
    OpenAtEnd opener{first};
    manager.Email_receive(a, 1, 0, 1);
    // From here the first job is surely running and held at the gate.
    first->waitUntilAsked();
    manager.Email_receive(b, 2, 0, 1);
    ASSERT_TRUE(second->waitFor(1));
    EXPECT_EQ(second->received.size(), 1u);
    first->release();
    ASSERT_TRUE(first->waitFor(1));
    EXPECT_EQ(first->received.size(), 2u);
}

TEST_F(Pop3Engine, DeletingAnAccountFreesItAndItsHandler)
{
    RecordingHandler *h;
    cmpop3Account *account = add(h);
    // The refused call leaves the ownership with the first worker.
    EXPECT_EQ(manager.add_account(account), -1); // once only
    EXPECT_EQ(manager.delete_account(account), 0);
    // Needs no wait: delete_account() has ended the job thread and dropped the worker, and with it
    // the account and its handler, before it returns.
    EXPECT_EQ(destroyed.load(), 1);
    // The account is freed by now; its address serves only as a key that is no longer in the map.
    EXPECT_EQ(manager.delete_account(account), -1);
    EXPECT_EQ(manager.Email_stat(account, 0, 0), -1);
}

} // namespace
