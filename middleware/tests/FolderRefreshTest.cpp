// The refresh of the folder the user opens: what it asks the server (a
// scripted server records the lines) and what it changes in the store
// (against the loopback Dovecot).

#include "ImapReceiveFixture.h"
#include "kelvane/NotifyCodes.h"

#include "transport/imap/CReadImapThreadMgr.h"

#include "testsupport/ScriptedServer.h"
#include "testsupport/HangLimit.h"

#include <algorithm>

namespace {

using namespace std::chrono_literals;
using scripted::ScriptedServer;
using scripted::Step;

// Tests take one of two ways. With scriptedFolder the account talks to a server that plays fixed
// answers, so the commands sent can be compared; with servers the mails are real, and the store
// and the events are compared after the refresh.
class FolderRefresh : public ImapReceiveFixture {
protected:
    // A header stored in the folder under that UID.
    unsigned storeHeader(int folderId, uint64_t uid, bool seen = false, bool star = false)
    {
        MailDesc desc;
        desc.iKind = 2;
        desc.iFolderID = folderId;
        desc.iMode = 2;
        // The UID is kept as decimal text, which is why the tests compare sets of strings.
        desc.sUID = std::to_string(uid);
        MailDescExt ext;
        ext.bSeen = seen;
        ext.bStar = star;
        const int id = store->addNewMail("Subject: s" + desc.sUID + "\r\n\r\n", &desc, &ext);
        // The fatal ASSERT macros need a function that returns void, so this helper can only
        // report a failure and go on.
        EXPECT_GT(id, 0);
        return static_cast<unsigned>(id);
    }

    // Runs the refresh in the calling thread with a stop that nobody sets, so it has ended when
    // this returns and the store can be checked at once.
    void refresh(int folderId)
    {
        WorkerStop stop;
        RefreshImapFolder(static_cast<unsigned>(folderId), stop);
    }

    // A folder of an account whose server is the scripted one.
    int scriptedFolder(const ScriptedServer &server)
    {
        // The counter gives each account its own address, because one test makes several in the
        // same store. scriptedAccount holds the latest one.
        const int id = loopbackAccount("scripted" + std::to_string(++scriptedCount) + "@example.test", server.port());
        scriptedAccount = id;
        return store->GetAccountSystemFolderID(static_cast<unsigned>(id), FOLDER_TYPE_INBOX);
    }

    // The search criteria the client sent, without tag and command.
    static std::vector<std::string> searches(const ScriptedServer &server)
    {
        std::vector<std::string> out;
        for (const std::string &line : server.received()) {
            const size_t at = line.find(" UID SEARCH ");
            // 12 is the length of " UID SEARCH " with both spaces. A line "A1 UID SEARCH 10:*"
            // yields "10:*"; lines of other commands are skipped.
            if (at != std::string::npos)
                out.push_back(line.substr(at + 12));
        }
        return out;
    }

    int scriptedAccount = 0;
    int scriptedCount = 0;
};

// The number in braces is the byte count of the literal that follows, and the client reads exactly
// that many bytes. For UID 9 the header is "Subject: s9" with two line ends, 11 + 4 = 15, so it
// sends {15}. A wrong count would make the client misread the closing bracket.
std::string headerOf(unsigned uid, const std::string &flags)
{
    const std::string header = "Subject: s" + std::to_string(uid) + "\r\n\r\n";
    return "* 1 FETCH (UID " + std::to_string(uid) + " RFC822.SIZE 20 FLAGS (" + flags + ") BODY[HEADER] {"
           + std::to_string(header.size()) + "}\r\n" + header + ")\r\n";
}

// Puts the untagged data ahead of the tagged OK, since the tagged line ends the answer to a
// command.
Step ok(const std::string &untagged = {})
{
    return {untagged + "{tag} OK done\r\n"};
}

// New mail is searched from one above the highest stored UID, then the stored range is searched
// from lowest to highest: 5, 9, 7 gives 10:* and 5:9, whatever the order of storing. Without
// stored mails the folder's number is the base and outranks the account's, so 120 and 7 give
// 121:*. The last case has UIDs that do not fit a signed 32-bit number.
TEST_F(FolderRefresh, CriteriaFollowTheStoredUids)
{
    const struct {
        const char *name;
        std::vector<uint64_t> stored;
        int folderNumber; // -1: none
        int accountNumber;
        std::vector<std::string> criteria;
        const char *listed; // the range listed when the search misses the stored mails
    } cases[] = {
        {"stored 5, 9, 7", {5, 9, 7}, -1, -1, {"UID 10:*", "UID 5:9"}, "UID FETCH 5:9 (UID FLAGS)"},
        {"empty, folder numbered 120", {}, 120, 7, {"UID 121:*"}, nullptr},
        {"empty, only the account numbered", {}, -1, 40, {"UID 41:*"}, nullptr},
        {"UIDs above 2^31", {3000000000u, 2147483648u}, -1, -1, {"UID 3000000001:*", "UID 2147483648:3000000000"},
         "UID FETCH 2147483648:3000000000 (UID FLAGS)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // An empty folder: its searches and its listing find nothing, as they say.
        std::vector<Step> steps = {ok(), ok("* 0 EXISTS\r\n")};
        // The script is played in order, so it needs one answer for each search the case expects,
        // and one more below where a listing follows.
        for (size_t i = 0; i < c.criteria.size(); ++i)
            steps.push_back(ok("* SEARCH\r\n"));
        if (c.listed)
            steps.push_back(ok());
        steps.push_back(ok("* BYE\r\n"));
        ScriptedServer server("* OK [CAPABILITY IMAP4rev1 UIDPLUS] ready\r\n", steps);
        const int inbox = scriptedFolder(server);
        for (uint64_t uid : c.stored)
            storeHeader(inbox, uid);
        if (c.folderNumber >= 0)
            store->SetImapNumControl(static_cast<unsigned>(inbox), static_cast<unsigned>(c.folderNumber));
        if (c.accountNumber >= 0)
            store->SetImapNumControl(static_cast<unsigned>(scriptedAccount), static_cast<unsigned>(c.accountNumber));
        refresh(inbox);
        EXPECT_EQ(searches(server), c.criteria);
        if (c.listed) {
            const std::vector<std::string> lines = server.received();
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string &line) {
                return line.find(c.listed) != std::string::npos;
            })) << "the range is listed, with its flags";
        }
        // Removes the account together with its seeded mails, so that the next case starts without
        // them.
        store->removeAccount(static_cast<unsigned>(scriptedAccount));
    }
}

// With neither a stored UID nor a number there is no point from which mail counts as new, so the
// refresh ends before it connects.
TEST_F(FolderRefresh, EmptyFolderWithoutNumberMakesNoConnection)
{
    ScriptedServer server("* OK [CAPABILITY IMAP4rev1] ready\r\n", {ok()});
    const int inbox = scriptedFolder(server);
    refresh(inbox);
    EXPECT_EQ(server.connections(), 0);
}

TEST_F(FolderRefresh, HighestUidAnsweredAgainOnlyTakesItsFlags)
{
    // RFC 3501 reads 10:* above the highest UID as the highest: UID 9 comes
    // back, is stored again (one mail) and then takes the state of the
    // seen and flagged answers.
    ScriptedServer server("* OK [CAPABILITY IMAP4rev1 UIDPLUS] ready\r\n",
                          {ok(), ok("* 3 EXISTS\r\n"), ok("* SEARCH 9\r\n"), ok("* SEARCH 5 7 9\r\n"),
                           ok("* SEARCH 7 9\r\n"), ok("* SEARCH 5\r\n"), ok(),
                           Step::on("{tag} UID FETCH 9", headerOf(9, "\\Flagged") + "{tag} OK done\r\n"),
                           ok("* BYE\r\n")});
    const int inbox = scriptedFolder(server);
    const unsigned m5 = storeHeader(inbox, 5);
    const unsigned m7 = storeHeader(inbox, 7);
    // UID 9 starts starred and its fetch answer says flagged too, but the flagged search names UID
    // 5 alone. The search answers decide, so m9 must end without a star while m5 gains one.
    const unsigned m9 = storeHeader(inbox, 9, false, true);
    bus.clear();
    refresh(inbox);
    EXPECT_EQ(uids(inbox), (std::set<std::string>{"5", "7", "9"}));
    EXPECT_EQ(mails(inbox).size(), 3u);
    EXPECT_FALSE(store->isRead(m5));
    EXPECT_TRUE(store->isRead(m7));
    EXPECT_TRUE(store->isRead(m9));
    EXPECT_TRUE(store->isStar(m5));
    EXPECT_FALSE(store->isStar(m7));
    EXPECT_FALSE(store->isStar(m9));
    auto stored = bus.of(kNotifySync, kSyncChanged);
    // Storing UID 9 again finds the existing mail: the one event carries the old id m9, and the
    // folder still holds three mails.
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].mail.op, kIdsAdded);
    EXPECT_EQ(stored[0].mail.mailId, m9);
}

TEST_F(FolderRefresh, AnEmptyFolderTakesNoOlderMailForNew)
{
    // The inbox opened once the account is numbered, before any of its
    // older mail is downloaded: the server answers the search above the
    // number with the newest older mail, which stays the older-mail
    // download's. Only what came after the number is new.
    const testservers::Account who = servers.newAccount("opened");
    const int id = accountWithInbox(who, 3, 3);
    const int inbox = store->GetAccountSystemFolderID(static_cast<unsigned>(id), FOLDER_TYPE_INBOX);
    ASSERT_GT(inbox, 0);
    // With the number at 3 the search is 4:*. The highest UID on the server is 3, so it answers
    // with 3, which is not above the number and must be dropped.
    store->SetImapNumControl(static_cast<unsigned>(inbox), 3);
    refresh(inbox);
    EXPECT_TRUE(uids(inbox).empty());
    EXPECT_TRUE(bus.of(kNotifyStored, kStoredUnreadMail).empty()) << "older mail told as new";
    EXPECT_TRUE(bus.of(kNotifySync, kSyncChanged).empty());

    // This message gets UID 4, the first above the number, so it alone is stored and announced.
    servers.addMessage(who, "INBOX", message("m4"));
    refresh(inbox);
    EXPECT_EQ(uids(inbox), (std::set<std::string>{"4"}));
    const auto told = bus.of(kNotifyStored, kStoredUnreadMail);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].mail.mailId, mailOf(inbox, 4));
}

TEST_F(FolderRefresh, VanishedMailsGoEachWithOneNoticeAndReload)
{
    const testservers::Account who = servers.newAccount("vanish");
    for (int i = 1; i <= 4; ++i)
        servers.addMessage(who, "INBOX", message("m" + std::to_string(i)), i == 3 ? std::vector<std::string>{"\\Seen"}
                                                                                  : std::vector<std::string>{});
    const int id = addServerAccount(who);
    ASSERT_EQ(pass(id), 0);
    const int inbox = folder(who, "/收件箱");
    ASSERT_EQ(uids(inbox).size(), 4u);
    // The ids are read before the refresh, because afterwards the store has no mail under UIDs 1
    // and 2 to look them up by.
    const unsigned m1 = mailOf(inbox, 1), m2 = mailOf(inbox, 2);
    expunge(who, "INBOX", {1, 2});
    servers.addMessage(who, "INBOX", message("m5"), {"\\Flagged"});

    // The first pass has already posted events and may have reloaded the list; both records are
    // reset so that the counts below belong to the refresh alone.
    bus.clear();
    mailList.reloads = 0;
    refresh(inbox);
    EXPECT_EQ(uids(inbox), (std::set<std::string>{"3", "4", "5"}));
    std::set<unsigned> removed;
    int added = 0;
    for (const auto &e : bus.of(kNotifySync, kSyncChanged)) {
        if (e.mail.op == kIdsRemoved)
            removed.insert(e.mail.mailId);
        added += e.mail.op == kIdsAdded;
        EXPECT_EQ(e.mail.folderId, unsigned(inbox));
    }
    EXPECT_EQ(removed, (std::set<unsigned>{m1, m2}));
    // Two removals and one addition make three. The sets above would hide a repeated notice, this
    // count does not.
    EXPECT_EQ(bus.of(kNotifySync, kSyncChanged).size(), 3u);
    EXPECT_EQ(added, 1);
    // Two reloads for the two mails that went.
    EXPECT_EQ(mailList.reloads, 2);
    EXPECT_TRUE(store->isStar(mailOf(inbox, 5)));
    EXPECT_TRUE(store->isRead(mailOf(inbox, 3)));
}

TEST_F(FolderRefresh, QueuedMoveCopyAndStarAreNotUndone)
{
    const testservers::Account who = servers.newAccount("pending");
    servers.addMessage(who, "INBOX", message("m1"), {"\\Flagged"});
    servers.addMessage(who, "INBOX", message("m2"), {"\\Seen"});
    servers.addMessage(who, "INBOX", message("m3"));
    servers.addMessage(who, "Other", message("o1"), {"\\Seen"});
    const int id = addServerAccount(who);
    ASSERT_EQ(pass(id), 0);
    const int inbox = folder(who, "/收件箱");
    const int other = folder(who, "/Other");

    // m3 (the newest) moved to Other, m2 starred locally, both still queued.
    const unsigned m1 = mailOf(inbox, 3);
    // m1 is the store's id of the message with UID 3, not of the message called m1. The move
    // happens in the store alone; the server still has the mail in the inbox, and the queued
    // command is what keeps the refresh from fetching it back.
    ASSERT_EQ(store->moveMail(m1, static_cast<unsigned>(other)), int(m1));
    MAIL_IMAP_COMMAND move;
    move.uType = IMAP_EXECUTE_MOVE;
    ASSERT_EQ(store->updateImapCommand({m1}, move), 0);
    const unsigned m2 = mailOf(inbox, 2);
    MAIL_IMAP_COMMAND star;
    star.uType = IMAP_EXECUTE_FLAGGED;
    star.iValue = 1;
    ASSERT_EQ(store->updateImapCommand({m2}, star), 0);
    // The server does not have m2 flagged, so its answer contradicts the local star. The queued
    // command makes the local state win until it has been sent.
    ASSERT_TRUE(store->setStar(m2, true));
    // A queued command that brings UID 1 into Other keeps Other's own UID 1
    // from being read as gone... and its read state.
    const unsigned o1 = mailOf(other, 1);
    // The server has this mail as seen, so a refresh that simply took over the server's flags
    // would mark it read again.
    ASSERT_TRUE(store->setRead(o1, false));
    // A fatal assertion inside a helper leaves just the helper; this wrapper ends the test as
    // well.
    ASSERT_NO_FATAL_FAILURE(queueServerCommand(IMAP_EXECUTE_COPY, id, other, "1"));
    // UID 1 is now gone from the server's folder. Without the queued copy that names it, the
    // refresh would remove o1, as it does with vanished mails.
    expunge(who, "Other", {1});
    servers.addMessage(who, "Other", message("o2"), {"\\Seen"});

    refresh(inbox);
    EXPECT_EQ(uids(inbox), (std::set<std::string>{"1", "2"})) << "m3 is not fetched back";
    EXPECT_TRUE(store->isStar(m2)) << "the queued star stays";
    EXPECT_TRUE(store->isStar(mailOf(inbox, 1)));

    // The moved mail is not in Other on the server yet, so a comparison with the server alone
    // would take it for a vanished one.
    refresh(other);
    CMailInfo info;
    EXPECT_EQ(store->getMail(m1, info), int(m1)) << "the mail moved in stays";
    EXPECT_EQ(store->getMail(o1, info), int(o1)) << "UID 1 named by a queued copy into the folder stays";
    EXPECT_FALSE(store->isRead(o1)) << "and keeps its read state";
}

TEST_F(FolderRefresh, ManagerRefreshesOnAChangeOfImapFolderOnly)
{
    const testservers::Account who = servers.newAccount("mgr");
    servers.addMessage(who, "INBOX", message("m1"));
    const int id = addServerAccount(who);
    const int inbox = store->GetAccountSystemFolderID(static_cast<unsigned>(id), FOLDER_TYPE_INBOX);
    const int pop = addAccount("pop@example.test", "POP");
    restartManager();
    const int popInbox = store->GetAccountSystemFolderID(static_cast<unsigned>(pop), FOLDER_TYPE_INBOX);

    auto mgr = std::make_unique<CReadImapThreadMgr>();
    // A POP3 folder is accepted and becomes the current folder, but no thread is made for it.
    EXPECT_EQ(mgr->setCurrentFolder(static_cast<unsigned>(popInbox)), 0);
    EXPECT_EQ(mgr->thread(static_cast<unsigned>(popInbox)), nullptr);
    EXPECT_EQ(mgr->currentFolder(), unsigned(popInbox));

    EXPECT_EQ(mgr->setCurrentFolder(static_cast<unsigned>(inbox)), 0);
    CReadImapThread *thread = mgr->thread(static_cast<unsigned>(inbox));
    ASSERT_NE(thread, nullptr);
    // The wait has a limit, so a refresh that hangs fails the test instead of blocking it.
    ASSERT_TRUE(thread->wait(testsupport::kHangLimitMs));
    EXPECT_EQ(uids(inbox), (std::set<std::string>{"1"}));

    // The same folder again starts nothing; after another, its thread runs again.
    servers.addMessage(who, "INBOX", message("m2"));
    // The inbox is already current, so this call returns 0 without a refresh, and the new message
    // stays on the server: the count remains 1.
    EXPECT_EQ(mgr->setCurrentFolder(static_cast<unsigned>(inbox)), 0);
    EXPECT_FALSE(thread->isRunning());
    EXPECT_EQ(uids(inbox).size(), 1u);
    // Going to the POP3 folder and back makes the inbox a change again. The manager reuses the
    // same thread object, so the pointer taken earlier is still the one to wait on.
    mgr->setCurrentFolder(static_cast<unsigned>(popInbox));
    mgr->setCurrentFolder(static_cast<unsigned>(inbox));
    EXPECT_EQ(mgr->thread(static_cast<unsigned>(inbox)), thread);
    ASSERT_TRUE(thread->wait(testsupport::kHangLimitMs));
    EXPECT_EQ(uids(inbox).size(), 2u);

    // A manager that goes while its refresh runs stops and waits for it.
    mgr->setCurrentFolder(static_cast<unsigned>(popInbox));
    mgr->setCurrentFolder(static_cast<unsigned>(inbox));
    // The refresh has just been started and is not waited for here, so the destructor must end it
    // before the fixture takes the store down.
    mgr.reset();
}

} // namespace
