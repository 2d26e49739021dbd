// A receive pass that did not finish (its process killed after the first stored block, or its
// connection dropped there, or a block's commit rolled back) is completed by the next: every
// server mail ends in the inbox once, as new mail, not only in the older-mail count.

#include "ImapReceiveFixture.h"

#include "store/ArrivalSteps.h"
#include "transport/imap/ImapHeaderSync.h"

#include "testsupport/ScriptedServer.h"
#include "testsupport/HangLimit.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using scripted::ScriptedServer;
using scripted::Step;

const char *const kGreeting = "* OK [CAPABILITY IMAP4rev1 UIDPLUS] ready\r\n";

std::string resumeHeaderOf(unsigned uid)
{
    const std::string header = "Subject: m" + std::to_string(uid) + "\r\n";
    return "* " + std::to_string(uid) + " FETCH (UID " + std::to_string(uid) + " RFC822.SIZE 40 FLAGS () BODY[HEADER] {"
           + std::to_string(header.size()) + "}\r\n" + header + ")\r\n";
}

std::string headersOf(unsigned first, unsigned last)
{
    std::string out;
    for (unsigned uid = first; uid <= last; ++uid)
        out += resumeHeaderOf(uid);
    return out + "{tag} OK done\r\n";
}

std::string searchOf(const std::vector<std::pair<unsigned, unsigned>> &ranges)
{
    std::string out = "* SEARCH";
    for (const auto &range : ranges)
        for (unsigned uid = range.first; uid <= range.second; ++uid)
            out += " " + std::to_string(uid);
    return out + "\r\n{tag} OK done\r\n";
}

std::string searchOf(unsigned first, unsigned last)
{
    return searchOf({{first, last}});
}

// The server whose held answer goes out once a block of `g_heldAfter`
// headers is written and not yet committed.
scripted::ScriptedServer *g_holding = nullptr;
size_t g_heldAfter = 0;

void releaseAfterRows(ArrivalStep step, size_t n)
{
    if (step == ArrivalStep::RowsWritten && n == g_heldAfter && g_holding)
        g_holding->release();
}

void killAtFirstCommit(ArrivalStep step, size_t)
{
    if (step == ArrivalStep::Committed)
        ::raise(SIGKILL);
}

} // namespace

class ReceivePassResume : public ImapReceiveFixture {
protected:
    // The lines the scripted server heard, each cut to 60 characters: what a
    // failure shows.
    static std::string heard(const ScriptedServer &server)
    {
        std::string lines;
        for (const std::string &line : server.received())
            lines += line.substr(0, 60) + "\n";
        return lines;
    }

    void expectEveryUidOnce(int inbox, unsigned count)
    {
        const std::list<CMailInfo> stored = mails(inbox);
        std::set<std::string> expected;
        for (unsigned uid = 1; uid <= count; ++uid)
            expected.insert(std::to_string(uid));
        EXPECT_EQ(stored.size(), size_t(count));
        EXPECT_EQ(uids(inbox), expected);
        size_t unread = 0;
        for (const CMailInfo &mail : stored)
            unread += (mail.iMailStatus & 1) == 0;
        EXPECT_EQ(unread, size_t(count)) << "every mail arrives as new mail";
    }
};

TEST_F(ReceivePassResume, KilledAfterTheFirstBlockTheNextPassStoresTheRest)
{
    const unsigned count = 2500;
    const testservers::Account who = servers.newAccount("resume");
    const int id = accountWithInbox(who, count);

    ASSERT_NO_FATAL_FAILURE(runKilledInChild([&] {
        SetArrivalStepHook(killAtFirstCommit);
        pass(id);
    }));
    const int inbox = folder(who, "/收件箱");
    ASSERT_GT(inbox, 0);
    ASSERT_EQ(mails(inbox).size(), size_t(kHeaderBlock)) << "the newest block only";

    restartManager();
    ASSERT_EQ(pass(id), 0);
    expectEveryUidOnce(inbox, count);
    ASSERT_EQ(pass(id), 0);
    EXPECT_EQ(mails(inbox).size(), size_t(count)) << "nothing stored twice";
    EXPECT_TRUE(TransportWorkers::instance().stopAll(testsupport::kHangLimit));
}

TEST_F(ReceivePassResume, ConnectionDroppedAfterTheFirstBlockTheNextPassStoresTheRest)
{
    const std::string list = "* LIST () \"/\" INBOX\r\n{tag} OK done\r\n";
    const std::string select = "* 2000 EXISTS\r\n* OK [UIDVALIDITY 7] ok\r\n{tag} OK [READ-WRITE] done\r\n";
    ScriptedServer server(
        {scripted::Conversation{kGreeting,
                                {Step::on("{tag} LOGIN", "{tag} OK done\r\n"), Step::on("{tag} LIST", list),
                                 Step::on("{tag} SELECT", select),
                                 Step::on("{tag} UID SEARCH UID 1:*", searchOf(1, 2000)),
                                 Step::on("{tag} NOOP", "{tag} OK done\r\n"),
                                 Step::on("{tag} UID SEARCH UID 1001:2000", searchOf(1001, 2000)),
                                 Step::on("{tag} UID FETCH 1001:2000 ", headersOf(1001, 2000)),
                                 Step::on("{tag} NOOP", "", Step::ReplyThenClose)}},
         scripted::Conversation{kGreeting,
                                {Step::on("{tag} LOGIN", "{tag} OK done\r\n"), Step::on("{tag} LIST", list),
                                 Step::on("{tag} SELECT", select),
                                 Step::on("{tag} UID SEARCH UID 1001:2000", searchOf(1001, 2000)),
                                 Step::on("{tag} UID SEARCH UID 2001:*", searchOf(2000, 2000)),
                                 Step::on("{tag} UID SEARCH UID 1:1000", searchOf(1, 1000)),
                                 Step::on("{tag} NOOP", "{tag} OK done\r\n"),
                                 Step::on("{tag} UID SEARCH UID 1:1000", searchOf(1, 1000)),
                                 Step::on("{tag} UID FETCH 1:1000 ", headersOf(1, 1000)),
                                 // The account's other folders: not on this server, passed over.
                                 Step::on("{tag} SELECT", "{tag} NO no such folder\r\n"),
                                 Step::on("{tag} SELECT", "{tag} NO no such folder\r\n"),
                                 Step::on("{tag} SELECT", "{tag} NO no such folder\r\n"),
                                 Step::on("{tag} SELECT", "{tag} NO no such folder\r\n"),
                                 Step::on("{tag} LOGOUT", "* BYE\r\n{tag} OK done\r\n")}}});
    const int id = loopbackAccount("dropped@example.test", server.port(), 0);
    EXPECT_EQ(pass(id), -1) << "the dropped connection fails the pass";
    const int inbox = store->GetAccountSystemFolderID(static_cast<unsigned>(id), FOLDER_TYPE_INBOX);
    ASSERT_EQ(mails(inbox).size(), size_t(kHeaderBlock)) << heard(server);

    ASSERT_EQ(pass(id), 0);
    expectEveryUidOnce(inbox, 2000);
    // The rest was one block: its commit cleared the range the dropped pass
    // left, so the next pass does not search it again.
    uint32_t low = 0, high = 0;
    EXPECT_TRUE(store->getImapPassRange(static_cast<unsigned>(inbox), low, high) != 0 || low == 0) << low << ":" << high;
    TransportWorkers::instance().stopAll(testsupport::kHangLimit);
}

// The middle block's commit fails, the pass goes on and stores the blocks
// below it (alone or with it): the next pass still fetches the middle block,
// although newer mail is stored above it.
TEST_F(ReceivePassResume, ABlockWhoseCommitFailedIsFetchedByTheNextPass)
{
    const unsigned count = 3000;
    const testservers::Account who = servers.newAccount("rolledback");
    const int id = accountWithInbox(who, count);
    ASSERT_NO_FATAL_FAILURE(poisonCommitsOf("m1500"));

    ASSERT_EQ(pass(id), 0);
    const int inbox = folder(who, "/收件箱");
    ASSERT_GT(inbox, 0);
    const std::set<std::string> first = uids(inbox);
    ASSERT_TRUE(first.count("3000") && !first.count("1500")) << first.size();

    ASSERT_NO_FATAL_FAILURE(unpoisonCommits());
    ASSERT_EQ(pass(id), 0);
    expectEveryUidOnce(inbox, count);
    ASSERT_EQ(pass(id), 0);
    EXPECT_EQ(mails(inbox).size(), size_t(count)) << "nothing stored twice";
}

// The same when the server lost the lower part of the failing block (asked,
// not answered) and the block below it is stored in a commit of its own:
// what the server lost does not carry the range below the headers that
// failed.
TEST_F(ReceivePassResume, UidsLostBelowAFailedBlockDoNotHideItFromTheNextPass)
{
    const std::string list = "* LIST () \"/\" INBOX\r\n{tag} OK done\r\n";
    const auto select = [](unsigned exists) {
        return "* " + std::to_string(exists) + " EXISTS\r\n* OK [UIDVALIDITY 7] ok\r\n{tag} OK [READ-WRITE] done\r\n";
    };
    const auto otherFolders = [] {
        // The account's other folders: not on this server, passed over.
        return std::vector<Step>(4, Step::on("{tag} SELECT", "{tag} NO no such folder\r\n"));
    };
    std::vector<Step> first{Step::on("{tag} LOGIN", "{tag} OK done\r\n"), Step::on("{tag} LIST", list),
                            Step::on("{tag} SELECT", select(3000)),
                            Step::on("{tag} UID SEARCH UID 1:*", searchOf(1, 3000)),
                            Step::on("{tag} NOOP", "{tag} OK done\r\n"),
                            Step::on("{tag} UID SEARCH UID 2001:3000", searchOf(2001, 3000)),
                            Step::on("{tag} UID FETCH 2001:3000 ", headersOf(2001, 3000)),
                            Step::on("{tag} NOOP", "{tag} OK done\r\n"),
                            Step::on("{tag} UID SEARCH UID 1001:2000", searchOf(1101, 2000)),
                            Step::on("{tag} UID FETCH 1001:2000 ", headersOf(1101, 2000)),
                            Step::on("{tag} NOOP", "{tag} OK done\r\n"),
                            Step::on("{tag} UID SEARCH UID 1:1000", searchOf(1, 1000)),
                            // Held until the failing block is written, so the
                            // block below it commits on its own.
                            Step::on("{tag} UID FETCH 1:1000 ", headersOf(1, 1000), Step::Held)};
    std::vector<Step> second{Step::on("{tag} LOGIN", "{tag} OK done\r\n"), Step::on("{tag} LIST", list),
                             Step::on("{tag} SELECT", select(2900)),
                             Step::on("{tag} UID SEARCH UID 1:3000", searchOf({{1, 1000}, {1101, 3000}})),
                             Step::on("{tag} UID SEARCH UID 3001:*", searchOf(3000, 3000)),
                             Step::on("{tag} UID SEARCH UID 1:2000", searchOf({{1, 1000}, {1101, 2000}})),
                             Step::on("{tag} NOOP", "{tag} OK done\r\n"),
                             Step::on("{tag} UID SEARCH UID 1101:2000", searchOf(1101, 2000)),
                             Step::on("{tag} UID FETCH 1101:2000 ", headersOf(1101, 2000))};
    for (std::vector<Step> *steps : {&first, &second}) {
        for (const Step &step : otherFolders())
            steps->push_back(step);
        steps->push_back(Step::on("{tag} LOGOUT", "* BYE\r\n{tag} OK done\r\n"));
    }
    // Between the passes the body download of the first is refused.
    const std::vector<Step> bodies{Step::on("{tag} LOGIN", "{tag} NO not now\r\n", Step::ReplyThenClose)};
    ScriptedServer server({scripted::Conversation{kGreeting, first}, scripted::Conversation{kGreeting, bodies},
                           scripted::Conversation{kGreeting, second}});
    const int id = loopbackAccount("lost@example.test", server.port(), 0);
    ASSERT_NO_FATAL_FAILURE(poisonCommitsOf("m1500"));

    g_holding = &server;
    g_heldAfter = 900;
    SetArrivalStepHook(releaseAfterRows);
    const int firstPass = pass(id);
    SetArrivalStepHook(nullptr);
    g_holding = nullptr;
    ASSERT_EQ(firstPass, 0) << heard(server);
    const int inbox = store->GetAccountSystemFolderID(static_cast<unsigned>(id), FOLDER_TYPE_INBOX);
    ASSERT_EQ(mails(inbox).size(), size_t(2000)) << "the failing block only is not stored";

    ASSERT_TRUE(TransportWorkers::instance().waitIdle(testsupport::kHangLimit));

    ASSERT_NO_FATAL_FAILURE(unpoisonCommits());
    ASSERT_EQ(pass(id), 0);
    std::set<std::string> expected;
    for (unsigned uid = 1; uid <= 3000; ++uid)
        if (uid <= 1000 || uid > 1100)
            expected.insert(std::to_string(uid));
    EXPECT_EQ(uids(inbox), expected);
    TransportWorkers::instance().stopAll(testsupport::kHangLimit);
}
