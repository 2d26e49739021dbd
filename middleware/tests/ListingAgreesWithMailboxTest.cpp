// A server whose listing of a UID range disagrees with its own mailbox: cut short, empty or
// far longer than the range, while it says its true message count. The passes and the
// refresh keep every mail the server still holds and go on; a listing that agrees still
// removes mail gone from the server. And a pass the person started that the server ends
// inside a folder ends as a timer pass does.

#include "NumberingServerFixture.h"

#include "transport/imap/CReadImapThreadMgr.h"

#include "testsupport/HangLimit.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScriptedServer.h"

namespace {

using scripted::ScriptedServer;
using scripted::Step;

constexpr uint32_t kInboxMessages = 40;

// An inbox of UIDs 1 to 40, numbered 1 to 40, and the account's other folders, empty.
std::map<std::string, std::vector<NumberingImapServer::Message>> Forty()
{
    std::vector<NumberingImapServer::Message> inbox;
    for (uint32_t uid = 1; uid <= kInboxMessages; ++uid) {
        NumberingImapServer::Message m;
        m.uid = uid;
        m.text = "From: a@example.test\r\nSubject: m" + std::to_string(uid) + "\r\n\r\nbody\r\n";
        inbox.push_back(m);
    }
    return {{"INBOX", inbox}, {"&XfJSIJZk-", {}}, {"&V4NXPpCuTvY-", {}}};
}

std::set<std::string> UidTexts(uint32_t from, uint32_t to, const std::set<uint32_t> &without = {})
{
    std::set<std::string> out;
    for (uint32_t uid = from; uid <= to; ++uid)
        if (!without.count(uid))
            out.insert(std::to_string(uid));
    return out;
}

class ListingAgreesWithMailboxStore : public NumberingServerFixture {
protected:
    ListingAgreesWithMailboxStore() : NumberingServerFixture(Forty(), "listing@example.test") {}

    size_t removalsTold()
    {
        const auto changes = bus.of(kNotifySync, kSyncChanged);
        return static_cast<size_t>(
            std::count_if(changes.begin(), changes.end(), [](const auto &e) { return e.mail.op == kIdsRemoved; }));
    }

    void refresh()
    {
        WorkerStop stop;
        RefreshImapFolder(static_cast<unsigned>(inbox), stop);
    }
};

// Each lie in turn, over two passes and a refresh: nothing removed, the lie logged, the
// passes done. Told the truth again, the next pass removes what another client expunged,
// and so does a refresh.
TEST_F(ListingAgreesWithMailboxStore, ABeliedListingRemovesNothingAndATrueOneRemovesWhatIsGone)
{
    ASSERT_NO_FATAL_FAILURE(receive());
    ASSERT_EQ(uids(inbox), UidTexts(1, kInboxMessages));
    const struct {
        const char *name;
        size_t listed;
        size_t repeat;
    } lies[] = {
        {"cut short to 9", 9, 1},
        {"empty", 0, 1},
        // Far more lines than the range holds: refused once the range is full.
        {"9 messages 20,000 times each", 9, 20000},
    };
    for (const auto &lie : lies) {
        SCOPED_TRACE(lie.name);
        server.lieAboutRanges(lie.listed, lie.repeat);
        testsupport::LogCapture log;
        ASSERT_NO_FATAL_FAILURE(receive());
        EXPECT_EQ(uids(inbox), UidTexts(1, kInboxMessages));
        ASSERT_NO_FATAL_FAILURE(receive());
        refresh();
        EXPECT_EQ(uids(inbox), UidTexts(1, kInboxMessages));
        EXPECT_NE(log.text().find("does not agree with its mailbox"), std::string::npos);
        EXPECT_EQ(removalsTold(), 0u);
    }

    server.lieAboutRanges(SIZE_MAX);
    for (uint32_t uid : {5u, 20u, 40u})
        server.remove("INBOX", uid);
    ASSERT_NO_FATAL_FAILURE(receive());
    EXPECT_EQ(uids(inbox), UidTexts(1, kInboxMessages, {5, 20, 40}));
    EXPECT_EQ(removalsTold(), 3u);
    server.remove("INBOX", 1);
    refresh();
    EXPECT_EQ(uids(inbox), UidTexts(1, kInboxMessages, {1, 5, 20, 40}));
}

// Every stored mail gone, the mailbox holding only newer mail: the empty listing agrees with
// the mailbox (found by the halving look at message numbers), the old mails go and the new
// one comes.
TEST_F(ListingAgreesWithMailboxStore, AnEmptyListingThatAgreesRemovesEveryStoredMail)
{
    ASSERT_NO_FATAL_FAILURE(receive());
    for (uint32_t uid = 1; uid <= kInboxMessages; ++uid)
        server.remove("INBOX", uid);
    server.append("INBOX", "From: a@example.test\r\nSubject: newer\r\n\r\nbody\r\n");
    ASSERT_NO_FATAL_FAILURE(receive());
    EXPECT_EQ(uids(inbox), std::set<std::string>{"41"});
}

// A server that tells the inbox's count again before every answer (IMAP allows it; the
// count is the one the client knows): the listing is taken, so the mails another client
// deleted go at a pass and at a refresh, and its read and star marks come at a refresh.
class RepeatedExistsChangesNothingStore : public ListingAgreesWithMailboxStore {
protected:
    std::set<std::string> marked(bool star)
    {
        std::set<std::string> out;
        for (const CMailInfo &mail : mails(inbox))
            if (star ? mail.uMailStar : (mail.iMailStatus & 1) != 0)
                out.insert(mail.sMailUid);
        return out;
    }
};

TEST_F(RepeatedExistsChangesNothingStore, DeletionsAndMarksMadeElsewhereReachTheClient)
{
    ASSERT_NO_FATAL_FAILURE(receive());
    ASSERT_EQ(uids(inbox), UidTexts(1, kInboxMessages));
    ASSERT_TRUE(marked(false).empty());
    server.repeatCount(true);
    for (uint32_t uid : {5u, 20u, 40u})
        server.remove("INBOX", uid);
    server.setFlags("INBOX", 7, true, false);
    server.setFlags("INBOX", 8, true, true);
    ASSERT_NO_FATAL_FAILURE(receive());
    EXPECT_EQ(uids(inbox), UidTexts(1, kInboxMessages, {5, 20, 40}));
    EXPECT_EQ(removalsTold(), 3u);
    // The marks come with the folder's refresh (the person opens it).
    refresh();
    EXPECT_EQ(marked(false), (std::set<std::string>{"7", "8"}));
    EXPECT_EQ(marked(true), std::set<std::string>{"8"});

    server.remove("INBOX", 1);
    server.setFlags("INBOX", 7, false, false);
    refresh();
    EXPECT_EQ(uids(inbox), UidTexts(1, kInboxMessages, {1, 5, 20, 40}));
    EXPECT_EQ(marked(false), std::set<std::string>{"8"});
}

// The server ends the session inside the inbox's header fetch: the pass the person started
// fails its item and posts the account's end notice, as the timer pass does.
TEST_F(ListingAgreesWithMailboxStore, APassEndedByTheServerInsideAFolderPostsTheEndNoticeWhoeverStartedIt)
{
    for (bool timer : {false, true}) {
        SCOPED_TRACE(timer ? "timer pass" : "person's pass");
        const std::string header = "Subject: m1\r\n";
        ScriptedServer bye(
            "* OK [CAPABILITY IMAP4rev1] ready\r\n",
            {Step::on("{tag} LOGIN", "{tag} OK done\r\n"),
             Step::on("{tag} LIST", "* LIST () \"/\" INBOX\r\n{tag} OK done\r\n"),
             Step::on("{tag} SELECT INBOX", "* 1 EXISTS\r\n* OK [UIDVALIDITY 7] ok\r\n{tag} OK [READ-WRITE] done\r\n"),
             Step::on("{tag} UID SEARCH UID 1:*", "* SEARCH 1\r\n{tag} OK done\r\n"),
             Step::on("{tag} NOOP", "{tag} OK done\r\n"),
             Step::on("{tag} UID FETCH 1 ", "* BYE going away\r\n", Step::ReplyThenClose)});
        const int account = loopbackAccount(std::string(timer ? "timer" : "person") + "@example.test", bye.port(), 0,
                                            {{"定时收取", "0"}});
        bus.clear();
        EXPECT_EQ(pass(account, timer), -1);
        const auto ended = bus.of(kNotifyStored, kAccountMailStored);
        ASSERT_EQ(ended.size(), 1u);
        EXPECT_EQ(ended[0].number, account);
        ASSERT_TRUE(lastWork());
        EXPECT_EQ(lastWork()->status, kWorkFailed);
        TransportWorkers::instance().stopAll(testsupport::kHangLimit);
    }
}

} // namespace
