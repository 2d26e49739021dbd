// The hand-over of the IMAP accounts to the mail agent, which lists their
// folders from the loopback Dovecot.

#include "AccountsFixture.h"

#include "imap/MailBox.h"
#include "imap/mailAgent.h"
#include "testservers/TestServers.h"
#include "testsupport/HangLimit.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <thread>
#include <type_traits>

namespace {

using namespace std::chrono_literals;
using testservers::TestServers;

// Whether the agent takes the incoming connection's SSL flag at the hand-over.
template <class Agent, class = void>
struct HandsOverSsl : std::false_type {};
// Chosen when ImapAutoRListAcct can be called with three strings, a bool, a bool reference and an
// int reference. With another signature the substitution fails and the false case above applies,
// so the test compiles either way and leaves out its TLS account.
template <class Agent>
struct HandsOverSsl<Agent, std::void_t<decltype(std::declval<Agent &>().ImapAutoRListAcct(
                               std::declval<const std::string &>(), std::declval<const std::string &>(),
                               std::declval<const std::string &>(), std::declval<bool>(), std::declval<bool &>(),
                               std::declval<int &>()))>> : std::true_type {};

std::mutex eventsMutex;
std::condition_variable eventsChanged;
std::vector<std::pair<int, std::string>> events; // (code, user key)

// The agent's callback. It may run while a test waits in listed(), so the record is changed under
// the lock; a null account is stored as an empty key.
void collect(int code, void *, const char *account, void *)
{
    std::lock_guard<std::mutex> lock(eventsMutex);
    events.push_back({code, account ? account : ""});
    eventsChanged.notify_all();
}

// Waits for an event with code 1 for this key. The predicate is tested before the first wait, so
// an event that came earlier counts too.
bool listed(const std::string &key, std::chrono::milliseconds wait)
{
    std::unique_lock<std::mutex> lock(eventsMutex);
    return eventsChanged.wait_for(lock, wait, [&] {
        for (const auto &e : events)
            if (e.first == 1 && e.second == key)
                return true;
        return false;
    });
}

// Looks for an event of whatever code and does not wait, so a caller proving absence must first
// give the agent time.
bool anyEventFor(const std::string &key)
{
    std::lock_guard<std::mutex> lock(eventsMutex);
    for (const auto &e : events)
        if (e.second == key)
            return true;
    return false;
}

class AccountMgrAgent : public AccountsFixture {
protected:
    void SetUp() override
    {
        AccountsFixture::SetUp();
        setenv("ORVANA_EXTRA_CA_FILE", servers.caFile().c_str(), 1);
        {
            // The events are global and outlive a test, so the last test's are cleared before the
            // callback is registered. The inner scope releases the lock before the agent starts,
            // so a callback cannot block on it.
            std::lock_guard<std::mutex> lock(eventsMutex);
            events.clear();
        }
        ASSERT_EQ(agent->Init(), 0);
        ASSERT_EQ(agent->ImapRegisterCB(collect), 0);
    }

    void TearDown() override
    {
        // The agent is ended first, while the variable and the fixture's set-up it was started
        // with are still there.
        agent->UnInit();
        unsetenv("ORVANA_EXTRA_CA_FILE");
        AccountsFixture::TearDown();
    }

    // Returns the key under which the agent reports the account: the login, "@" and the server's
    // host.
    std::string configure(const testservers::Account &who, const char *protocol, int port, bool ssl)
    {
        configureAccount(who.login, protocol, 0,
                         {{"密码", who.password},
                          {"收件服务器", servers.host()},
                          {"收件端口", std::to_string(port)},
                          {"收件SSL", ssl ? "1" : "0"},
                          {"定时收取", "0"}});
        return who.login + "@" + servers.host();
    }

    TestServers &servers = TestServers::instance();
    mailAgent *agent = mailAgent::GetInstance();
};

TEST_F(AccountMgrAgent, OnlyImapAccountsAreListedByTheAgent)
{
    const std::string imapKey = configure(servers.newAccount("agentimap"), "IMAP", servers.imapPort(), false);
    // The POP account points at the IMAP port on purpose: if it were handed over by mistake, the
    // agent would reach a server that answers and its events would show the mistake.
    const std::string popKey = configure(servers.newAccount("agentpop"), "POP", servers.imapPort(), false);
    std::string tlsKey;
    if (HandsOverSsl<mailAgent>::value)
        tlsKey = configure(servers.newAccount("agenttls"), "IMAP", servers.imapsPort(), true);
    auto manager = startManager();

    ASSERT_EQ(manager->SetAutoReceive(), 0);
    EXPECT_TRUE(listed(imapKey, testsupport::kHangLimit));
    if (!tlsKey.empty()) {
        EXPECT_TRUE(listed(tlsKey, testsupport::kHangLimit)) << "the IMAPS account is handed over without its SSL flag";
    }
    // An event that must not come cannot be waited for, so a late one gets half a second after the
    // expected ones.
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(anyEventFor(popKey));
}

TEST_F(AccountMgrAgent, OnlyPopAccountsGiveTheAgentNothing)
{
    const std::string popKey = configure(servers.newAccount("agentpoponly"), "POP", servers.imapPort(), false);
    auto manager = startManager();
    ASSERT_EQ(manager->SetAutoReceive(), 0);
    std::this_thread::sleep_for(1s);
    // The agent is still running here, so the list is read under the lock.
    std::lock_guard<std::mutex> lock(eventsMutex);
    EXPECT_TRUE(events.empty());
}

} // namespace
