// The mail agent: folder listings and account errors reported through the
// callback, and a shutdown that never waits for a slow server.

#include "testsupport/ScriptedServer.h"
#include "imap/mailAgent.h"
#include "testservers/TestServers.h"
#include "testsupport/TestCertificates.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

using namespace std::chrono_literals;
using testservers::TestServers;

struct Event {
    int code = 0;
    std::string account;
    std::map<std::string, std::pair<int, int64_t>> folders; // name -> (flag, count)
    int error = 0;
};

std::mutex eventsMutex;
std::condition_variable eventsChanged;
std::vector<Event> events;

void collect(int code, void *data, const char *account, void *extra)
{
    Event e;
    e.code = code;
    e.account = account ? account : "";
    if (code == 1 && data)
        for (const auto &entry : *static_cast<MailBox *>(data))
            e.folders[entry.first] = {entry.second->flag, entry.second->count};
    if (code == 8 && extra)
        e.error = *static_cast<int *>(extra);
    std::lock_guard<std::mutex> lock(eventsMutex);
    events.push_back(e);
    eventsChanged.notify_all();
}

// The first event for `account` after `skip` earlier ones, waiting up to 10 s.
std::optional<Event> eventFor(const std::string &account, size_t skip = 0)
{
    std::unique_lock<std::mutex> lock(eventsMutex);
    std::optional<Event> found;
    eventsChanged.wait_for(lock, 10s, [&] {
        size_t seen = 0;
        for (const Event &e : events)
            if (e.account == account && seen++ == skip) {
                found = e;
                return true;
            }
        return false;
    });
    return found;
}

class MailAgent : public ::testing::Test {
protected:
    void SetUp() override
    {
        {
            std::lock_guard<std::mutex> lock(eventsMutex);
            events.clear();
        }
        agent->SetEventID(7);
        ASSERT_EQ(agent->Init(), 0);
        ASSERT_EQ(agent->ImapRegisterCB(collect), 0);
    }
    void TearDown() override { agent->UnInit(); }

    int handOver(const std::string &key, const std::string &password, int port, bool timed = false, int minutes = 0)
    {
        return agent->ImapAutoRListAcct(key, password, std::to_string(port), timed, minutes);
    }

    mailAgent *agent = mailAgent::GetInstance();
};

// The loopback servers' certificate is trusted for the tests that reach them.
TestServers &trustedServers()
{
    TestServers &servers = TestServers::instance();
    setenv("ORVANA_EXTRA_CA_FILE", servers.caFile().c_str(), 1);
    return servers;
}

TEST_F(MailAgent, ReportsTheFoldersOfAnAccountWithTheirCounts)
{
    TestServers &servers = trustedServers();
    const testservers::Account me = servers.newAccount("agent");
    servers.createFolder(me, "Work/2024");
    servers.addMessage(me, "INBOX", "Subject: 1\r\n\r\n1\r\n");
    servers.addMessage(me, "INBOX", "Subject: 2\r\n\r\n2\r\n");
    servers.addMessage(me, "Work/2024", "Subject: 3\r\n\r\n3\r\n");

    const std::string key = me.login + "@" + servers.host();
    ASSERT_EQ(handOver(key, me.password, servers.imapPort()), 0);
    auto first = eventFor(key);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->code, 1);
    EXPECT_EQ(first->folders, (std::map<std::string, std::pair<int, int64_t>>{{"INBOX", {1, 2}}, {"Work/2024", {1, 1}}}));

    // A new hand-over lists again at once.
    servers.createFolder(me, "Later");
    ASSERT_EQ(handOver(key, me.password, servers.imapPort()), 0);
    auto second = eventFor(key, 1);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->folders.count("Later"), 1u);
}

TEST_F(MailAgent, ReportsAccountErrors)
{
    TestServers &servers = trustedServers();
    const testservers::Account me = servers.newAccount("agentfail");
    const std::string refused = me.login + "@" + servers.host();
    const std::string nobody = "other@127.0.0.1"; // nothing listens on port 1
    ASSERT_EQ(handOver(refused, "wrong", servers.imapPort(), true, 1), 0);
    ASSERT_EQ(handOver(nobody, "x", 1), 0);
    auto wrongPassword = eventFor(refused);
    ASSERT_TRUE(wrongPassword);
    EXPECT_EQ(wrongPassword->code, 8);
    EXPECT_EQ(wrongPassword->error, 2);
    auto noServer = eventFor(nobody);
    ASSERT_TRUE(noServer);
    EXPECT_EQ(noServer->code, 8);
    EXPECT_EQ(noServer->error, 6);
}

TEST_F(MailAgent, SpeaksTlsAsTheAccountSays)
{
    TestServers &servers = trustedServers();
    const testservers::Account me = servers.newAccount("agenttls");
    // With the SSL flag: implicit TLS on a port other than 993.
    const std::string implicit = me.login + "@" + servers.host();
    bool timed = false;
    int minutes = 0;
    ASSERT_EQ(agent->ImapAutoRListAcct(implicit, me.password, std::to_string(servers.imapsPort()), true, timed, minutes), 0);
    auto listed = eventFor(implicit);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->code, 1);
    EXPECT_EQ(listed->folders.count("INBOX"), 1u);

    // Without it, STARTTLS on the plain port, with the certificate checked:
    // "127.1" is not a name the certificate gives.
    const std::string misnamed = me.login + "@127.1";
    ASSERT_EQ(handOver(misnamed, me.password, servers.imapPort()), 0);
    auto refused = eventFor(misnamed);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, 8);
    EXPECT_EQ(refused->error, 7);
    EXPECT_TRUE(servers.loggedInOverTls(me, "imap"));
}

TEST_F(MailAgent, ChecksTheCertificateOnEveryPath)
{
    // With the SSL flag (implicit TLS on any port) and without it (STARTTLS
    // when offered): a refused certificate is a server failure (7); a valid
    // one carries the login, here refused (2).
    const testsupport::CertificateCases certificates;
    int n = 0;
    for (const bool implicit : {true, false}) {
        for (const auto &c : certificates.cases()) {
            SCOPED_TRACE(std::string(implicit ? "implicit TLS, " : "STARTTLS, ") + c.name);
            std::vector<scripted::Step> steps;
            if (!implicit) {
                steps.push_back(scripted::Step::on("{tag} STARTTLS", "{tag} OK begin\r\n", scripted::Step::ReplyThenTls));
                steps.push_back(scripted::Step::on("{tag} CAPABILITY", "* CAPABILITY IMAP4rev1\r\n{tag} OK done\r\n"));
            }
            steps.push_back(scripted::Step::on("{tag} LOGIN", "{tag} NO [AUTHENTICATIONFAILED] no\r\n"));
            scripted::ScriptedServer server({scripted::Conversation::tls(
                c.pair.certificate, c.pair.key, implicit,
                implicit ? "* OK [CAPABILITY IMAP4rev1] hi\r\n" : "* OK [CAPABILITY IMAP4rev1 STARTTLS] hi\r\n", steps)});
            const std::string key = "user" + std::to_string(n++) + "@localhost";
            bool timed = false;
            int minutes = 0;
            ASSERT_EQ(agent->ImapAutoRListAcct(key, "pass", std::to_string(server.port()), implicit, timed, minutes), 0);
            auto event = eventFor(key);
            ASSERT_TRUE(event);
            EXPECT_EQ(event->code, 8);
            EXPECT_EQ(event->error, *c.text ? 7 : 2);
        }
    }
}

TEST_F(MailAgent, UnInitDoesNotWaitForASlowServer)
{
    scripted::ScriptedServer server("* OK ready\r\n", {{"", scripted::Step::Stall}});
    ASSERT_EQ(handOver("user@127.0.0.1", "pass", server.port()), 0);
    std::this_thread::sleep_for(300ms); // the login is on its way and gets no answer
    const auto start = std::chrono::steady_clock::now();
    agent->UnInit();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    std::lock_guard<std::mutex> lock(eventsMutex);
    EXPECT_TRUE(events.empty()); // an aborted listing is no account error
}

TEST_F(MailAgent, RefusesMalformedHandOvers)
{
    bool timed = true;
    int minutes = 0;
    EXPECT_EQ(agent->ImapAutoRListAcct("no-at-sign", "x", "143", timed, minutes), -1);
    EXPECT_EQ(agent->ImapAutoRListAcct("a@host", "x", "port", timed, minutes), -1);
    EXPECT_EQ(agent->ImapAutoRListAcct("a@host", "x", "70000", timed, minutes), -1);
    agent->UnInit();
    EXPECT_EQ(agent->ImapAutoRListAcct("a@127.0.0.1", "x", "1", timed, minutes), -1); // not initialised
    EXPECT_EQ(minutes, 1); // a timed hand-over waits at least a minute
    minutes = INT32_MAX;
    EXPECT_EQ(agent->ImapAutoRListAcct("a@127.0.0.1", "x", "1", timed, minutes), -1);
    EXPECT_EQ(minutes, 366 * 24 * 60); // and at most a year
}

} // namespace
