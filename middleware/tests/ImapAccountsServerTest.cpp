// How the core follows its IMAP accounts against the loopback Dovecot: the
// folder tree through the real mail agent, the first numbering of server
// folders and the count of older mail.

#include "ImapAccountsFixture.h"
#include "kelvane/NotifyCodes.h"

#include "transport/imap/ImapAgentCallback.h"
#include "textcodec/ImapUtf7.h"
#include "transport/imap/UnsyncCountThreads.h"

#include "imap/CcxSocketImap.h"
#include "imap/mailAgent.h"
#include "testservers/TestServers.h"
#include "testsupport/Polling.h"

#include <cstdlib>

namespace {

using namespace std::chrono_literals;
using testservers::TestServers;

// Runs real IMAP work against the loopback server and judges it by what reaches the local store,
// the configuration file and the notification bus. A test creates a server account, fills its
// folders, registers the account locally and only then starts the manager or the receiver, whose
// background work it follows by waiting on recorded events or polling. The three suite names below
// are aliases of this one fixture, so they share its helpers and its short retry pauses.
class ServerAccounts : public ImapAccountsFixture {
protected:
    void SetUp() override
    {
        ImapAccountsFixture::SetUp();
        setenv("ORVANA_EXTRA_CA_FILE", servers.caFile().c_str(), 1);
        // Both pauses are static and outlive a test, so they are set again for each one. Without
        // this, the very long first pause set by the stopped-server test would carry over into
        // later tests.
        CImapNumberControl::s_firstPause = 200ms;
        UnsyncCountThreads::s_retryPause = 20ms;
    }

    void TearDown() override
    {
        // The base destroys the receiver and then the manager, so both are gone before the
        // variable they ran under is removed.
        ImapAccountsFixture::TearDown();
        unsetenv("ORVANA_EXTRA_CA_FILE");
    }

    // An empty password or a port of 0 means the server's real value. Tests pass a wrong password
    // or a closed port to make the login or the connection fail.
    int addServerAccount(const testservers::Account &who, const std::string &password = {}, int port = 0)
    {
        return addAccount(who.login, "IMAP",
                          {{"密码", password.empty() ? who.password : password},
                           {"收件服务器", servers.host()},
                           {"收件端口", std::to_string(port ? port : servers.imapPort())},
                           {"收件SSL", "0"},
                           {"定时收取", "0"}});
    }

    // A second client of the account.
    std::unique_ptr<CcxSocketImap> client(const testservers::Account &who)
    {
        // A failed connect or login is only recorded and the client is returned all the same, so
        // callers assert on their first command.
        auto imap = std::make_unique<CcxSocketImap>();
        EXPECT_TRUE(imap->Connect(servers.host(), servers.imapPort())) << imap->lastErrorText();
        EXPECT_TRUE(imap->Login(who.login, who.password)) << imap->lastErrorText();
        return imap;
    }

    // `count` messages in the folder, then those with UIDs first..last gone.
    void fill(const testservers::Account &who, const std::string &folder, int count, unsigned first = 0,
              unsigned last = 0)
    {
        // The callers' numbers rely on a folder without earlier mail, where message i gets UID i.
        for (int i = 1; i <= count; ++i)
            servers.addMessage(who, folder, "Subject: m" + std::to_string(i) + "\r\n\r\nbody\r\n");
        // UIDs start at 1, so 0 is free to mean that nothing is deleted.
        if (!first)
            return;
        auto imap = client(who);
        ASSERT_TRUE(imap->SelectMailbox(folder));
        // Flagging alone removes nothing; the expunge does. The remaining messages keep their UIDs
        // but move down in position: with 40 messages and 1..37 deleted, UID 38 becomes message 1
        // and UID 40 message 3.
        for (unsigned uid = first; uid <= last; ++uid)
            ASSERT_TRUE(imap->SetFlag(uid, "DELETED", 1));
        ASSERT_TRUE(imap->Expunge());
        imap->Logout();
    }

    // Gives 0 for a failed read as well as for a stored 0, so a test expecting 0 must first know
    // that numbering is finished.
    unsigned number(int folder)
    {
        unsigned n = 0;
        return store->GetImapNumControl(static_cast<unsigned>(folder), n) == 0 ? n : 0;
    }

    TestServers &servers = TestServers::instance();
    // Being a member, it exists before SetUp runs and goes only after TearDown has destroyed the
    // receiver and the manager.
    BusRecorder bus;
};

// ---- The folder tree through the agent ------------------------------------------------

using ImapAgentEventsThroughAgent = ServerAccounts;

TEST_F(ImapAgentEventsThroughAgent, LocalTreeFollowsCreatedRenamedAndRemovedServerFolders)
{
    const testservers::Account who = servers.newAccount("tree", {}, true);
    servers.createFolder(who, "Archive/2024");
    servers.createFolder(who, "Entwürfe");
    servers.createFolder(who, "工作/项目");
    const int id = addServerAccount(who);
    manager = startManager();
    // Exists only in the local store and is added before the agent lists the server, so its
    // absence afterwards shows that the listing removed it.
    ASSERT_GT(store->addMailFolder(static_cast<unsigned>(id), "LocalOnly", PROTOCOL_IMAP, FOLDER_TYPE_USER, 97), 0);
    const std::string root = who.login;

    mailAgent *agent = mailAgent::GetInstance();
    ASSERT_EQ(agent->Init(), 0);
    agent->ImapRegisterCB(ImapAgentCallback);
    const std::string key = who.login + "@" + servers.host();
    bool timed = false;
    int minutes = 5;
    auto listed = [&] {
        // Matches only a reload naming exactly this account. The tree is read after this event,
        // not merely after the listing call has returned 0.
        return bus.waitFor([&](const BusRecorder::Event &e) {
            return e.type == kNotifyFolderTree && e.code == kFolderTreeChanged && e.ids.operation == kIdsReload && e.ids.ids == std::vector<int>{id};
        });
    };
    ASSERT_EQ(agent->ImapAutoRListAcct(key, who.password, std::to_string(servers.imapPort()), false, timed, minutes),
              0);
    ASSERT_TRUE(listed());

    EXPECT_GT(folderOf(root + "/Archive/2024"), 0);
    EXPECT_GT(folderOf(root + "/Entwürfe"), 0);
    EXPECT_GT(folderOf(root + "/工作/项目"), 0);
    EXPECT_EQ(folderOf(root + "/LocalOnly"), -1);
    // The server's INBOX is represented by the local 收件箱 folder, so no second folder may appear
    // under its own name.
    EXPECT_EQ(folderOf(root + "/INBOX"), -1);

    {
        auto imap = client(who);
        ASSERT_TRUE(imap->RenameMailbox("Archive/2024", "Archive/2025"));
        // These client calls take mailbox names in IMAP's modified UTF-7, so non-ASCII names are
        // encoded first. Plain ASCII names such as Archive/2024 are the same in both forms.
        ASSERT_TRUE(imap->DeleteMailbox(textcodec::EncodeImapUtf7(QString::fromUtf8("Entwürfe").toStdU16String())));
        ASSERT_TRUE(imap->CreateMailbox(textcodec::EncodeImapUtf7(QString::fromUtf8("Neu/Über").toStdU16String())));
        imap->Logout();
    }
    // Forgets the first reload, which would otherwise satisfy the second wait and let the checks
    // run on the old tree.
    bus.clear();
    ASSERT_EQ(agent->ImapAutoRListAcct(key, who.password, std::to_string(servers.imapPort()), false, timed, minutes),
              0);
    ASSERT_TRUE(listed());
    agent->UnInit();

    EXPECT_GT(folderOf(root + "/Archive/2025"), 0);
    EXPECT_EQ(folderOf(root + "/Archive/2024"), -1);
    EXPECT_EQ(folderOf(root + "/Entwürfe"), -1);
    EXPECT_GT(folderOf(root + "/Neu/Über"), 0);
    EXPECT_GT(folderOf(root + "/工作/项目"), 0);
    for (const char *system : {"/收件箱", "/草稿箱", "/已发送", "/已删除", "/垃圾邮件"})
        EXPECT_GT(folderOf(root + system), 0) << system << " is never removed";
}

// Guards statusCalls, which the callback fills and the test reads. These are globals because the
// callback is a plain function registered with a null context. Nothing empties the list, so
// another test using it must clear it before counting calls.
std::mutex statusMutex;
std::condition_variable statusChanged;
std::vector<std::pair<int, LoginFailData>> statusCalls;

void statusCallback(int code, void *data, void *)
{
    std::lock_guard<std::mutex> lock(statusMutex);
    // Stores a copy of the data, so the test does not depend on how long the caller's object
    // lives.
    statusCalls.push_back({code, *static_cast<LoginFailData *>(data)});
    statusChanged.notify_all();
}

TEST_F(ImapAgentEventsThroughAgent, RefusedPasswordReachesTheAccountStatusEntry)
{
    const testservers::Account who = servers.newAccount("refused", {}, true);
    const int id = addServerAccount(who);
    manager = startManager();
    manager->addNotify(statusCallback, nullptr);

    mailAgent *agent = mailAgent::GetInstance();
    ASSERT_EQ(agent->Init(), 0);
    agent->ImapRegisterCB(ImapAgentCallback);
    bool timed = false;
    int minutes = 5;
    ASSERT_EQ(agent->ImapAutoRListAcct(who.login + "@" + servers.host(), "wrong", std::to_string(servers.imapPort()),
                                       false, timed, minutes),
              0);
    std::unique_lock<std::mutex> lock(statusMutex);
    // The predicate is checked before sleeping, so a call that arrived before the wait began is
    // not missed.
    ASSERT_TRUE(statusChanged.wait_for(lock, testsupport::kHangLimit, [] { return !statusCalls.empty(); }));
    // Released before the agent is shut down, because a callback still under way needs this mutex
    // to finish.
    lock.unlock();
    agent->UnInit();
    manager->deleteNotify(statusCallback);
    ASSERT_EQ(statusCalls.size(), 1u);
    EXPECT_EQ(statusCalls[0].first, 18);
    EXPECT_EQ(statusCalls[0].second.accountId, id);
    EXPECT_EQ(statusCalls[0].second.code, 5) << "a wrong password";
}

// ---- Server folder numbering ---------------------------------------------------------------

using ImapNumbering = ServerAccounts;

TEST_F(ImapNumbering, NewestUidOfEachFolderAndTheAccountTotal)
{
    const testservers::Account who = servers.newAccount("number");
    fill(who, "INBOX", 40, 1, 37);   // 3 messages, newest UID 40
    fill(who, "Archive", 25, 1, 18); // 7 messages, newest UID 25
    const int id = addServerAccount(who);
    start();
    ASSERT_TRUE(testsupport::pollUntil([&] { return receiver->isAccountReadyForDownload(id); }));

    const int inbox = folderOf(who.login + "/收件箱");
    const int archive = folderOf(who.login + "/Archive");
    ASSERT_GT(archive, 0) << "the server's folders are mapped first";
    EXPECT_EQ(number(inbox), 40u);
    EXPECT_EQ(number(archive), 25u);
    // The account has a number of its own under its id: 40 here, not the sum of its folders'
    // numbers.
    EXPECT_EQ(number(id), 40u);
    // Counts messages, not UIDs: 3 left in INBOX plus 7 in Archive make 10. The file holds the
    // same total under the account id and each share under its folder id.
    EXPECT_EQ(receiver->unSyncOldNumber(id), 10);
    EXPECT_EQ(kelvaneConf()[id], 10);
    EXPECT_EQ(kelvaneConf()[inbox], 3);
    EXPECT_EQ(kelvaneConf()[archive], 7);

    // The item's status is read only once a change has been announced; the creation event carries
    // the number by which the item is looked up.
    ASSERT_TRUE(bus.waitFor([](const BusRecorder::Event &e) { return e.type == kNotifyWorkItem && e.code == kWorkChanged; }));
    const auto created = bus.of(kNotifyWorkItem, kWorkCreated);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(WorkInfoAt(created[0].number)->status.load(), 0);
    EXPECT_FALSE(bus.of(kNotifyFolderTree, kFolderTreeChanged).empty());
}

// Numbered 0, the receive pass searches from UID 1: with 1 the account's
// first mail would never be received.
TEST_F(ImapNumbering, EmptyAccountGetsZeroAndZero)
{
    const testservers::Account who = servers.newAccount("empty");
    const int id = addServerAccount(who);
    start();
    // Readiness comes first, since number() would also return 0 before anything had been stored.
    ASSERT_TRUE(testsupport::pollUntil([&] { return receiver->isAccountReadyForDownload(id); }));
    EXPECT_EQ(number(id), 0u);
    EXPECT_EQ(receiver->unSyncOldNumber(id), 0);
}

TEST_F(ImapNumbering, WrongPasswordIsReportedAndEndsTheThread)
{
    const testservers::Account who = servers.newAccount("wrongpw");
    const int id = addServerAccount(who, "not-the-password");
    start();
    ASSERT_TRUE(bus.waitFor([](const BusRecorder::Event &e) { return e.type == kNotifyLogin && e.code == kLoginRejected; }));
    const auto refused = bus.of(kNotifyLogin, kLoginRejected);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].login.accountId, id);
    EXPECT_EQ(refused[0].login.code, 5);
    CImapNumberControl *thread = receiver->numberingThread(id);
    ASSERT_TRUE(thread);
    // The rejection can be heard while the thread is still running, so its end is awaited before
    // the attempts are counted. A refused login is tried once, unlike the unreachable server in
    // the next test.
    EXPECT_TRUE(thread->wait(testsupport::kHangLimitMs));
    EXPECT_EQ(thread->attempts(), 1);
    EXPECT_FALSE(receiver->isAccountReadyForDownload(id));
}

TEST_F(ImapNumbering, StoppedServerIsRetriedWithPausesUntilTheFacadeGoes)
{
    const testservers::Account who = servers.newAccount("stopped");
    const int id = addServerAccount(who, {}, ClosedPort());
    start();
    CImapNumberControl *thread = receiver->numberingThread(id);
    ASSERT_TRUE(thread);
    // Tried again after its pause of 200 ms.
    ASSERT_TRUE(testsupport::pollUntil([&] { return thread->attempts() >= 2; }));
    // Ends the first numbering thread, so the pointer to it must not be used again until it is
    // fetched from the new receiver.
    receiver.reset();

    // A pause longer than any test: only the facade's end can cut it short.
    CImapNumberControl::s_firstPause = 2 * testsupport::kHangLimit;
    receiver = std::make_unique<TestReceiver>();
    thread = receiver->numberingThread(id);
    ASSERT_TRUE(thread);
    // Waits for the first attempt, so that the receiver is destroyed when the thread has its long
    // pause ahead of it or has already entered it.
    ASSERT_TRUE(testsupport::pollUntil([&] { return thread->attempts() >= 1; }));
    EXPECT_TRUE(testsupport::endsUnaided([&] { receiver.reset(); }, [] {})) << "the facade waited out the pause";
}

// ---- Older-mail counts ----------------------------------------------------------------------

using UnsyncCountsOnServer = ServerAccounts;

TEST_F(UnsyncCountsOnServer, CountsUpToTheOldestLocalMailOrTheFolderNumber)
{
    const testservers::Account who = servers.newAccount("count");
    // Leaves UIDs 1..11 and 40..50, which is 22 messages.
    fill(who, "INBOX", 50, 12, 39); // UID 40 is message 12
    fill(who, "Old", 25, 9, 24);    // UID 25 is message 9
    const int id = addServerAccount(who);
    const int inbox = store->GetAccountSystemFolderID(id, FOLDER_TYPE_INBOX);
    // The oldest local mail is UID 40, message 12 on the server, so 11 older messages are
    // expected.
    for (const char *uid : {"50", "41", "40"})
        addMail(inbox, uid, 1000, id);
    ASSERT_EQ(store->addMailFolder(static_cast<unsigned>(id), "Old", PROTOCOL_IMAP, FOLDER_TYPE_USER, 97) > 0, true);
    const int old = folderOf(who.login + "/Old");
    // With no local mail in this folder, its stored number sets the limit. UIDs 1..8 and 25
    // remain, and the message at the limit is included, which gives 9; in the inbox the oldest
    // local mail itself is left out.
    store->SetImapNumControl(static_cast<unsigned>(old), 25u);
    writeKelvaneConf({{id, 0}});
    start();

    auto counted = [&](int folder, int count) {
        // Both folder and count must match, so counts announced for other folders do not end the
        // wait.
        return bus.waitFor([=](const BusRecorder::Event &e) {
            return e.type == kNotifyUnsync && e.code == kUnsyncCountChanged && e.count.folderId == folder && e.count.count == count;
        });
    };
    // The drafts, sent, deleted and spam folders are not on the server: each
    // is asked a few times and skipped, and the folders after them are counted.
    EXPECT_TRUE(counted(inbox, 11));
    EXPECT_TRUE(counted(old, 9));
    // The recorder hears a count before the facade does.
    EXPECT_TRUE(testsupport::pollUntil([&] { return receiver->unSyncOldNumber(inbox) == 11; }));
    EXPECT_TRUE(testsupport::pollUntil([&] { return receiver->unSyncOldNumber(old) == 9; }));
}

} // namespace
