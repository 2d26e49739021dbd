// The IMAP engine against a scripted server, for what Dovecot will not do:
// drop the connection mid-answer, stall, send answers that cannot be parsed,
// refuse logins with other response codes, use another hierarchy separator.
// Every case must end in a failure with code 2 (or the right refusal code),
// within the time-out, without a crash.

#include "testsupport/ScriptedServer.h"
#include "imap/CcxSocketImap.h"

#include <gtest/gtest.h>

#include <chrono>

// libetpan 1.9 does not free the greeting it parsed when the greeting is a
// BYE (49 bytes per refused connection); that is its leak, not the engine's.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:mailimap_greeting_new\n";
}

namespace {

using scripted::ScriptedServer;
using scripted::Step;
using Clock = std::chrono::steady_clock;

const char *const kGreeting = "* OK [CAPABILITY IMAP4rev1 UIDPLUS] ready\r\n";

Step ok(const std::string &untagged = {})
{
    return {untagged + "{tag} OK done\r\n"};
}

// Connected, logged in and INBOX selected, followed by `more` steps.
std::vector<Step> selected(std::vector<Step> more)
{
    std::vector<Step> steps = {ok(), ok("* 3 EXISTS\r\n")};
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

bool openSelected(CcxSocketImap &imap, const ScriptedServer &server)
{
    imap.setTimeout(1);
    return imap.Connect("127.0.0.1", server.port()) && imap.Login("user", "pass") && imap.SelectMailbox("INBOX");
}

TEST(ImapFaults, DroppedOrStalledConnectionFailsWithCode2InTime)
{
    const std::string partial = "* 1 FETCH (UID 1 BODY[] {100}\r\npart";
    const struct {
        const char *name;
        std::vector<Step> tail;
        const char *text;
    } cases[] = {
        {"closed mid-literal", {{partial, Step::ReplyThenClose}}, "closed the connection"},
        {"closed before answering", {{"", Step::ReplyThenClose}}, "closed the connection"},
        {"stalled", {{"", Step::Stall}}, "no answer"},
        // The step after the partial answer waits for a line the client never sends.
        {"stalled mid-answer", {{partial}, {"", Step::Stall}}, "no answer"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server(kGreeting, selected(c.tail));
        CcxSocketImap imap;
        ASSERT_TRUE(openSelected(imap, server)) << imap.lastErrorText();
        const auto start = Clock::now();
        EXPECT_FALSE(imap.FetchUIDAsMime(1));
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(4));
        EXPECT_EQ(imap.GetError(), CcxImapConnectionLost);
        EXPECT_NE(imap.lastErrorText().find(c.text), std::string::npos) << imap.lastErrorText();
        // The connection is gone: later calls fail at once, without the network.
        EXPECT_FALSE(imap.Noop());
        EXPECT_EQ(imap.GetError(), CcxImapConnectionLost);
    }
}

TEST(ImapFaults, UnreadableAnswersFailWithCode2)
{
    const struct {
        const char *name;
        std::string reply;
    } cases[] = {
        {"garbage", "this is not IMAP\r\n{tag} OK done\r\n"},
        {"broken fetch", "* 1 FETCH (UID x BODY[] {3}\r\nabc)\r\n{tag} OK done\r\n"},
        {"unbalanced parenthesis", "* 1 FETCH (UID 1 BODY[] {3}\r\nabc\r\n{tag} OK done\r\n"},
        {"huge literal", "* 1 FETCH (UID 1 BODY[] {999999999999}\r\nabc"},
        {"nul in a line", std::string("* 1 FETCH (UID 1 BODY[] \"a\0b\")\r\n{tag} OK done\r\n", 41)},
        {"bye", "* BYE going away\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server(kGreeting, selected({{c.reply, Step::ReplyThenClose}}));
        CcxSocketImap imap;
        ASSERT_TRUE(openSelected(imap, server)) << imap.lastErrorText();
        EXPECT_FALSE(imap.FetchUIDAsMime(1));
        EXPECT_EQ(imap.GetError(), CcxImapConnectionLost) << imap.lastErrorText();
        EXPECT_FALSE(imap.lastErrorText().empty());
    }
}

TEST(ImapFaults, BadGreetingsFailTheConnect)
{
    for (const char *greeting : {"* BYE too busy\r\n", "HTTP/1.1 400 Bad Request\r\n\r\n", "* OK"}) {
        SCOPED_TRACE(greeting);
        ScriptedServer server(greeting, {{"", Step::ReplyThenClose}});
        CcxSocketImap imap;
        imap.setTimeout(1);
        EXPECT_FALSE(imap.Connect("127.0.0.1", server.port()));
        EXPECT_EQ(imap.GetError(), CcxImapConnectionLost);
        EXPECT_FALSE(imap.lastErrorText().empty());
    }
}

TEST(ImapFaults, LoginRefusalsAreToldApart)
{
    const struct {
        const char *reply;
        int code;
    } cases[] = {
        {"{tag} NO [AUTHENTICATIONFAILED] Authentication failed.\r\n", CcxImapLoginRefused},
        {"{tag} NO Invalid credentials\r\n", CcxImapLoginRefused},
        {"{tag} NO [CONTACTADMIN] Account disabled\r\n", CcxImapAccountLocked},
        {"{tag} NO [AUTHORIZATIONFAILED] Not allowed\r\n", CcxImapAccountLocked},
        {"{tag} NO Your account is locked\r\n", CcxImapAccountLocked},
        {"{tag} NO [PRIVACYREQUIRED] Use TLS\r\n", CcxImapRefused},
        {"{tag} BAD [UNAVAILABLE] Try later\r\n", CcxImapRefused},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reply);
        ScriptedServer server(kGreeting, {{c.reply}});
        CcxSocketImap imap;
        imap.setTimeout(1);
        ASSERT_TRUE(imap.Connect("127.0.0.1", server.port()));
        EXPECT_FALSE(imap.Login("user", "pass"));
        EXPECT_EQ(imap.GetError(), c.code) << imap.lastErrorText();
    }
}

TEST(ImapFaults, LineBreaksInCredentialsNeverReachTheServer)
{
    ScriptedServer server(kGreeting, {ok()});
    CcxSocketImap imap;
    imap.setTimeout(1);
    ASSERT_TRUE(imap.Connect("127.0.0.1", server.port()));
    EXPECT_FALSE(imap.Login("user", "secret\r\nX1 DELETE INBOX"));
    EXPECT_EQ(imap.GetError(), CcxImapLoginRefused);
    EXPECT_FALSE(imap.Login("user\nX2 DELETE INBOX", "secret"));
    EXPECT_EQ(imap.GetError(), CcxImapLoginRefused);
    ASSERT_TRUE(imap.Noop()); // the session is untouched
    const auto lines = server.received();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("NOOP"), std::string::npos) << lines[0];
}

TEST(ImapFaults, AbortStopsAWaitAtOnce)
{
    ScriptedServer server(kGreeting, selected({{"", Step::Stall}}));
    CcxSocketImap imap;
    ASSERT_TRUE(openSelected(imap, server));
    imap.setTimeout(30);
    std::thread aborter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        imap.Abort();
    });
    const auto start = Clock::now();
    EXPECT_FALSE(imap.Noop());
    aborter.join();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(imap.GetError(), CcxImapConnectionLost);
}

TEST(ImapFaults, NamesTravelInTheServersSeparator)
{
    ScriptedServer server(kGreeting,
                          {ok(), ok("* LIST () \".\" \"\"\r\n"), ok("* 0 EXISTS\r\n"),
                           ok("* LIST () \".\" INBOX\r\n* LIST () \".\" INBOX.Work.2024\r\n"
                              "* LIST (\\Noselect) \".\" Hidden\r\n* LIST () \".\" \"bad\\\"name\"\r\n")});
    CcxSocketImap imap;
    imap.setTimeout(1);
    ASSERT_TRUE(imap.Connect("127.0.0.1", server.port()));
    ASSERT_TRUE(imap.Login("user", "pass"));
    ASSERT_TRUE(imap.SelectMailbox("INBOX/Work/2024")) << imap.lastErrorText();
    auto list = imap.ListMailboxes(std::string());
    ASSERT_TRUE(list) << imap.lastErrorText();
    ASSERT_EQ(list->get_Count(), 3);
    EXPECT_EQ(list->getName(0), "INBOX");
    EXPECT_EQ(list->getName(1), "INBOX/Work/2024");
    EXPECT_EQ(list->getName(2), "bad\"name");
    const auto lines = server.received();
    ASSERT_GE(lines.size(), 3u);

    EXPECT_NE(lines[2].find("SELECT \"INBOX.Work.2024\""), std::string::npos) << lines[2];
}

} // namespace

namespace {

TEST(ImapFaults, AListingWithoutInboxIsNoListing)
{
    ScriptedServer server(kGreeting, {ok(), ok("* LIST () \"/\" Work\r\n")});
    CcxSocketImap imap;
    imap.setTimeout(1);
    ASSERT_TRUE(imap.Connect("127.0.0.1", server.port()));
    ASSERT_TRUE(imap.Login("user", "pass"));
    EXPECT_FALSE(imap.ListMailboxes(std::string()));
    EXPECT_EQ(imap.GetError(), CcxImapConnectionLost);
    EXPECT_NE(imap.lastErrorText().find("INBOX"), std::string::npos);
}

} // namespace
