// Older IMAP mail on request, its body workers and the body downloads,
// against the loopback Dovecot (and a scripted server where the number of
// connections or a refusal is the point).

#include "ImapReceiveFixture.h"
#include "kelvane/NotifyCodes.h"

#include "store/CMailTextCache.h"
#include "transport/imap/CReadMailThreadMgr.h"
#include "transport/imap/CSyncOldImapThreadMgr.h"
#include "transport/imap/ImapHeaderSync.h"
#include "transport/imap/OldMailBodyWorkers.h"

#include "testsupport/Polling.h"
#include "testsupport/ScriptedServer.h"

#include <numeric>

namespace {

using namespace std::chrono_literals;
using scripted::ScriptedServer;
using scripted::Step;

const char *const kGreeting = "* OK [CAPABILITY IMAP4rev1 UIDPLUS] ready\r\n";

Step ok(const std::string &untagged = {})
{
    return {untagged + "{tag} OK done\r\n"};
}

std::string bodyOf(unsigned uid)
{
    const std::string message = "Subject: s" + std::to_string(uid) + "\r\n\r\nbody " + std::to_string(uid) + "\r\n";
    return "* 1 FETCH (UID " + std::to_string(uid) + " BODY[] {" + std::to_string(message.size()) + "}\r\n" + message
           + ")\r\n{tag} OK done\r\n";
}

class OlderMail : public ImapReceiveFixture {
protected:
    static void SetUpTestSuite()
    {
        // One mailbox of 2500 messages, only read by the tests.
        testservers::TestServers &servers = testservers::TestServers::instance();
        big = servers.newAccount("older");
        for (int i = 1; i <= 2500; ++i)
            servers.addMessage(big, "INBOX", message("m" + std::to_string(i)));
    }

    static void TearDownTestSuite() { testservers::TestServers::instance().resetMailbox(big); }

    void SetUp() override
    {
        ImapReceiveFixture::SetUp();
        OldMailBodyRegistry::s_idle = 100ms;
        OldMailBodyRegistry::s_retryPause = 50ms;
        OldMailAccountSync::s_turnPause = 50ms;
    }

    void TearDown() override
    {
        // Bodies of thousands of mails are not waited for.
        OldMailBodyRegistry::accountLevel().clearAll();
        OldMailBodyRegistry::perFolder().clearAll();
        EXPECT_TRUE(TransportWorkers::instance().stopAll(20s));
        ImapReceiveFixture::TearDown();
    }

    unsigned storeHeader(int folderId, uint64_t uid)
    {
        MailDesc desc;
        desc.iKind = 2;
        desc.iFolderID = folderId;
        desc.iMode = 2;
        desc.sUID = std::to_string(uid);
        const int id = store->addNewMail("Subject: s" + desc.sUID + "\r\n\r\n", &desc);
        EXPECT_GT(id, 0);
        return static_cast<unsigned>(id);
    }

    int inboxOf(int accountId)
    {
        return store->GetAccountSystemFolderID(static_cast<unsigned>(accountId), FOLDER_TYPE_INBOX);
    }

    std::vector<uint32_t> sortedUids(int folderId)
    {
        std::vector<uint32_t> out;
        store->getMailsUIDInFolder(static_cast<unsigned>(folderId), out);
        std::sort(out.begin(), out.end());
        return out;
    }

    // How much the (10,30) notices lowered the folder's count.
    int countDowns(int folderId)
    {
        int n = 0;
        for (const auto &e : bus.of(kNotifyUnsync, kUnsyncCountChanged))
            if (e.count.folderId == folderId && e.count.count < 0)
                n -= e.count.count;
        return n;
    }

    // A receiver for a new account, once its own count of the account's
    // older mail has reached the inbox: a new receiver numbers an account its
    // file does not list and then counts the older mail on the server in a
    // thread of its own, which would otherwise overwrite the counts a test
    // sets. That thread posts each folder's count once.
    void receiverWithCountedInbox(int inboxId, int serverOlder)
    {
        receiver.reset();
        receiver = std::make_unique<TestReceiver>();
        ASSERT_TRUE(testsupport::pollUntil([&] { return receiver->unSyncOldNumber(inboxId) == serverOlder; }));
    }

    // An account of five server mails, numbered with the newest, which is
    // stored; the counts of its older mail were taken before that, so they
    // stand one above the four older mails the server holds. Its id.
    int accountCountedAboveTheServer(const std::string &name)
    {
        const int id = accountWithInbox(servers.newAccount(name), 5, 5);
        const int inbox = inboxOf(id);
        store->SetImapNumControl(static_cast<unsigned>(inbox), 5);
        storeHeader(inbox, 5);
        receiverWithCountedInbox(inbox, 4);
        postCount(id, inbox, 5);
        postCount(id, id, 5);
        return id;
    }

    // An IMAP account whose server is the scripted one.
    int scriptedAccount(const ScriptedServer &server, const std::string &name)
    {
        return loopbackAccount(name + "@example.test", server.port());
    }

    static testservers::Account big;
};

testservers::Account OlderMail::big;

// ---- Per-folder and account-level downloads --------------------------------------------

using OldMailSync = OlderMail;

TEST_F(OldMailSync, BelowTheLowestStoredUidInBlocksNewestFirst)
{
    // Lowest stored 1500: UID 499:1499 (1001 mails), then UID 1:498 for the
    // one more asked for.
    const int id = addServerAccount(big);
    const int inbox = inboxOf(id);
    storeHeader(inbox, 1500);
    CSyncOldImapThreadMgr mgr;
    ASSERT_EQ(mgr.syncOld(inbox, 1002), 0);
    EXPECT_EQ(mgr.syncOld(inbox, 5), -1) << "the folder's download runs";
    ASSERT_TRUE(mgr.folderThread(inbox)->wait(testsupport::kHangLimitMs));
    const std::vector<uint32_t> uids = sortedUids(inbox);
    ASSERT_EQ(uids.size(), 1003u);
    EXPECT_EQ(uids.front(), 498u);
    EXPECT_EQ(uids.back(), 1500u);
    EXPECT_EQ(countDowns(inbox), 1002) << "each stored mail lowers the counts";
    auto work = WorkInfoAt(mgr.folderThread(inbox)->workItemId());
    ASSERT_TRUE(work);
    EXPECT_EQ(work->status, 0);
    ASSERT_EQ(bus.of(kNotifyStored, kAccountMailStored).size(), 1u);
    EXPECT_EQ(bus.of(kNotifyStored, kAccountMailStored)[0].number, id);
    EXPECT_TRUE(OldMailBodyRegistry::perFolder().hasWorker(id) || store->isLoadComplete(mailOf(inbox, 1499)));
    // A finished download is replaced by the next request.
    EXPECT_EQ(mgr.syncOld(inbox, 1), 0);
    ASSERT_TRUE(mgr.folderThread(inbox)->wait(testsupport::kHangLimitMs));
    EXPECT_EQ(sortedUids(inbox).front(), 497u);
}

TEST_F(OldMailSync, EmptyFolderStartsAtTheTopAndKeepsToItsNumber)
{
    // 2500 messages, numbered at 2000: sequence 1500:2500 first, only the
    // UIDs up to 2000 are older mail.
    const int id = addServerAccount(big);
    const int inbox = inboxOf(id);
    store->SetImapNumControl(static_cast<unsigned>(inbox), 2000);
    CSyncOldImapThreadMgr mgr;
    ASSERT_EQ(mgr.syncOld(inbox, 600), 0);
    ASSERT_TRUE(mgr.folderThread(inbox)->wait(testsupport::kHangLimitMs));
    const std::vector<uint32_t> uids = sortedUids(inbox);
    ASSERT_EQ(uids.size(), 600u);
    EXPECT_EQ(uids.front(), 1401u);
    EXPECT_EQ(uids.back(), 2000u);
}

TEST_F(OldMailSync, MissingUidIsTriedAgainByTheNextDownloadOfItsFolder)
{
    const int id = addServerAccount(big);
    const int inbox = inboxOf(id);
    storeHeader(inbox, 1500);
    ASSERT_NO_FATAL_FAILURE(queueServerCommand(IMAP_EXECUTE_FOLDER_SYNC, id, inbox, "7"));
    CSyncOldImapThreadMgr mgr;
    ASSERT_EQ(mgr.syncOld(inbox, 1), 0);
    ASSERT_TRUE(mgr.folderThread(inbox)->wait(testsupport::kHangLimitMs));
    EXPECT_EQ(sortedUids(inbox), (std::vector<uint32_t>{7, 1500})) << "the replay took the one mail asked for";
    std::vector<CImapCommand> left;
    store->getImapCommandByFolderID(static_cast<unsigned>(inbox), IMAP_EXECUTE_FOLDER_SYNC, left);
    EXPECT_TRUE(left.empty());
}

// Mails whose commit failed lie above the older mail stored after them: the
// next download of the folder fetches them first.
TEST_F(OldMailSync, MailsWhoseCommitFailedAreTriedAgainByTheNextDownloadOfItsFolder)
{
    const int id = addServerAccount(big);
    const int inbox = inboxOf(id);
    storeHeader(inbox, 1500);
    ASSERT_NO_FATAL_FAILURE(poisonCommitsOf("m1200"));
    CSyncOldImapThreadMgr mgr;
    ASSERT_EQ(mgr.syncOld(inbox, 1002), 0);
    ASSERT_TRUE(mgr.folderThread(inbox)->wait(testsupport::kHangLimitMs));
    std::vector<uint32_t> uids = sortedUids(inbox);
    ASSERT_FALSE(std::binary_search(uids.begin(), uids.end(), 1200u));

    ASSERT_NO_FATAL_FAILURE(unpoisonCommits());
    ASSERT_EQ(mgr.syncOld(inbox, 1), 0);
    ASSERT_TRUE(mgr.folderThread(inbox)->wait(testsupport::kHangLimitMs));
    uids = sortedUids(inbox);
    std::vector<uint32_t> expected(1003);
    std::iota(expected.begin(), expected.end(), 498u);
    EXPECT_EQ(uids, expected);
    std::vector<CImapCommand> left;
    store->getImapCommandByFolderID(static_cast<unsigned>(inbox), IMAP_EXECUTE_FOLDER_SYNC, left);
    EXPECT_TRUE(left.empty());
}

TEST_F(OldMailSync, AccountDownloadPrefersTheShownFolderStopsAndStartsAgain)
{
    const testservers::Account who = servers.newAccount("oldacct");
    for (const char *name : {"INBOX", "A", "B"})
        for (int i = 1; i <= 30; ++i)
            servers.addMessage(who, name, message(std::string(name) + std::to_string(i)));
    const int id = addServerAccount(who, {}, 30);
    // The pass maps the folders and, asking above the account's 30, stores
    // each folder's 30: no folder has a number of its own yet. The receiver
    // numbers the account after it (the folders at 30, so a pass before that
    // would take each 30 for older mail) and has counted the inbox before
    // the counts below are set.
    ASSERT_EQ(pass(id), 0);
    const int inbox = inboxOf(id), a = folder(who, "/A"), b = folder(who, "/B");
    ASSERT_GT(b, 0);
    ASSERT_NO_FATAL_FAILURE(receiverWithCountedInbox(inbox, 29));
    for (int f : {inbox, a, b})
        postCount(id, f, 29);
    std::vector<unsigned> all;
    store->GetAllFoldersInAccount(static_cast<unsigned>(id), all);
    for (unsigned f : all)
        if (int(f) != inbox && int(f) != a && int(f) != b)
            postCount(id, int(f), 0);
    postCount(id, id, 87);
    bus.clear();

    CSyncOldImapThreadMgr mgr;
    ASSERT_EQ(mgr.syncOld(id, 60), 0);
    mgr.setCurrentFolder(id, b);
    OldMailAccountSync *sync = mgr.accountSync(id);
    ASSERT_NE(sync, nullptr);
    EXPECT_EQ(mgr.syncOld(a, 5), -1) << "refused while the account's download runs";
    ASSERT_TRUE(testsupport::pollUntil([&] { return !sync->isRunning(); }));
    std::vector<BusRecorder::Event> counts;
    for (const auto &e : bus.of(kNotifyUnsync, kUnsyncCountChanged))
        if (e.count.count < 0 && e.count.eventNumber == sync->workItemId())
            counts.push_back(e);
    std::map<int, int> perFolder;
    for (const auto &e : counts)
        perFolder[e.count.folderId] -= e.count.count;
    EXPECT_EQ(perFolder, (std::map<int, int>{{inbox, 29}, {a, 29}, {b, 29}})) << "each folder up to its count";
    ASSERT_FALSE(counts.empty());
    EXPECT_EQ(counts.front().count.folderId, b) << "the shown folder goes first";
    for (int f : {inbox, a, b})
        EXPECT_EQ(sortedUids(f).size(), 30u);
    EXPECT_EQ(WorkInfoAt(sync->workItemId())->status, 0);

    // Ended: a new request starts it again; stopped through its work item,
    // it ends early.
    const int firstWork = sync->workItemId();
    ASSERT_EQ(mgr.syncOld(id, -1), 0);
    EXPECT_NE(sync->workItemId(), firstWork);
    ASSERT_TRUE(StopWorkInfoByWorkID(sync->workItemId()));
    ASSERT_TRUE(testsupport::pollUntil([&] { return !sync->isRunning(); }));
    EXPECT_EQ(WorkInfoAt(sync->workItemId())->status, 0);
}

TEST_F(OldMailSync, AccountDownloadOfAnEmptyFolderTakesEverythingUpToItsNumber)
{
    const int id = accountWithInbox(servers.newAccount("oldempty"), 5, 5);
    receiver = std::make_unique<TestReceiver>();
    const int inbox = inboxOf(id);
    store->SetImapNumControl(static_cast<unsigned>(inbox), 5);
    postCount(id, inbox, 5);
    postCount(id, id, 5);
    CSyncOldImapThreadMgr mgr;
    ASSERT_EQ(mgr.syncOld(id, -1), 0);
    ASSERT_TRUE(testsupport::pollUntil([&] { return !mgr.accountSync(id)->isRunning(); }));
    EXPECT_EQ(sortedUids(inbox), (std::vector<uint32_t>{1, 2, 3, 4, 5})) << "the numbered newest one included";
}

TEST_F(OldMailSync, EachMessageComesWholeInOneFetchAndATooLargeOneAsItsHeader)
{
    // Numbered at 3 with nothing stored: the sizes of UIDs 1 to 3, then 1
    // and 2 whole in one fetch (no header fetched first); 3, too large to
    // fetch with the others, as its header, its body by the body worker.
    const std::string sizes = "* 1 FETCH (UID 1 RFC822.SIZE 30 FLAGS (\\Seen))\r\n* 2 FETCH (UID 2 RFC822.SIZE 30 FLAGS ())\r\n"
                              "* 3 FETCH (UID 3 RFC822.SIZE " + std::to_string(kWholeMessageBytes + 1)
                              + " FLAGS ())\r\n{tag} OK done\r\n";
    const auto whole = [](unsigned uid, const std::string &flags) {
        const std::string answer = bodyOf(uid);
        return answer.substr(0, answer.find("BODY[]")) + "FLAGS (" + flags + ") "
               + answer.substr(answer.find("BODY[]"), answer.find("{tag}") - answer.find("BODY[]"));
    };
    ScriptedServer server(
        {scripted::Conversation{kGreeting,
                                {ok(), ok("* 3 EXISTS\r\n"),
                                 Step::on("{tag} STATUS INBOX", "* STATUS INBOX (MESSAGES 3)\r\n{tag} OK done\r\n"),
                                 Step::on("{tag} UID SEARCH 1:3", "* SEARCH 1 2 3\r\n{tag} OK done\r\n"),
                                 Step::on("{tag} UID FETCH 1:3 (UID RFC822.SIZE FLAGS)", sizes),
                                 Step::on("{tag} UID FETCH 1:2 (UID RFC822.SIZE FLAGS BODY.PEEK[])",
                                          whole(2, "") + whole(1, "\\Seen") + "{tag} OK done\r\n"),
                                 Step::on("{tag} NOOP", "{tag} OK done\r\n"),
                                 Step::on("{tag} UID FETCH 3 (UID RFC822.SIZE FLAGS BODY.PEEK[HEADER])",
                                          "* 3 FETCH (UID 3 BODY[HEADER] {15}\r\nSubject: s3\r\n\r\n)\r\n{tag} OK done\r\n")}},
         scripted::Conversation{kGreeting,
                                {ok(), ok("* 3 EXISTS\r\n"), Step::on("{tag} UID FETCH 3 ", bodyOf(3)), ok("* BYE\r\n")}}});
    const int id = scriptedAccount(server, "whole");
    const int inbox = inboxOf(id);
    store->SetImapNumControl(static_cast<unsigned>(inbox), 3);
    CSyncOldImapThreadMgr mgr;
    ASSERT_EQ(mgr.syncOld(inbox, 3), 0);
    ASSERT_TRUE(mgr.folderThread(inbox)->wait(60000));
    EXPECT_EQ(sortedUids(inbox), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(countDowns(inbox), 3);
    std::string text;
    ASSERT_EQ(store->readMailContent(mailOf(inbox, 1), text), 0);
    EXPECT_NE(text.find("body 1"), std::string::npos);
    CMailInfo first;
    ASSERT_GT(store->getMail(mailOf(inbox, 1), first), 0);
    EXPECT_EQ(first.iMailStatus, 1) << "the server's read state";
    EXPECT_TRUE(store->isLoadComplete(mailOf(inbox, 2)));
    ASSERT_TRUE(testsupport::pollUntil([&] { return store->isLoadComplete(mailOf(inbox, 3)); }, 30s));
    ASSERT_TRUE(testsupport::pollUntil([&] { return !OldMailBodyRegistry::perFolder().hasWorker(id); }, 30s));
    EXPECT_EQ(server.connections(), 2);
}

// The counts were taken before the receive pass stored the newest mail, so
// they stand one above the older mail the server holds; a download that goes
// down to the first mail says that nothing is left, one that stops short
// leaves the count down as it is.
TEST_F(OldMailSync, ADownloadToTheFirstMailLeavesNothingCounted)
{
    const int id = accountCountedAboveTheServer("oldcounted");
    const int inbox = inboxOf(id);
    CSyncOldImapThreadMgr mgr;
    ASSERT_EQ(mgr.syncOld(inbox, 2), 0);
    ASSERT_TRUE(mgr.folderThread(inbox)->wait(60000));
    EXPECT_EQ(sortedUids(inbox), (std::vector<uint32_t>{3, 4, 5}));
    EXPECT_EQ(receiver->unSyncOldNumber(inbox), 3) << "short of the first mail: counted down";

    ASSERT_EQ(mgr.syncOld(inbox, 10), 0);
    ASSERT_TRUE(mgr.folderThread(inbox)->wait(60000));
    EXPECT_EQ(sortedUids(inbox), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(receiver->unSyncOldNumber(inbox), 0) << "down to the first mail: nothing left";
}

TEST_F(OldMailSync, AnAccountDownloadOfEverythingLeavesNothingCounted)
{
    const int id = accountCountedAboveTheServer("oldcountedall");
    const int inbox = inboxOf(id);
    CSyncOldImapThreadMgr mgr;
    ASSERT_EQ(mgr.syncOld(id, -1), 0);
    ASSERT_TRUE(testsupport::pollUntil([&] { return !mgr.accountSync(id)->isRunning(); }, 30s));
    EXPECT_EQ(sortedUids(inbox), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(receiver->unSyncOldNumber(inbox), 0) << "nothing is left on the server to collect";
}

// ---- Body workers ----------------------------------------------------------------------

using OldMailBodyWorker = OlderMail;

TEST_F(OldMailBodyWorker, QueuedMailsShareOneConnectionAndAreFetchedAfterTheFlagGoes)
{
    // Mails queued together are fetched together.
    const std::string twoAndThree = bodyOf(2).substr(0, bodyOf(2).find("{tag}")) + bodyOf(3);
    ScriptedServer server(kGreeting, {ok(), ok("* 3 EXISTS\r\n"), Step::on("{tag} UID FETCH 1 ", bodyOf(1)),
                                      Step::on("{tag} UID FETCH 2:3 ", twoAndThree), ok("* BYE\r\n")});
    const int id = scriptedAccount(server, "worker");
    const int inbox = inboxOf(id);
    const unsigned m1 = storeHeader(inbox, 1), m2 = storeHeader(inbox, 2), m3 = storeHeader(inbox, 3);
    OldMailBodyRegistry &registry = OldMailBodyRegistry::perFolder();
    registry.queue(record(id), m1);
    ASSERT_TRUE(testsupport::pollUntil([&] { return store->isLoadComplete(m1); }));
    std::this_thread::sleep_for(150ms); // the worker waits for more
    registry.queue(record(id), {m2, m3});
    registry.clearFlag(id);
    ASSERT_TRUE(testsupport::pollUntil([&] { return !registry.hasWorker(id); }));
    EXPECT_TRUE(store->isLoadComplete(m2));
    EXPECT_TRUE(store->isLoadComplete(m3));
    EXPECT_EQ(server.connections(), 1);
    std::string text;
    store->readMailContent(m3, text);
    EXPECT_NE(text.find("body 3"), std::string::npos);
}

TEST_F(OldMailBodyWorker, RefusedLoginCostsOneAttempt)
{
    ScriptedServer server(kGreeting, {Step::on("{tag} LOGIN", "{tag} NO [AUTHENTICATIONFAILED] wrong\r\n")});
    const int id = scriptedAccount(server, "refused");
    const int inbox = inboxOf(id);
    OldMailBodyRegistry &registry = OldMailBodyRegistry::accountLevel();
    registry.queue(record(id), storeHeader(inbox, 1));
    registry.queue(record(id), storeHeader(inbox, 2));
    ASSERT_TRUE(testsupport::pollUntil([&] { return !registry.hasWorker(id); })) << "no loop while the flag is set";
    EXPECT_EQ(server.connections(), 1);
    registry.clearFlag(id);
}

// ---- Body download -------------------------------------------------------------------------

using BodyDownload = OlderMail;

TEST_F(BodyDownload, StartupFetchFillsImapBodiesOnlyOverOneLoginPerAccount)
{
    const testservers::Account who = servers.newAccount("startup");
    for (int i = 1; i <= 3; ++i)
        servers.addMessage(who, "INBOX", message("m" + std::to_string(i), "text " + std::to_string(i)));
    const int id = addServerAccount(who);
    const int inbox = inboxOf(id);
    std::vector<unsigned> imapMails;
    for (unsigned uid = 1; uid <= 3; ++uid)
        imapMails.push_back(storeHeader(inbox, uid));
    // A refused account is tried once, not once per mail.
    ScriptedServer refusing(kGreeting, {Step::on("{tag} LOGIN", "{tag} NO [AUTHENTICATIONFAILED] wrong\r\n")});
    const int bad = scriptedAccount(refusing, "badstart");
    storeHeader(inboxOf(bad), 1);
    storeHeader(inboxOf(bad), 2);
    const int pop = addAccount("popstart@example.test", "POP");
    restartManager();
    MailDesc desc;
    desc.iKind = 2;
    desc.iFolderID = inboxOf(pop);
    desc.iMode = 1;
    desc.sUID = "p1";
    const int popMail = store->addNewMail("Subject: pop\r\n\r\n", &desc);
    ASSERT_GT(popMail, 0);

    WorkerStop stop;
    BodyFetchThreadProc(stop);
    for (unsigned mail : imapMails)
        EXPECT_TRUE(store->isLoadComplete(mail)) << mail;
    std::string text;
    store->readMailContent(imapMails[1], text);
    EXPECT_NE(text.find("text 2"), std::string::npos);
    EXPECT_FALSE(store->isLoadComplete(static_cast<unsigned>(popMail)));
    EXPECT_EQ(refusing.connections(), 1);
}

TEST_F(BodyDownload, OnDemandFetchParsesCachesAndAnnounces)
{
    ScriptedServer server({scripted::Conversation{kGreeting, {ok(), ok("* 2 EXISTS\r\n"),
                                                              Step::on("{tag} UID FETCH 2 ", bodyOf(2)),
                                                              ok("* BYE\r\n")}},
                           scripted::Conversation{kGreeting, {ok(), ok("* 2 EXISTS\r\n"),
                                                              Step::on("{tag} UID FETCH 9 ", "{tag} OK done\r\n"),
                                                              ok("* BYE\r\n")}},
                           scripted::Conversation{kGreeting, {Step::on("{tag} LOGIN", "{tag} NO [UNAVAILABLE] busy\r\n")}}});
    const int id = scriptedAccount(server, "ondemand");
    const int inbox = inboxOf(id);
    const unsigned fetched = storeHeader(inbox, 2);
    const unsigned absent = storeHeader(inbox, 9);
    const unsigned refused = storeHeader(inbox, 5);
    MailDesc desc;
    desc.iKind = 1;
    desc.iFolderID = inbox;
    desc.iMode = 1;
    const int local = store->MailImport("Subject: here\r\n\r\nstored text\r\n", &desc, nullptr, false);
    ASSERT_GT(local, 0);

    CReadMailThreadMgr mgr;
    CMailTextCache::Slot cached;

    // A stored message is parsed without a connection.
    mgr.selectMail(static_cast<unsigned>(local));
    mgr.selectMail(static_cast<unsigned>(local));
    CReadMailThread *thread = mgr.thread(static_cast<unsigned>(local));
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(thread->wait(testsupport::kHangLimitMs));
    ASSERT_TRUE(CMailTextCache::instance()->get(local, cached));
    EXPECT_TRUE(cached.html.contains("stored text"));
    EXPECT_EQ(server.connections(), 0);

    // A missing body is fetched, stored and cached.
    mgr.selectMail(fetched);
    ASSERT_TRUE(mgr.thread(fetched)->wait(testsupport::kHangLimitMs));
    ASSERT_TRUE(CMailTextCache::instance()->get(static_cast<int>(fetched), cached));
    EXPECT_TRUE(cached.html.contains("body 2"));
    EXPECT_TRUE(store->isLoadComplete(fetched));

    // Nothing comes back: announced, not cached.
    bus.clear();
    mgr.selectMail(absent);
    ASSERT_TRUE(mgr.thread(absent)->wait(testsupport::kHangLimitMs));
    EXPECT_FALSE(CMailTextCache::instance()->get(static_cast<int>(absent), cached));
    auto ready = bus.of(kNotifyMail, kMailBodyReady);
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_EQ(unsigned(ready[0].number), absent);

    // No session (here a refused login): announced, and nothing cached that
    // would show the mail empty once the server answers again.
    bus.clear();
    mgr.selectMail(refused);
    ASSERT_TRUE(mgr.thread(refused)->wait(testsupport::kHangLimitMs));
    EXPECT_FALSE(CMailTextCache::instance()->get(static_cast<int>(refused), cached));
    ready = bus.of(kNotifyMail, kMailBodyReady);
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_EQ(unsigned(ready[0].number), refused);
    EXPECT_FALSE(store->isLoadComplete(refused));

    // A cache hit frees every finished thread.
    mgr.releaseFinished(fetched);
    EXPECT_EQ(mgr.thread(fetched), nullptr);
    EXPECT_EQ(mgr.thread(absent), nullptr);
    EXPECT_EQ(mgr.thread(refused), nullptr);
    EXPECT_EQ(mgr.thread(static_cast<unsigned>(local)), nullptr);
}

} // namespace
