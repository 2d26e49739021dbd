// The mail agent: folder listings and account errors reported through the
// callback, and a shutdown that never waits for a slow server.

#include "testsupport/ScriptedServer.h"
#include "imap/mailAgent.h"
#include "testservers/TestServers.h"
#include "testsupport/TempDir.h"
#include "testsupport/TestCertificates.h"

#include <gtest/gtest.h>

#include "imap/CcxSocketImap.h"
#include "testsupport/Polling.h"

#include <chrono>
#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>

namespace {

using namespace std::chrono_literals;
using testservers::TestServers;

// One callback call, copied into plain values so a test can read it long after the call has
// returned. Fields that a code does not deliver keep their defaults, and the tests compare against
// those defaults too.
struct Event {
    int code = 0;
    std::string account;
    // Being an ordered map, it can be compared whole with an expected map, so a missing folder and
    // a surplus one both fail the test.
    std::map<std::string, std::pair<int, int64_t>> folders; // name -> (flag, count)
    int error = 0;
    // events 2, 3, 4, 9, 11
    std::string uid;
    std::string folderPath;
    std::string command;
    // Stays -1 when the callback gets no extra pointer, which tells "no value given" apart from
    // status 0. The expected lists below rely on this for listings and expunged mails.
    int value = -1; // status (2 to 4) or flag change (11)
};

// Guards the event list. The test body blocks while it waits, so the agent has to deliver its
// events from another thread.
std::mutex eventsMutex;
std::condition_variable eventsChanged;
// Holds the events of all accounts in arrival order. It is emptied only in SetUp, so within one
// test the counts keep growing and the waits below name totals, not new events.
std::vector<Event> events;

// The callback given to the agent. The code decides what the two untyped pointers refer to, so
// each cast below sits behind a check of the code. Everything is copied, and no pointer from the
// agent is kept.
void collect(int code, void *data, const char *account, void *extra)
{
    Event e;
    e.code = code;
    e.account = account ? account : "";
    if (code == kAgentListed && data)
        for (const auto &entry : *static_cast<MailBox *>(data))
            e.folders[entry.first] = {entry.second->flag, entry.second->count};
    if (code == kAgentAccountError && extra)
        e.error = *static_cast<int *>(extra);
    // For these five codes the data is one ImapAgentEvent. The extra pointer is optional here, and
    // without it the value keeps its -1.
    if (code == kAgentFolderCreated || code == kAgentFolderRenamed || code == kAgentFolderDeleted
        || code == kAgentMailExpunged || code == kAgentFlagsChanged) {
        const auto *record = static_cast<ImapAgentEvent *>(data);
        e.uid = record->uid.toStdString();
        e.folderPath = record->folderPath.toStdString();
        e.command = record->command.toStdString();
        if (extra)
            e.value = *static_cast<int *>(extra);
    }
    // Taken only once the event is complete, so the copying above does not hold up a waiting test.
    // Waiters check their condition under the same mutex, so an event cannot slip in between their
    // check and their sleep.
    std::lock_guard<std::mutex> lock(eventsMutex);
    events.push_back(e);
    eventsChanged.notify_all();
}

// The first event for `account` after `skip` earlier ones (none when it hangs).
std::optional<Event> eventFor(const std::string &account, size_t skip = 0)
{
    std::unique_lock<std::mutex> lock(eventsMutex);
    std::optional<Event> found;
    // The condition is tested before the first sleep, so an event that came earlier is found at
    // once. The account is compared first, so only its own events are counted: with skip 1 the
    // first match compares 0 with 1 and the second 1 with 1, which is the one returned.
    eventsChanged.wait_for(lock, testsupport::kHangLimit, [&] {
        size_t seen = 0;
        for (const Event &e : events)
            if (e.account == account && seen++ == skip) {
                found = e;
                return true;
            }
        return false;
    });
    // Still empty if the limit ran out, which is why callers assert on the result before reading
    // it.
    return found;
}

// Every event for `account` once `done` holds for them (or when it hangs).
std::vector<Event> eventsUntil(const std::string &account, const std::function<bool(const std::vector<Event> &)> &done)
{
    std::unique_lock<std::mutex> lock(eventsMutex);
    std::vector<Event> mine;
    // The condition sees the account's whole history each time, not just what is new. When the
    // limit runs out the events gathered so far are returned all the same, so callers must check
    // the contents themselves.
    eventsChanged.wait_for(lock, testsupport::kHangLimit, [&] {
        // The condition runs again at every wake-up; without this the earlier events would be
        // added twice.
        mine.clear();
        for (const Event &e : events)
            if (e.account == account)
                mine.push_back(e);
        return done(mine);
    });
    return mine;
}

size_t countOf(const std::vector<Event> &list, int code)
{
    // The standard count is signed; the cast lets callers compare it with unsigned numbers without
    // mixing signs.
    return static_cast<size_t>(std::count_if(list.begin(), list.end(), [&](const Event &e) { return e.code == code; }));
}

// The position of the first event of that code with that command (folder
// events) or UID and value (mail events); -1 when there is none.
int find(const std::vector<Event> &list, int code, const std::string &commandOrUid, int value = 0)
{
    for (size_t i = 0; i < list.size(); ++i) {
        const Event &e = list[i];
        if (e.code != code)
            continue;
        // Folder events match only with status 0, so one that reports a failure, or has no status
        // at all, counts as not found. The value argument plays no part here.
        if ((code == 2 || code == 3 || code == 4) && e.command == commandOrUid && e.value == 0)
            return static_cast<int>(i);
        if (code == 9 && e.uid == commandOrUid)
            return static_cast<int>(i);
        // One mail can have several flag events, so the UID alone is not enough and the kind of
        // change has to match as well.
        if (code == 11 && e.uid == commandOrUid && e.value == value)
            return static_cast<int>(i);
    }
    // Callers use the sign as the answer: at least 0 means reported, below 0 means not reported.
    // Two positions can also be compared to check the order of events.
    return -1;
}

// Waits until the scripted server has been sent `lines` lines.
void waitForLines(const scripted::ScriptedServer &server, size_t lines)
{
    // Returns without a verdict, even if the lines never come, so a test that depends on the exact
    // number asserts it afterwards. The count runs over all conversations of the server, not just
    // the current one.
    testsupport::pollUntil([&] { return server.received().size() >= lines; });
}

// All tests share the one agent instance, so each is bracketed by Init and UnInit to keep accounts
// and timers of one test out of the next.
class MailAgent : public ::testing::Test {
protected:
    void SetUp() override
    {
        {
            // The inner block releases the mutex before the agent is called, since the callback
            // takes the same mutex.
            std::lock_guard<std::mutex> lock(eventsMutex);
            events.clear();
        }
        agent->SetEventID(7);
        ASSERT_EQ(agent->Init(), 0);
        // Registered before any account is handed over, so that no event can be missed.
        ASSERT_EQ(agent->ImapRegisterCB(collect), 0);
    }
    // Some tests have already called UnInit themselves by the time this runs, so a second UnInit
    // in a row must remain allowed.
    void TearDown() override { agent->UnInit(); }

    // Hands over an account without the SSL flag. The agent may write to the last two arguments;
    // here it changes only the local copies, so tests that look at them call the agent directly. A
    // result of 0 means the hand-over was accepted; what became of the account arrives through the
    // callback.
    int handOver(const std::string &key, const std::string &password, int port, bool timed = false, int minutes = 0)
    {
        return agent->ImapAutoRListAcct(key, password, std::to_string(port), timed, minutes);
    }

    // The instance belongs to the agent class, so the fixture never deletes it.
    mailAgent *agent = mailAgent::GetInstance();
};

// The loopback servers' certificate is trusted for the tests that reach them.
TestServers &trustedServers()
{
    TestServers &servers = TestServers::instance();
    // The last argument replaces a value already set, which matters because the test with its own
    // Dovecot points the same variable at another certificate file.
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

    // The key names both login and server, and the agent gives it back as the account of its
    // events, which is how the tests tell accounts apart.
    const std::string key = me.login + "@" + servers.host();
    ASSERT_EQ(handOver(key, me.password, servers.imapPort()), 0);
    auto first = eventFor(key);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->code, 1);
    // Each pair is flag and message count, so INBOX with its two mails is {1, 2}. The parent
    // "Work" was never created by itself and must not be listed.
    EXPECT_EQ(first->folders, (std::map<std::string, std::pair<int, int64_t>>{{"INBOX", {1, 2}}, {"Work/2024", {1, 1}}}));

    // A new hand-over lists again at once.
    servers.createFolder(me, "Later");
    ASSERT_EQ(handOver(key, me.password, servers.imapPort()), 0);
    // Two listings in total: the one already seen and the one this hand-over causes.
    const auto both = eventsUntil(key, [](const std::vector<Event> &l) { return countOf(l, 1) >= 2; });
    ASSERT_EQ(countOf(both, 1), 2u);
    EXPECT_EQ(both.back().folders.count("Later"), 1u);
    // The new folder was told before the listing that holds it.
    EXPECT_EQ(find(both, 2, "Create Folder \"Later\""), static_cast<int>(both.size()) - 2);
}

TEST_F(MailAgent, ReportsAccountErrors)
{
    TestServers &servers = trustedServers();
    const testservers::Account me = servers.newAccount("agentfail");
    const std::string refused = me.login + "@" + servers.host();
    const std::string nobody = "other@127.0.0.1"; // nothing listens on port 1
    ASSERT_EQ(handOver(refused, "wrong", servers.imapPort(), true, 1), 0);
    // Both accounts are handed over before either result is awaited. Their events may arrive in
    // any order, since each wait looks only at its own account.
    ASSERT_EQ(handOver(nobody, "x", 1), 0);
    auto wrongPassword = eventFor(refused);
    ASSERT_TRUE(wrongPassword);
    EXPECT_EQ(wrongPassword->code, 8);
    // The number separates the causes: 2 is a refused login, while a server that cannot be reached
    // gives 6 below.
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
    // This overload takes the SSL flag after the port. It needs named variables for the last two
    // arguments because the agent can write to them.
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
    // Asks the server side whether the login came in encrypted, which the agent's own events would
    // not show.
    EXPECT_TRUE(servers.loggedInOverTls(me, "imap"));
}

TEST_F(MailAgent, ChecksTheCertificateOnEveryPath)
{
    // With the SSL flag (implicit TLS on any port) and without it (STARTTLS
    // when offered): a refused certificate is a server failure (7); a valid
    // one carries the login, here refused (2).
    const testsupport::CertificateCases certificates;
    // Gives every case its own account, user0, user1 and so on. The events are not cleared between
    // cases, so a repeated key would find the result of an earlier one.
    int n = 0;
    for (const bool implicit : {true, false}) {
        for (const auto &c : certificates.cases()) {
            SCOPED_TRACE(std::string(implicit ? "implicit TLS, " : "STARTTLS, ") + c.name);
            std::vector<scripted::Step> steps;
            // The STARTTLS command is answered in plain text and encryption starts after that
            // reply. The agent must then ask for the capabilities again, because those learnt
            // before encryption no longer count.
            if (!implicit) {
                steps.push_back(scripted::Step::on("{tag} STARTTLS", "{tag} OK begin\r\n", scripted::Step::ReplyThenTls));
                steps.push_back(scripted::Step::on("{tag} CAPABILITY", "* CAPABILITY IMAP4rev1\r\n{tag} OK done\r\n"));
            }
            // The login is refused on purpose: a good certificate then also ends in an account
            // error, and the number alone shows how far the agent came.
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
            // A case that carries a text is one whose certificate must be refused, giving 7.
            // Without a text the agent gets as far as the login and reports 2.
            EXPECT_EQ(event->error, *c.text ? 7 : 2);
        }
    }
}

TEST_F(MailAgent, SeesWhatAnotherClientChangesOnTheServer)
{
    TestServers &servers = trustedServers();
    // Makes one of the agent's minutes last 200 ms, so the one-minute interval below gives several
    // looks within the test.
    setenv("ORVANA_AGENT_MINUTE_MS", "200", 1);
    const testservers::Account me = servers.newAccount("agentwatch");
    servers.createFolder(me, "Old");
    servers.createFolder(me, "Gone");
    servers.createFolder(me, "Gone/Child");
    // The third mail starts out read, so that marking it unread later is a real change. The others
    // start unread and without a star.
    for (int i = 0; i < 4; ++i)
        servers.addMessage(me, "INBOX", "Subject: " + std::to_string(i) + "\r\n\r\nx\r\n",
                           i == 2 ? std::vector<std::string>{"\\Seen"} : std::vector<std::string>{});
    const std::string key = me.login + "@" + servers.host();
    ASSERT_EQ(handOver(key, me.password, servers.imapPort(), true, 1), 0);
    // The first look sets the baseline, the next finds nothing: listings only.
    const auto quiet = eventsUntil(key, [](const std::vector<Event> &list) { return countOf(list, 1) >= 2; });
    // More than two is fine, as the timer goes on while the test reads the list.
    ASSERT_GE(countOf(quiet, 1), 2u);
    for (const Event &e : quiet)
        EXPECT_EQ(e.code, 1) << e.command << e.uid;

    // Another client changes folders and mails.
    CcxSocketImap other;
    ASSERT_TRUE(other.Connect(servers.host(), servers.imapPort())) << other.lastErrorText();
    ASSERT_TRUE(other.Login(me.login, me.password));
    ASSERT_TRUE(other.CreateMailbox("Fresh"));
    ASSERT_TRUE(other.RenameMailbox("Old", "Renamed"));
    ASSERT_TRUE(other.DeleteMailbox("Gone/Child"));
    ASSERT_TRUE(other.DeleteMailbox("Gone"));
    ASSERT_TRUE(other.SelectMailbox("INBOX"));
    const auto all = other.Search("ALL");
    ASSERT_TRUE(all);
    const std::vector<uint64_t> uids = all->getMessageSet();
    ASSERT_EQ(uids.size(), 4u);
    // Events carry the UID as text, so the number is converted once here for all the comparisons
    // below.
    const auto uid = [&](size_t i) { return std::to_string(uids[i]); };
    // Each mail gets a different change: the first becomes read (value 1), the second starred (3),
    // the third unread (2), and the fourth is removed, which arrives as code 9.
    ASSERT_TRUE(other.SetFlag(uids[0], "SEEN", 1));
    ASSERT_TRUE(other.SetFlag(uids[1], "FLAGGED", 1));
    ASSERT_TRUE(other.SetFlag(uids[2], "SEEN", 0));
    ASSERT_TRUE(other.SetFlag(uids[3], "DELETED", 1));
    ASSERT_TRUE(other.Expunge());
    other.Logout();

    // The agent keeps looking while the other client works, so the changes may be spread over
    // several looks. The wait therefore asks for each expected event, not for a number of events
    // or listings.
    const auto seen = eventsUntil(key, [&](const std::vector<Event> &list) {
        return find(list, 2, "Create Folder \"Fresh\"") >= 0 && find(list, 3, "Rename Folder \"Old\" \"Renamed\"") >= 0
               && find(list, 4, "Delete Folder \"Gone\"") >= 0 && find(list, 9, uid(3)) >= 0
               && find(list, 11, uid(0), 1) >= 0 && find(list, 11, uid(1), 3) >= 0 && find(list, 11, uid(2), 2) >= 0;
    });
    // Repeats what the wait asked for, so that after a timeout the output names the event that is
    // missing.
    EXPECT_GE(find(seen, 2, "Create Folder \"Fresh\""), 0);
    EXPECT_GE(find(seen, 3, "Rename Folder \"Old\" \"Renamed\""), 0);
    const int child = find(seen, 4, "Delete Folder \"Gone/Child\"");
    const int parent = find(seen, 4, "Delete Folder \"Gone\"");
    EXPECT_GE(child, 0);
    EXPECT_GT(parent, child); // a folder's children go first
    // A rename is no deletion and creation.
    EXPECT_LT(find(seen, 4, "Delete Folder \"Old\""), 0);
    EXPECT_LT(find(seen, 2, "Create Folder \"Renamed\""), 0);
    const int expunged = find(seen, 9, uid(3));
    ASSERT_GE(expunged, 0);
    EXPECT_EQ(seen[expunged].folderPath, "INBOX");
    EXPECT_GE(find(seen, 11, uid(0), 1), 0); // read
    EXPECT_GE(find(seen, 11, uid(1), 3), 0); // starred
    EXPECT_GE(find(seen, 11, uid(2), 2), 0); // unread
    // Nothing contrary to what the server holds.
    EXPECT_LT(find(seen, 11, uid(0), 2), 0);
    EXPECT_LT(find(seen, 11, uid(1), 4), 0);
    EXPECT_LT(find(seen, 11, uid(2), 1), 0);
    // No other code may appear, above all no account error: the other client's work must not
    // disturb the agent's own connection.
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_TRUE(seen[i].code == 1 || seen[i].code == 2 || seen[i].code == 3 || seen[i].code == 4
                    || seen[i].code == 9 || seen[i].code == 11)
            << "code " << seen[i].code;
        // The folder events of a look come before its listing.
        if (seen[i].code >= 2 && seen[i].code <= 4 && i + 1 < seen.size()) {
            // What follows a folder event is another folder event or the listing, never a mail
            // event. The last entry is left out because its listing may not have arrived when the
            // list was copied.
            EXPECT_TRUE(seen[i + 1].code >= 1 && seen[i + 1].code <= 4) << "after " << seen[i].command;
        }
    }
}

TEST_F(MailAgent, ComparesUidsAndFlagsWhereTheServerLacksCondstore)
{
    const std::string greeting = "* OK [CAPABILITY IMAP4rev1] hi\r\n";
    // Scripts one whole look, eight commands from LOGIN to LOGOUT. The capabilities offer no
    // CONDSTORE, so the agent has to fetch the flags of all messages and compare them with the
    // last look.
    const auto look = [](const std::string &secondFolder, const std::string &messages,
                         const std::string &fetched) {
        return std::vector<scripted::Step>{
            scripted::Step::on("{tag} LOGIN", "{tag} OK logged in\r\n"),
            scripted::Step::on("{tag} LIST", "* LIST () \"/\" INBOX\r\n* LIST () \"/\" " + secondFolder + "\r\n{tag} OK done\r\n"),
            scripted::Step::on("{tag} CAPABILITY", "* CAPABILITY IMAP4rev1\r\n{tag} OK done\r\n"),
            scripted::Step::on("{tag} STATUS INBOX (MESSAGES UIDVALIDITY UIDNEXT)",
                               "* STATUS INBOX (MESSAGES " + messages + " UIDVALIDITY 7 UIDNEXT 4)\r\n{tag} OK done\r\n"),
            scripted::Step::on("{tag} STATUS " + secondFolder + " (MESSAGES UIDVALIDITY UIDNEXT)",
                               "* STATUS " + secondFolder + " (MESSAGES 0 UIDVALIDITY 9 UIDNEXT 1)\r\n{tag} OK done\r\n"),
            scripted::Step::on("{tag} SELECT INBOX", "* " + messages + " EXISTS\r\n{tag} OK [READ-WRITE] done\r\n"),
            scripted::Step::on("{tag} UID FETCH 1:* (UID FLAGS)", fetched + "{tag} OK done\r\n"),
            scripted::Step::on("{tag} LOGOUT", "* BYE bye\r\n{tag} OK done\r\n"),
        };
    };
    // One conversation for each look. UID 1 loses \Seen, UID 2 is gone, and UID 3 gains \Seen but
    // keeps \Flagged, so no star event is due. Old and New report the same UIDVALIDITY and are
    // both empty, and this must be taken for one rename.
    scripted::ScriptedServer server({
        scripted::Conversation(greeting, look("Old", "3",
                                              "* 1 FETCH (UID 1 FLAGS (\\Seen))\r\n* 2 FETCH (UID 2 FLAGS ())\r\n"
                                              "* 3 FETCH (UID 3 FLAGS (\\Flagged))\r\n")),
        scripted::Conversation(greeting, look("New", "2",
                                              "* 1 FETCH (UID 1 FLAGS ())\r\n"
                                              "* 2 FETCH (UID 3 FLAGS (\\Flagged \\Seen))\r\n")),
    });
    const std::string key = "user@127.0.0.1";
    ASSERT_EQ(handOver(key, "pass", server.port()), 0);
    ASSERT_EQ(countOf(eventsUntil(key, [](const std::vector<Event> &l) { return countOf(l, 1) >= 1; }), 1), 1u)
        << ::testing::PrintToString(server.received());
    // The baseline is set before the second hand-over starts the next look.
    waitForLines(server, 8);
    ASSERT_EQ(handOver(key, "pass", server.port()), 0);
    // Three mail events are due, one expunged mail and two flag changes. They come after the
    // second listing, so the wait covers the whole look.
    const auto seen = eventsUntil(key, [](const std::vector<Event> &l) { return countOf(l, 9) + countOf(l, 11) >= 3; });
    std::vector<std::tuple<int, std::string, std::string, int>> got;
    // A rename has its text in the command and a mail event has its place in the folder path; one
    // column holds whichever applies. Listings have neither.
    for (const Event &e : seen)
        got.emplace_back(e.code, e.uid, e.code == 3 ? e.command : e.folderPath, e.value);
    const std::vector<std::tuple<int, std::string, std::string, int>> expected{
        {1, "", "", -1},
        {3, "", "Rename Folder \"Old\" \"New\"", 0},
        {1, "", "", -1},
        {11, "1", "INBOX", 2}, // in UID order
        {9, "2", "INBOX", -1},
        {11, "3", "INBOX", 1},
    };
    // Compared as a whole, so a surplus event or a different order fails as well.
    EXPECT_EQ(got, expected);
}

// A Dovecot of the test's own, so stopping it harms no other test.
class OwnServers {
public:
    OwnServers()
    {
        // The script prepares the folder that TestServers is then built on, so the start has to
        // come first. If it fails there are no servers, and ok() must be checked before servers()
        // is used.
        m_ok = run("start");
        if (m_ok)
            m_servers = std::make_unique<TestServers>(m_dir.path());
    }
    // Its mailboxes may live under /tmp, outside the test's folder.
    ~OwnServers() { run("remove"); }
    bool ok() const { return m_ok; }
    TestServers &servers() { return *m_servers; }
    bool stop() { return run("stop"); }
    // Dovecot again on the same ports, with the same mail.
    bool restart()
    {
        // With -F Dovecot stays in the foreground, so the shell puts it in the background, and
        // setsid gives it a session of its own. A true result means only that it was launched; the
        // test learns from new listings that it answers again.
        const std::string command = "setsid /usr/sbin/dovecot -F -c '" + m_dir.path() + "/dovecot.conf' >/dev/null 2>&1 &";
        return std::system(command.c_str()) == 0;
    }

private:
    bool run(const char *what)
    {
        // The script path is a macro holding a string literal, joined with its neighbours when
        // compiling. Its output is discarded, so the exit status is all that tells success from
        // failure.
        const std::string command = std::string("/usr/bin/python3 " ORVANA_SERVERS_SCRIPT " ") + what + " '" + m_dir.path()
                                    + "' >/dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }
    // Declared first so that it is destroyed last. The destructor's body runs before any member
    // goes, so the folder still exists when "remove" needs it.
    testsupport::TempDir m_dir;
    bool m_ok = false;
    std::unique_ptr<TestServers> m_servers;
};

TEST_F(MailAgent, SurvivesItsServerStoppingAndComingBack)
{
    OwnServers own;
    ASSERT_TRUE(own.ok());
    TestServers &servers = own.servers();
    setenv("ORVANA_EXTRA_CA_FILE", servers.caFile().c_str(), 1);
    // With minutes of 50 ms, the one-second outage below leaves room for many looks.
    setenv("ORVANA_AGENT_MINUTE_MS", "50", 1);
    const testservers::Account me = servers.newAccount("outage");
    // Enough folders that a look takes a while, so the stop may fall inside one.
    for (int i = 0; i < 30; ++i)
        servers.createFolder(me, "F" + std::to_string(i));
    const std::string key = me.login + "@" + servers.host();
    ASSERT_EQ(handOver(key, me.password, servers.imapPort(), true, 1), 0);
    // Three listings show that the timer is running before the server is stopped.
    ASSERT_GE(countOf(eventsUntil(key, [](const std::vector<Event> &l) { return countOf(l, 1) >= 3; }), 1), 3u);

    ASSERT_TRUE(own.stop());
    const auto down = eventsUntil(key, [](const std::vector<Event> &l) { return countOf(l, 8) >= 1; });
    ASSERT_EQ(countOf(down, 8), 1u);
    std::this_thread::sleep_for(1s); // many failed looks, still one report
    ASSERT_TRUE(own.restart());
    // Taken from the list that ended with the error. Two listings more than this show that the
    // timer goes on after the outage and did not just succeed once.
    const size_t listedBefore = countOf(down, 1);
    const auto back = eventsUntil(key, [&](const std::vector<Event> &l) { return countOf(l, 1) >= listedBefore + 2; });
    EXPECT_GE(countOf(back, 1), listedBefore + 2);
    // The total is still one: the repeated failures during the outage added no second report.
    EXPECT_EQ(countOf(back, 8), 1u);
    // Nothing changed on the server: the outage makes no folder or mail events.
    for (const Event &e : back)
        EXPECT_TRUE(e.code == 1 || e.code == 8) << "code " << e.code << " " << e.command;
}

TEST_F(MailAgent, AnUnchangedFolderCostsOneShortCommandWithCondstore)
{
    // Every line the agent sends is checked: a look at an unchanged folder of
    // 100,000 messages is one EXAMINE, never a listing of its flags.
    const std::string greeting = "* OK [CAPABILITY IMAP4rev1 ENABLE CONDSTORE QRESYNC] hi\r\n";
    // The script of a look: four opening commands, the work given by the caller, and LOGOUT. The
    // caller picks the HIGHESTMODSEQ, which is how the agent learns whether anything in the folder
    // changed.
    const auto look = [](const std::string &modSeq, std::vector<scripted::Step> work) {
        std::vector<scripted::Step> steps{
            scripted::Step::on("{tag} LOGIN", "{tag} OK logged in\r\n"),
            scripted::Step::on("{tag} LIST", "* LIST () \"/\" INBOX\r\n{tag} OK done\r\n"),
            scripted::Step::on("{tag} ENABLE QRESYNC", "* ENABLED QRESYNC\r\n{tag} OK done\r\n"),
            scripted::Step::on("{tag} EXAMINE INBOX (CONDSTORE)",
                               "* 100000 EXISTS\r\n* OK [UIDVALIDITY 7] v\r\n* OK [UIDNEXT 100001] n\r\n"
                               "* OK [HIGHESTMODSEQ " + modSeq + "] m\r\n{tag} OK [READ-ONLY] done\r\n"),
        };
        steps.insert(steps.end(), work.begin(), work.end());
        steps.push_back(scripted::Step::on("{tag} LOGOUT", "* BYE bye\r\n{tag} OK done\r\n"));
        return steps;
    };
    // The baseline records 555. The second look finds 555 again and needs nothing more; the third
    // finds 560 and asks only for what changed since 555.
    scripted::ScriptedServer server({
        scripted::Conversation(greeting, look("555", {})), // the baseline
        scripted::Conversation(greeting, look("555", {})), // nothing changed
        scripted::Conversation(greeting, look("560", {
            scripted::Step::on("{tag} SELECT INBOX", "* 99998 EXISTS\r\n{tag} OK [READ-WRITE] done\r\n"),
            scripted::Step::on("{tag} UID FETCH 1:100000 (UID FLAGS) (CHANGEDSINCE 555 VANISHED)",
                               "* VANISHED (EARLIER) 41:42\r\n* 7 FETCH (UID 7 FLAGS (\\Seen) MODSEQ (560))\r\n"
                               "{tag} OK done\r\n"),
        })),
    });
    const std::string key = "user@127.0.0.1";
    size_t lines = 0;
    // The expected lines of each look: LOGIN, LIST, ENABLE, EXAMINE and LOGOUT make 5, and the
    // third adds SELECT and UID FETCH to make 7. The running total goes 5, 10, 17.
    for (size_t expected : {5u, 5u, 7u}) {
        ASSERT_EQ(handOver(key, "pass", server.port()), 0);
        lines += expected;
        waitForLines(server, lines);
        // The wait accepts more lines than asked for; this does not, so one extra command fails
        // the test.
        ASSERT_EQ(server.received().size(), lines) << ::testing::PrintToString(server.received());
    }
    // The range 41:42 becomes one event for each UID. The flags of UID 7 were never listed before,
    // so there is nothing to compare with and both states are told: read (1) and not starred (4).
    // These two come last, so waiting for them covers the rest.
    const auto seen = eventsUntil(key, [](const std::vector<Event> &l) { return countOf(l, 11) >= 2; });
    std::vector<std::tuple<int, std::string, int>> got;
    for (const Event &e : seen)
        got.emplace_back(e.code, e.uid, e.value);
    const std::vector<std::tuple<int, std::string, int>> expected{
        {1, "", -1}, {1, "", -1}, {1, "", -1}, {9, "41", -1}, {9, "42", -1}, {11, "7", 1}, {11, "7", 4},
    };
    EXPECT_EQ(got, expected);
    EXPECT_EQ(seen.back().folderPath, "INBOX");
}

TEST_F(MailAgent, UnInitDoesNotWaitForASlowAnswerToTheFolderWork)
{
    scripted::ScriptedServer server("* OK [CAPABILITY IMAP4rev1] hi\r\n", {
        scripted::Step::on("{tag} LOGIN", "{tag} OK logged in\r\n"),
        scripted::Step::on("{tag} LIST", "* LIST () \"/\" INBOX\r\n{tag} OK done\r\n"),
        scripted::Step::on("{tag} CAPABILITY", "* CAPABILITY IMAP4rev1\r\n{tag} OK done\r\n"),
        scripted::Step::on("{tag} STATUS INBOX", "* STATUS INBOX (MESSAGES 3 UIDVALIDITY 7 UIDNEXT 4)\r\n{tag} OK done\r\n"),
        scripted::Step::on("{tag} SELECT INBOX", "* 3 EXISTS\r\n{tag} OK done\r\n"),
        scripted::Step("", scripted::Step::Stall), // the flag listing gets no answer
    });
    ASSERT_EQ(handOver("user@127.0.0.1", "pass", server.port()), 0);
    // The sixth line is the flag listing that gets no answer, so UnInit is called while the agent
    // is waiting for it.
    waitForLines(server, 6);
    ASSERT_EQ(server.received().size(), 6u);
    // UnInit has to return by itself; hanging up is only there to free the agent if it does not.
    EXPECT_TRUE(testsupport::endsUnaided([&] { agent->UnInit(); }, [&] { server.hangUp(); }));
    std::lock_guard<std::mutex> lock(eventsMutex);
    // The one event shows that the listing is reported before the mails are looked at, so a slow
    // folder does not hold it back.
    ASSERT_EQ(events.size(), 1u); // the listing; an aborted look is no account error
    EXPECT_EQ(events[0].code, 1);
}

TEST_F(MailAgent, UnInitDoesNotWaitForASlowServer)
{
    scripted::ScriptedServer server("* OK ready\r\n", {{"", scripted::Step::Stall}});
    ASSERT_EQ(handOver("user@127.0.0.1", "pass", server.port()), 0);
    waitForLines(server, 1); // the login is on its way and gets no answer
    EXPECT_TRUE(testsupport::endsUnaided([&] { agent->UnInit(); }, [&] { server.hangUp(); }));
    std::lock_guard<std::mutex> lock(eventsMutex);
    // Unlike the test above, the look was stopped before the folders were known, so not even a
    // listing is due.
    EXPECT_TRUE(events.empty()); // an aborted listing is no account error
}

TEST_F(MailAgent, RefusesMalformedHandOvers)
{
    bool timed = true;
    int minutes = 0;
    // Three malformed inputs: a key without "@", a port that is no number, and a port above 65535.
    EXPECT_EQ(agent->ImapAutoRListAcct("no-at-sign", "x", "143", timed, minutes), -1);
    EXPECT_EQ(agent->ImapAutoRListAcct("a@host", "x", "port", timed, minutes), -1);
    EXPECT_EQ(agent->ImapAutoRListAcct("a@host", "x", "70000", timed, minutes), -1);
    // From here on the key and port are well formed, so the refusal can only come from the missing
    // Init.
    agent->UnInit();
    EXPECT_EQ(agent->ImapAutoRListAcct("a@127.0.0.1", "x", "1", timed, minutes), -1); // not initialised
    // Was 0 before. The agent writes the corrected interval back to the caller even though it
    // refused the hand-over.
    EXPECT_EQ(minutes, 1); // a timed hand-over waits at least a minute
    minutes = INT32_MAX;
    EXPECT_EQ(agent->ImapAutoRListAcct("a@127.0.0.1", "x", "1", timed, minutes), -1);
    // INT32_MAX is cut to 527040 minutes, again by a call that is refused.
    EXPECT_EQ(minutes, 366 * 24 * 60); // and at most a year
}

} // namespace
