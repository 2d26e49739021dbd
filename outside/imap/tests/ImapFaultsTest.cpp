// The IMAP engine against a scripted server, for what Dovecot will not do:
// drop the connection mid-answer, stall, send answers that cannot be parsed,
// refuse logins with other response codes, use another hierarchy separator.
// Every case must end in a failure with code 2 (or the right refusal code),
// within the time-out, without a crash. Only the stalls meet a short
// time-out; every other answer may take as long as a busy machine needs.

#include "imap/CcxSocketImap.h"
#include "testsupport/LogCapture.h"
#include "testsupport/MemoryLimit.h"
#include "testsupport/Polling.h"
#include "testsupport/ScriptedServer.h"
#include "testsupport/TestCertificates.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using scripted::Conversation;
using scripted::ScriptedServer;
using scripted::Step;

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

// A time-out (in seconds) that only a hang reaches, and the short one of a
// connection whose answer stalls (a time-out holds for the whole connection).
const int kPatient = int(testsupport::kHangLimit.count());
const int kStallTimeout = 2;

bool openSelected(CcxSocketImap &imap, const ScriptedServer &server, int timeout = kPatient)
{
    imap.setTimeout(timeout);
    return imap.Connect("127.0.0.1", server.port()) && imap.Login("user", "pass") && imap.SelectMailbox("INBOX");
}

TEST(ImapFaults, DroppedOrStalledConnectionFailsWithCode2InTime)
{
    const std::string partial = "* 1 FETCH (UID 1 BODY[] {100}\r\npart";
    const struct {
        const char *name;
        std::vector<Step> tail;
        const char *text;
        int timeout;
    } cases[] = {
        {"closed mid-literal", {{partial, Step::ReplyThenClose}}, "closed the connection", kPatient},
        {"closed before answering", {{"", Step::ReplyThenClose}}, "closed the connection", kPatient},
        {"stalled", {{"", Step::Stall}}, "no answer", kStallTimeout},
        // The step after the partial answer waits for a line the client never sends.
        {"stalled mid-answer", {{partial}, {"", Step::Stall}}, "no answer", kStallTimeout},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server(kGreeting, selected(c.tail));
        CcxSocketImap imap;
        ASSERT_TRUE(openSelected(imap, server, c.timeout)) << imap.lastErrorText();
        EXPECT_FALSE(imap.FetchUIDAsMime(1));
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
        {"bye mid-fetch", "* 1 FETCH (UID 1 BODY[] {10}\r\n01234* BYE going away\r\n"},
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
        imap.setTimeout(kStallTimeout);  // the cut greeting ("* OK") stalls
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
        imap.setTimeout(kPatient);
        ASSERT_TRUE(imap.Connect("127.0.0.1", server.port()));
        EXPECT_FALSE(imap.Login("user", "pass"));
        EXPECT_EQ(imap.GetError(), c.code) << imap.lastErrorText();
    }
}

TEST(ImapFaults, LineBreaksInCredentialsNeverReachTheServer)
{
    ScriptedServer server(kGreeting, {ok()});
    CcxSocketImap imap;
    imap.setTimeout(kPatient);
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
    // Only the abort (or the test's hang-up) can end the wait: the
    // connection's time-out lies far beyond the hang limit.
    ASSERT_TRUE(openSelected(imap, server, 10 * kPatient));
    std::thread aborter([&] {
        ASSERT_TRUE(testsupport::pollUntil([&] { return server.received().size() >= 3; }));  // the NOOP is out
        imap.Abort();
    });
    bool answered = true;
    EXPECT_TRUE(testsupport::endsUnaided([&] { answered = imap.Noop(); }, [&] { server.hangUp(); }));
    aborter.join();
    EXPECT_FALSE(answered);
    EXPECT_EQ(imap.GetError(), CcxImapConnectionLost);
}

TEST(ImapFaults, NamesTravelInTheServersSeparator)
{
    ScriptedServer server(kGreeting,
                          {ok(), ok("* LIST () \".\" \"\"\r\n"), ok("* 0 EXISTS\r\n"),
                           ok("* LIST () \".\" INBOX\r\n* LIST () \".\" INBOX.Work.2024\r\n"
                              "* LIST (\\Noselect) \".\" Hidden\r\n* LIST () \".\" \"bad\\\"name\"\r\n")});
    CcxSocketImap imap;
    imap.setTimeout(kPatient);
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

std::string wholeOf(unsigned uid, const std::string &flags = "")
{
    const std::string text = "Subject: m" + std::to_string(uid) + "\r\n\r\nbody\r\n";
    return "* " + std::to_string(uid) + " FETCH (UID " + std::to_string(uid) + " RFC822.SIZE " + std::to_string(text.size())
           + " FLAGS (" + flags + ") BODY[] {" + std::to_string(text.size()) + "}\r\n" + text + ")\r\n";
}

TEST(ImapFaults, WholeMessagesComeAskByAskAsEachAnswerCompletes)
{
    // The sizes first, then two asks in one write, the second completed
    // first with a message of the first inside it: each ask is handed over
    // whole when its answer completes. Flag news without a text, a UID not
    // asked and a NIL text are passed over. A refused ask fails the call
    // once every answer is read; what was handed over stays handed over.
    const std::string sizes = "* 1 FETCH (UID 1 RFC822.SIZE 30 FLAGS (\\Seen))\r\n* 3 FETCH (UID 3 RFC822.SIZE 40 FLAGS ())\r\n"
                              "* 2 FETCH (UID 9 FLAGS ())\r\n{tag} OK done\r\n";
    const struct {
        const char *name;
        std::string first, second;
        bool fetched;
    } cases[] = {
        // LOGIN 1, SELECT 2, the sizes 3: the first ask is 4.
        {"second ask first", "", wholeOf(3) + wholeOf(1, "\\Seen \\Flagged") + "{tag} OK done\r\n" + wholeOf(2) +
                                     "* 9 FETCH (UID 9 FLAGS (\\Seen))\r\n* 5 FETCH (UID 5 BODY[] NIL)\r\n4 OK done\r\n",
         true},
        {"first ask refused", "", wholeOf(3) + "{tag} OK done\r\n4 NO [UNAVAILABLE] try later\r\n", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server(kGreeting, selected({Step::on("{tag} UID FETCH 1:3 (UID RFC822.SIZE FLAGS)", sizes),
                                                   Step::on("4 UID FETCH 1:2,5 (UID RFC822.SIZE FLAGS BODY.PEEK[])", c.first),
                                                   Step::on("5 UID FETCH 3 (UID RFC822.SIZE FLAGS BODY.PEEK[])", c.second),
                                                   Step::on("{tag} NOOP", "{tag} OK done\r\n")}));
        CcxSocketImap imap;
        ASSERT_TRUE(openSelected(imap, server)) << imap.lastErrorText();
        auto sized = imap.FetchSizes({3, 1, 2});
        ASSERT_TRUE(sized) << imap.lastErrorText();
        ASSERT_EQ(sized->get_MessageCount(), 2);
        EXPECT_EQ(sized->GetEmail(0)->getSizeOfMime(), 30u);
        EXPECT_TRUE(sized->GetEmail(0)->getSeen());
        EXPECT_EQ(sized->GetEmail(1)->getUID(), 3u);

        std::vector<std::pair<size_t, std::vector<uint64_t>>> handed;
        std::string firstText;
        const bool fetched = imap.FetchMessages({{2, 1, 5}, {3}}, [&](size_t ask, std::vector<CcxEmail> &messages) {
            std::vector<uint64_t> uids;
            for (CcxEmail &m : messages) {
                uids.push_back(m.getUID());
                if (m.getUID() == 1) {
                    firstText = m.getMime();
                    EXPECT_TRUE(m.getSeen() && m.getStar());
                }
            }
            handed.emplace_back(ask, uids);
        });
        EXPECT_EQ(fetched, c.fetched) << imap.lastErrorText();
        if (c.fetched) {
            EXPECT_EQ(handed, (std::vector<std::pair<size_t, std::vector<uint64_t>>>{{1, {3}}, {0, {1, 2}}}));
            EXPECT_EQ(firstText, "Subject: m1\r\n\r\nbody\r\n");
        } else {
            EXPECT_EQ(handed, (std::vector<std::pair<size_t, std::vector<uint64_t>>>{{1, {3}}}));
            EXPECT_EQ(imap.GetError(), CcxImapRefused);
        }
        EXPECT_TRUE(imap.Noop()) << imap.lastErrorText();
    }
}

} // namespace

namespace {

TEST(ImapFaults, AListingWithoutInboxIsNoListing)
{
    ScriptedServer server(kGreeting, {ok(), ok("* LIST () \"/\" Work\r\n")});
    CcxSocketImap imap;
    imap.setTimeout(kPatient);
    ASSERT_TRUE(imap.Connect("127.0.0.1", server.port()));
    ASSERT_TRUE(imap.Login("user", "pass"));
    EXPECT_FALSE(imap.ListMailboxes(std::string()));
    EXPECT_EQ(imap.GetError(), CcxImapConnectionLost);
    EXPECT_NE(imap.lastErrorText().find("INBOX"), std::string::npos);
}

} // namespace

namespace {

// Capability names are atoms: any case holds.
const char *const kStartTlsGreeting = "* OK [CAPABILITY IMAP4rev1 StartTLS LOGINDISABLED] ready\r\n";

TEST(ImapSecurity, AFailedUpgradeEndsTheConnectionWithoutFallingBack)
{
    const struct {
        const char *name;
        Step answer;
        const char *text;
    } cases[] = {
        {"refused", Step::on("{tag} STARTTLS", "{tag} NO not today\r\n"), "STARTTLS refused"},
        {"no handshake", Step::on("{tag} STARTTLS", "{tag} OK begin\r\n", Step::ReplyThenClose), "TLS handshake"},
        // A line after the agreement was not protected by TLS: it may be forged.
        {"injected", Step::on("{tag} STARTTLS", "{tag} OK begin\r\n* OK [CAPABILITY IMAP4rev1] forged\r\n"),
         "before the TLS handshake"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server(kStartTlsGreeting, {c.answer, Step::on("{tag} LOGOUT", "")});
        CcxSocketImap imap;
        imap.setTimeout(kPatient);
        EXPECT_FALSE(imap.Connect("127.0.0.1", server.port()));
        EXPECT_EQ(imap.GetError(), CcxImapConnectionLost);
        EXPECT_NE(imap.lastErrorText().find(c.text), std::string::npos) << imap.lastErrorText();
        EXPECT_FALSE(imap.Login("user", "secret"));
        EXPECT_EQ(server.received().size(), 1u); // STARTTLS, then nothing: no LOGIN, no LOGOUT
    }
}

TEST(ImapSecurity, NoLoginWhereTheServerDisablesItWithoutTls)
{
    // A plain connection whose server offers no STARTTLS but says LOGINDISABLED.
    ScriptedServer server("* OK [CAPABILITY IMAP4rev1 LOGINDISABLED] ready\r\n", {Step::on("{tag} NOOP", "{tag} OK done\r\n")});
    CcxSocketImap imap;
    imap.setTimeout(kPatient);
    ASSERT_TRUE(imap.Connect("127.0.0.1", server.port())) << imap.lastErrorText();
    EXPECT_FALSE(imap.Login("user", "secret"));
    EXPECT_EQ(imap.GetError(), CcxImapRefused);
    EXPECT_NE(imap.lastErrorText().find("TLS"), std::string::npos) << imap.lastErrorText();
    EXPECT_TRUE(imap.Noop()); // still connected, and no LOGIN went out
    EXPECT_EQ(server.received().size(), 1u);
}

TEST(ImapSecurity, CapabilitiesAreAskedWhenTheGreetingHasNone)
{
    ScriptedServer server("* OK ready\r\n",
                          {Step::on("{tag} CAPABILITY", "* CAPABILITY IMAP4rev1\r\n{tag} OK done\r\n"),
                           Step::on("{tag} LOGIN", "{tag} OK done\r\n")});
    CcxSocketImap imap;
    imap.setTimeout(kPatient);
    ASSERT_TRUE(imap.Connect("127.0.0.1", server.port())) << imap.lastErrorText();
    EXPECT_TRUE(imap.Login("user", "pass")) << imap.lastErrorText(); // no STARTTLS offered: plain login
}

TEST(ImapSecurity, PasswordsAndLoginLinesNeverReachTheLog)
{
    testsupport::LogCapture log;
    {
        ScriptedServer server(kGreeting, {Step::on("{tag} LOGIN", "{tag} NO [AUTHENTICATIONFAILED] wrong\r\n"),
                                          Step::on("{tag} LOGIN", "{tag} OK done\r\n"), {"", Step::Stall}});
        CcxSocketImap imap;
        imap.setTimeout(kStallTimeout);
        ASSERT_TRUE(imap.Connect("127.0.0.1", server.port()));
        EXPECT_FALSE(imap.Login("user", "first-Secret"));
        EXPECT_TRUE(imap.Login("user", "second-Secret"));
        EXPECT_FALSE(imap.Noop()); // a failure, so the engine has something to log
    }
    const std::string logged = log.text();
    EXPECT_FALSE(logged.empty());
    EXPECT_EQ(logged.find("Secret"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("LOGIN \""), std::string::npos) << logged;
}

TEST(ImapFaults, AFailedCommandCostsOneTimeOutAndNoLogout)
{
    // The first connection stalls; the engine closes it at once, says
    // nothing more on it, and a new Connect reaches the next conversation.
    ScriptedServer server({Conversation{kGreeting, selected({{"", Step::Stall}})},
                           Conversation{kGreeting, {Step::on("{tag} NOOP", "{tag} OK done\r\n")}}});
    auto imap = std::make_unique<CcxSocketImap>();
    ASSERT_TRUE(openSelected(*imap, server, kStallTimeout));
    EXPECT_FALSE(imap->Noop());
    EXPECT_NE(imap->lastErrorText().find("no answer"), std::string::npos) << imap->lastErrorText();
    imap->setTimeout(kPatient);
    ASSERT_TRUE(imap->Connect("127.0.0.1", server.port())) << imap->lastErrorText();
    EXPECT_TRUE(imap->Noop());
    imap.reset(); // the destructor closes without logging out
    for (const std::string &line : server.received())
        EXPECT_EQ(line.find("LOGOUT"), std::string::npos) << line;
    EXPECT_EQ(server.connections(), 2);
}

// What a hostile server sends after INBOX is selected, and how the fetch of
// UID 1 must end: with code 2 and the given text (not a time-out), with the
// client's memory growing by less than 64 MiB.
struct Hostile {
    const char *name;
    std::string reply;
    const char *text;
};

TEST(ImapFaults, HostileAnswersEndInAnErrorWithBoundedMemory)
{
    const Hostile cases[] = {
        {"literal of 4 GiB", "* 1 FETCH (UID 1 BODY[] {4294967296}\r\n", "announced an answer of 4294967296 bytes"},
        {"literal of 2^64", "* 1 FETCH (UID 1 BODY[] {18446744073709551616}\r\n", "announced an answer"},
        {"line of 100 MiB", "* 1 FETCH (UID 1 BODY[] \"" + std::string(100u << 20, 'x'), "line longer than"},
    };
    for (const Hostile &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server(kGreeting, selected({{c.reply}, {"", Step::Stall}}));
        const auto text = testsupport::runUnderMemoryLimit(64u << 20, [&] {
            CcxSocketImap imap;
            if (!openSelected(imap, server, 30))
                return "not selected: " + imap.lastErrorText();
            if (imap.FetchUIDAsMime(1))
                return std::string("fetched");
            return std::to_string(imap.GetError()) + " " + imap.lastErrorText();
        });
        ASSERT_TRUE(text) << "the client died";
        EXPECT_EQ(text->rfind("2 ", 0), 0u) << *text;
        EXPECT_NE(text->find(c.text), std::string::npos) << *text;
    }
}

TEST(ImapFaults, RunningOutOfMemoryIsToldAsSuch)
{
    // A literal within the answer budget, but more than this client may take.
    const std::string reply = "* 1 FETCH (UID 1 BODY[] {104857600}\r\n" + std::string(100u << 20, 'x') + ")\r\n{tag} OK done\r\n";
    ScriptedServer server(kGreeting, selected({{reply}}));
    const auto text = testsupport::runUnderMemoryLimit(48u << 20, [&] {
        CcxSocketImap imap;
        if (!openSelected(imap, server, 30))
            return "not selected: " + imap.lastErrorText();
        return imap.FetchUIDAsMime(1) ? std::string("fetched") : imap.lastErrorText();
    });
    ASSERT_TRUE(text) << "the client died";
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_NE(text->find("out of memory"), std::string::npos) << *text;
#endif
}

TEST(ImapFaults, OddMailboxNamesAreHandedOnAsNames)
{
    // Names a local path must never be made of, and broken modified UTF-7:
    // the engine hands them on unchanged; the core's codec deals with them.
    // A name with a NUL byte is left out, not cut at the NUL.
    const std::string nul("* LIST () \"/\" {7}\r\nWo\0rk/x\r\n", 28);
    ScriptedServer server(kGreeting, {ok(), ok("* LIST () \"/\" INBOX\r\n* LIST () \"/\" \"../../etc\"\r\n" + nul
                                                + "* LIST () \"/\" \"&Jjo-&-&AB\"\r\n")});
    CcxSocketImap imap;
    imap.setTimeout(kPatient);
    ASSERT_TRUE(imap.Connect("127.0.0.1", server.port()));
    ASSERT_TRUE(imap.Login("user", "pass"));
    auto list = imap.ListMailboxes(std::string());
    ASSERT_TRUE(list) << imap.lastErrorText();
    ASSERT_EQ(list->get_Count(), 3);
    EXPECT_EQ(list->getName(1), "../../etc");
    EXPECT_EQ(list->getName(2), "&Jjo-&-&AB");
}

} // namespace

namespace {

std::string headerOf(unsigned uid)
{
    return "* " + std::to_string(uid) + " FETCH (UID " + std::to_string(uid) + " RFC822.SIZE 20 FLAGS (\\Seen) BODY[HEADER] {9}\r\nSubj: " +
           std::to_string(uid % 10) + "\r\n)\r\n";
}

TEST(ImapFaults, HeadersOfALargeMailboxComeInBatches)
{
    // 2500 messages, UID 500 missing: three batches of at most 1000 UIDs,
    // each its own answer.
    std::string search = "* SEARCH";
    for (unsigned uid = 1; uid <= 2501; ++uid)
        if (uid != 500)
            search += " " + std::to_string(uid);
    ScriptedServer server(kGreeting, {ok(), ok("* 2500 EXISTS\r\n"), Step::on("{tag} UID SEARCH UID 1:*", search + "\r\n{tag} OK done\r\n"),
                                      Step::on("{tag} UID FETCH 1:499,501:1001 ", headerOf(1) + "{tag} OK done\r\n"),
                                      Step::on("{tag} UID FETCH 1002:2001 ", headerOf(1500) + "{tag} OK done\r\n"),
                                      Step::on("{tag} UID FETCH 2002:2501 ", headerOf(2501) + "{tag} OK done\r\n")});
    CcxSocketImap imap;
    ASSERT_TRUE(openSelected(imap, server)) << imap.lastErrorText();
    auto bundle = imap.FetchHeaders(1, 0);
    ASSERT_TRUE(bundle) << imap.lastErrorText();
    ASSERT_EQ(bundle->get_MessageCount(), 3);
    EXPECT_EQ(bundle->GetEmail(0)->getUID(), 1u);
    EXPECT_EQ(bundle->GetEmail(1)->getUID(), 1500u);
    EXPECT_EQ(bundle->GetEmail(2)->getUID(), 2501u);
    EXPECT_TRUE(bundle->GetEmail(2)->getSeen());
}

TEST(ImapFaults, AHeaderFetchThatLosesTheSessionFailsWithCode2)
{
    // The session closes under the engine's own reading: the answer cut
    // short, a BYE, an answer that cannot be read, a tag never sent.
    const std::pair<const char *, std::string> cases[] = {
        {"closed mid-literal", "* 1 FETCH (UID 1 BODY[HEADER] {100}\r\npart"},
        {"bye", headerOf(1) + "* BYE going away\r\n"},
        {"unreadable", "* 1 FETCH (UID 1 BODY[HEADER] {3}\r\nabc\r\n{tag} OK done\r\n"},
        {"another tag", "x99 OK done\r\n"},
    };
    for (const auto &[name, reply] : cases) {
        SCOPED_TRACE(name);
        ScriptedServer server(kGreeting, selected({{reply, Step::ReplyThenClose}}));
        CcxSocketImap imap;
        ASSERT_TRUE(openSelected(imap, server)) << imap.lastErrorText();
        EXPECT_FALSE(imap.FetchHeaders(1, 0));
        EXPECT_EQ(imap.GetError(), CcxImapConnectionLost) << imap.lastErrorText();
        EXPECT_FALSE(imap.Noop());
    }
}

TEST(ImapFaults, AReceivePassBlockAsksItsOwnUids)
{
    // In a large mailbox the block's NOOP, search and fetch go out together;
    // the fetch names the block's UIDs. A refused NOOP fails nothing, and a
    // block whose one UID is gone gives an empty bundle.
    ScriptedServer server(kGreeting, {ok(), ok("* 2500 EXISTS\r\n"), Step::on("{tag} NOOP", "{tag} NO busy\r\n"),
                                      Step::on("{tag} UID SEARCH UID 1001:2000", "* SEARCH 1001 1003\r\n{tag} OK done\r\n"),
                                      Step::on("{tag} UID FETCH 1001,1003:2000 ", headerOf(1003) + "{tag} OK done\r\n"),
                                      Step::on("{tag} NOOP", "{tag} OK done\r\n"),
                                      Step::on("{tag} UID FETCH 7 ", "{tag} OK done\r\n")});
    CcxSocketImap imap;
    ASSERT_TRUE(openSelected(imap, server)) << imap.lastErrorText();
    std::vector<uint64_t> block{1001};
    for (uint64_t uid = 1003; uid <= 2000; ++uid)
        block.push_back(uid);
    auto bundle = imap.FetchHeaderBlock(block);
    ASSERT_TRUE(bundle) << imap.lastErrorText();
    ASSERT_EQ(bundle->get_MessageCount(), 1);
    EXPECT_EQ(bundle->GetEmail(0)->getUID(), 1003u);
    auto none = imap.FetchHeaderBlock({7});
    ASSERT_TRUE(none) << imap.lastErrorText();
    EXPECT_EQ(none->get_MessageCount(), 0);
    std::vector<uint64_t> tooMany(1001);
    for (size_t i = 0; i < tooMany.size(); ++i)
        tooMany[i] = i + 1;
    EXPECT_FALSE(imap.FetchHeaderBlock(tooMany));
    EXPECT_EQ(imap.GetError(), CcxImapBadArgument);
}

TEST(ImapFaults, ReceivePassBlocksAreAskedTogetherAndHandedAsAnswered)
{
    // Two blocks: each block's NOOP, search and fetch, in turn. A header that
    // comes in the other block's answer goes with its own block; a block is
    // handed once its fetch is answered; a refused fetch fails the call
    // after every answer is read, the blocks handed before staying handed,
    // and the session stays in step.
    ScriptedServer server(kGreeting,
                          {ok(), ok("* 2500 EXISTS\r\n"), Step::on("{tag} NOOP", "{tag} OK done\r\n"),
                           Step::on("{tag} UID SEARCH UID 2001:2002", "* SEARCH 2001 2002\r\n{tag} OK done\r\n"),
                           Step::on("{tag} UID FETCH 2001:2002 ",
                                    headerOf(2002) + headerOf(1001) + headerOf(2001) + "{tag} OK done\r\n"),
                           Step::on("{tag} NOOP", "{tag} OK done\r\n"),
                           Step::on("{tag} UID SEARCH UID 1001:1002", "* SEARCH 1001\r\n{tag} OK done\r\n"),
                           Step::on("{tag} UID FETCH 1001:1002 ", "{tag} OK done\r\n"),
                           Step::on("{tag} NOOP", "{tag} OK done\r\n"),
                           Step::on("{tag} UID SEARCH UID 1:2", "{tag} OK done\r\n"),
                           Step::on("{tag} UID FETCH 1:2 ", "{tag} NO busy\r\n"),
                           Step::on("{tag} NOOP", "{tag} OK done\r\n")});
    CcxSocketImap imap;
    ASSERT_TRUE(openSelected(imap, server)) << imap.lastErrorText();
    std::vector<std::pair<size_t, std::vector<uint64_t>>> handed;
    const bool fetched = imap.FetchHeaderBlocks({{2001, 2002}, {1001, 1002}, {1, 2}},
                                                [&](size_t block, std::unique_ptr<CcxEmailBundle> &headers) {
                                                    std::vector<uint64_t> uids;
                                                    for (int i = 0; i < headers->get_MessageCount(); ++i)
                                                        uids.push_back(headers->GetEmail(i)->getUID());
                                                    std::sort(uids.begin(), uids.end());
                                                    handed.emplace_back(block, uids);
                                                });
    EXPECT_FALSE(fetched);
    EXPECT_EQ(imap.GetError(), CcxImapRefused) << imap.lastErrorText();
    using Handed = std::vector<std::pair<size_t, std::vector<uint64_t>>>;
    EXPECT_EQ(handed, (Handed{{0, {2001, 2002}}, {1, {1001}}}));
    EXPECT_TRUE(imap.Noop()) << imap.lastErrorText();
}

TEST(ImapFaults, PipelinedBatchesMayAnswerSideBySide)
{
    // The three fetches go out together, and a server may run them side by
    // side: a message in the answer of another batch is still taken, and the
    // fetches may complete in any order. A batch the server refuses fails the
    // call once every answer is read, so the session is still in step for
    // the next command.
    std::string search = "* SEARCH";
    for (unsigned uid = 1; uid <= 2500; ++uid)
        search += " " + std::to_string(uid);
    search += "\r\n{tag} OK done\r\n";
    // The engine numbers its commands: LOGIN 1, SELECT 2, SEARCH 3, so the
    // second fetch is 5 (checked below).
    const struct {
        const char *name;
        std::string second, third;
        bool fetched;
    } cases[] = {
        {"answered side by side", "{tag} OK done\r\n", "{tag} OK done\r\n", true},
        {"completed out of order", "", "{tag} OK done\r\n5 OK done\r\n", true},
        {"second batch refused", "{tag} NO [UNAVAILABLE] try later\r\n", "{tag} OK done\r\n", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server(kGreeting, {ok(), ok("* 2500 EXISTS\r\n"), Step::on("{tag} UID SEARCH UID 1:*", search),
                                          Step::on("{tag} UID FETCH 1:1000 ", headerOf(1) + headerOf(1500) + "{tag} OK done\r\n"),
                                          Step::on("5 UID FETCH 1001:2000 ", c.second),
                                          Step::on("{tag} UID FETCH 2001:2500 ", "* 2600 EXISTS\r\n" + headerOf(2500) + c.third),
                                          Step::on("{tag} NOOP", "{tag} OK done\r\n")});
        CcxSocketImap imap;
        ASSERT_TRUE(openSelected(imap, server)) << imap.lastErrorText();
        auto bundle = imap.FetchHeaders(1, 0);
        if (c.fetched) {
            ASSERT_TRUE(bundle) << imap.lastErrorText();
            ASSERT_EQ(bundle->get_MessageCount(), 3);
            EXPECT_EQ(bundle->GetEmail(1)->getUID(), 1500u);
            EXPECT_EQ(bundle->GetEmail(1)->getHeader(), "Subj: 0\r\n");
            EXPECT_EQ(bundle->GetEmail(1)->getSizeOfMime(), 20u);
        } else {
            EXPECT_FALSE(bundle);
            EXPECT_EQ(imap.GetError(), CcxImapRefused);
            EXPECT_NE(imap.lastErrorText().find("try later"), std::string::npos) << imap.lastErrorText();
        }
        EXPECT_TRUE(imap.Noop()) << imap.lastErrorText();
    }
}

} // namespace

namespace {

TEST(ImapSecurity, ImplicitTlsAndStartTlsCheckTheCertificateAlike)
{
    const testsupport::CertificateCases certificates;
    for (const bool implicit : {true, false}) {
        for (const auto &c : certificates.cases()) {
            SCOPED_TRACE(std::string(implicit ? "implicit TLS, " : "STARTTLS, ") + c.name);
            std::vector<Step> steps;
            if (!implicit) {
                steps.push_back(Step::on("{tag} STARTTLS", "{tag} OK begin\r\n", Step::ReplyThenTls));
                steps.push_back(Step::on("{tag} CAPABILITY", "* CAPABILITY IMAP4rev1\r\n{tag} OK done\r\n"));
            }
            steps.push_back(Step::on("{tag} LOGIN", "{tag} OK done\r\n"));
            ScriptedServer server({Conversation::tls(c.pair.certificate, c.pair.key, implicit,
                                                     implicit ? kGreeting : kStartTlsGreeting, steps)});
            CcxSocketImap imap;
            imap.setSsl(implicit);
            imap.setTimeout(kPatient);
            const bool connected = imap.Connect("localhost", server.port());
            if (*c.text == 0) {
                ASSERT_TRUE(connected) << imap.lastErrorText();
                // Over TLS: LOGINDISABLED was said in plain and no longer holds.
                EXPECT_TRUE(imap.Login("user", "pass")) << imap.lastErrorText();
                continue;
            }
            EXPECT_FALSE(connected);
            EXPECT_EQ(imap.GetError(), CcxImapConnectionLost);
            EXPECT_NE(imap.lastErrorText().find(c.text), std::string::npos) << imap.lastErrorText();
            EXPECT_FALSE(imap.Login("user", "pass"));
            for (const std::string &line : server.received())
                EXPECT_EQ(line.find("LOGIN"), std::string::npos) << line;
        }
    }
}

} // namespace
