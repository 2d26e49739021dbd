// How the core follows its IMAP accounts, without a server: the agent's
// events given to the callback directly, the receiver facade with a slow
// stand-in pass, the older-mail counts and "kelvane.conf", the timers.

#include "ImapAccountsFixture.h"
#include "kelvane/NotifyCodes.h"

#include "accounts/CoreCallbackTable.h"
#include "accounts/AutoReceiveTimerMap.h"
#include "transport/imap/ImapAgentCallback.h"
#include "transport/imap/ImapPass.h"
#include "textcodec/ImapUtf7.h"
#include "util/WorkerStop.h"

#include "imap/CcxFileOject.h"
#include "imap/MailBox.h"
#include "imap/mailAgent.h"
#include "base/WorkInfo.h"
#include "testsupport/Polling.h"

#include <atomic>
#include <climits>
#include <cstdio>

namespace {

using namespace std::chrono_literals;

const char kAddress[] = "me@example.test";
// The account key that the events carry is the mail address, a further @ and the server's host, so
// a well-formed key holds two @ signs. MalformedTextsChangeNothing tries keys with none, one and
// three of them.
const char kKey[] = "me@example.test@127.0.0.1";

// A local name as the server spells it.
std::string enc(const char *utf8)
{
    // The step through UTF-16 is needed because modified UTF-7 encodes UTF-16 units and not UTF-8
    // bytes.
    return textcodec::EncodeImapUtf7(QString::fromUtf8(utf8).toStdU16String());
}

// ---- Agent events ------------------------------------------------------------

class ImapAgentEvents : public ImapAccountsFixture {
protected:
    void SetUp() override
    {
        ImapAccountsFixture::SetUp();
        account = addAccount(kAddress, "IMAP");
        manager = startManager();
        inbox = folderOf(std::string(kAddress) + "/收件箱");
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with the
        // -1 that stands for an absent path.
        ASSERT_GT(inbox, 0);
        bus.clear(); // what the manager's start posted
    }

    void TearDown() override
    {
        // The callback table is reached through static calls and would carry an entry over into
        // the next test. AccountErrorsReachTheStatusEntry begins by expecting that no entry
        // exists.
        CoreCallbackTable::remove(CoreCallbackTable::kAccountStatus);
        ImapAccountsFixture::TearDown();
    }

    int addFolderPath(const std::string &parent, const std::string &name)
    {
        store->addMailFolder(std::string(kAddress) + parent, name, PROTOCOL_IMAP, FOLDER_TYPE_USER, 97);
        return folderOf(std::string(kAddress) + parent + "/" + name);
    }

    // The status goes to the callback as the address of this function's own parameter, so it is
    // valid only while the call runs.
    void event(int code, const std::string &command, int status = 0, const char *key = kKey)
    {
        ImapAgentEvent e;
        e.command = QString::fromUtf8(command.c_str());
        ImapAgentCallback(code, &e, key, &status);
    }

    // The listed names get 1 as their second value and an older-mail count of 0.
    // OlderMailCountsOfTheListing shows that an entry with 0 in second place gets no count of its
    // own posted.
    void list(std::vector<std::string> names, const char *key = kKey)
    {
        MailBox box;
        for (const std::string &name : names)
            box.add(name, 1, 0);
        ImapAgentCallback(kAgentListed, &box, key, nullptr);
    }

    int account = 0;
    int inbox = 0;
    BusRecorder bus;
};

TEST_F(ImapAgentEvents, ListingFollowsTheServerAndKeepsSystemFolders)
{
    // This user folder differs from the inbox's server name only in case. The listed "inbox" goes
    // to the system inbox, and this folder must still keep its own id.
    const int inboxLike = addFolderPath("", "Inbox");
    const int gone = addFolderPath("", "Gone");
    const int goneChild = addFolderPath("/Gone", "Child");
    // Kept: a depth-2 name that any server folder has at depth 2.
    const int other = addFolderPath("", "Other");
    // The listing below has no Other/2024, but it has Archive/2024. The name 2024 therefore occurs
    // at depth 2, and that alone keeps this folder.
    const int shared = addFolderPath("/Other", "2024");
    ASSERT_GT(goneChild, 0);
    ASSERT_GT(shared, 0);

    // Archive and 工作 are not listed themselves. They appear only as parents, and the checks below
    // expect the missing parent to be created along with the child.
    list({"inbox", "Archive/2024", "Other", enc("工作/项目"), enc("草稿箱")});

    EXPECT_GT(folderOf(std::string(kAddress) + "/收件箱"), 0);
    EXPECT_EQ(folderOf(std::string(kAddress) + "/收件箱/收件箱"), -1) << "INBOX maps onto the inbox";
    EXPECT_EQ(folderOf(std::string(kAddress) + "/Inbox"), inboxLike);
    for (const char *system : {"/已删除", "/草稿箱", "/已发送", "/垃圾邮件"})
        EXPECT_GT(folderOf(std::string(kAddress) + system), 0) << system;
    EXPECT_EQ(folderOf(std::string(kAddress) + "/Gone"), -1);
    // The child is checked by its id, because a lookup by path would fail as soon as the parent is
    // gone, even if the child's row were left behind.
    EXPECT_FALSE(store->mailFolderIsexist(goneChild));
    EXPECT_EQ(folderOf(std::string(kAddress) + "/Other/2024"), shared);
    EXPECT_GT(folderOf(std::string(kAddress) + "/Archive"), 0);
    EXPECT_GT(folderOf(std::string(kAddress) + "/工作/项目"), 0);
    EXPECT_EQ(folderOf(std::string(kAddress) + "/草稿箱/草稿箱"), -1) << "a system name maps onto its folder";
    (void)gone;
    (void)other;
    // One listing adds and removes several folders but posts a single reload that names the
    // account, not one event for each folder.
    const auto tree = bus.of(kNotifyFolderTree, kFolderTreeChanged);
    ASSERT_EQ(tree.size(), 1u);
    EXPECT_EQ(tree[0].ids.operation, kIdsReload);
    EXPECT_EQ(tree[0].ids.ids, std::vector<int>{account});
}

// A system folder that took a marked server folder's name stays when the server no longer
// lists that folder: the account keeps its deleted folder.
TEST_F(ImapAgentEvents, ASystemFolderUnderAServersNameIsKept)
{
    // The id is taken before the rename, so the last check proves that the same folder survived
    // and not that a new one was made under the name Trash.
    const int trash = store->GetAccountSystemFolderID(static_cast<unsigned>(account), FOLDER_TYPE_DELETED);
    ASSERT_EQ(store->renameMailFolder(static_cast<unsigned>(trash), "Trash"), 0);
    list({"INBOX"});
    EXPECT_EQ(folderOf(std::string(kAddress) + "/Trash"), trash);
}

// One row per folder event: the command text, its status, what exists after
// it and what is posted.
struct FolderRow {
    const char *name;
    int code;
    std::string command;
    // 0 means that the server carried the command out. The rows use 1 and 2 as failures, and after
    // either the local tree must stay as it was.
    int status;
    std::vector<std::string> present; // local paths below the account
    std::vector<std::string> absent;
    // In the rows below a create posts 1, a delete 3 and a rename 4.
    int posted; // operation of the one (2,3), -1 none
};

TEST_F(ImapAgentEvents, FolderEventsTable)
{
    // The rows share one store and depend on their order: the first creates Work/Sub, the renames
    // act on it, one turns it into Work/工作2, and the last but one deletes that. Cut at its quotes,
    // a rename with two names gives 5 pieces, the text before, between and after the names
    // included; a third name gives 7 and no quotes give 1, and both are ignored. A rename takes
    // just the last name of the new path, so Elsewhere/工作2/ stays under Work.
    const std::vector<FolderRow> rows = {
        {"create nested", 2, "Create Folder \"Work/Sub\"", 0, {"/Work/Sub"}, {}, 1},
        {"create failed on the server", 2, "Create Folder \"Work/Failed\"", 1, {}, {"/Work/Failed"}, -1},
        {"create without local parent", 2, "Create Folder \"Nowhere/Sub\"", 0, {}, {"/Nowhere", "/Nowhere/Sub"}, -1},
        {"create non-ASCII", 2, "Create Folder \"/" + enc("工作") + "\"", 0, {"/工作"}, {}, 1},
        {"rename not in 5 parts", 3, "Rename Folder \"Work/Sub\" \"Work/Other\" \"x\"", 0, {"/Work/Sub"},
         {"/Work/Other"}, -1},
        {"rename unquoted", 3, "Rename Folder Work/Sub Work/Other", 0, {"/Work/Sub"}, {"/Work/Other"}, -1},
        {"rename keeps the local parent", 3, "Rename Folder \"Work/Sub\" \"Elsewhere/" + enc("工作2") + "/\"", 0,
         {"/Work/工作2"}, {"/Work/Sub", "/Elsewhere"}, 4},
        {"delete failed on the server", 4, "Delete Folder \"Work/工作2\"", 2, {"/Work/工作2"}, {}, -1},
        {"delete", 4, "Delete Folder \"Work/" + enc("工作2") + "\"", 0, {"/Work"}, {"/Work/工作2"}, 3},
        {"delete a system folder refused", 4, "Delete Folder \"INBOX\"", 0, {"/收件箱"}, {}, -1},
    };
    // Work has to exist locally before the first row, since a create whose parent is missing makes
    // nothing, as the row with Nowhere shows.
    ASSERT_GT(addFolderPath("", "Work"), 0);
    for (const FolderRow &row : rows) {
        SCOPED_TRACE(row.name);
        // Without this the posts of earlier rows would add up and the size check of 1 would fail
        // from the second posting row on.
        bus.clear();
        event(row.code, row.command, row.status);
        for (const std::string &path : row.present)
            EXPECT_GT(folderOf(kAddress + path), 0) << path;
        for (const std::string &path : row.absent)
            EXPECT_EQ(folderOf(kAddress + path), -1) << path;
        const auto tree = bus.of(kNotifyFolderTree, kFolderTreeChanged);
        if (row.posted < 0) {
            EXPECT_TRUE(tree.empty());
        } else {
            // This has to be fatal because tree[0] is read next. It also ends the whole test, so
            // the rows after a failing one are not tried.
            ASSERT_EQ(tree.size(), 1u);
            EXPECT_EQ(tree[0].ids.operation, row.posted);
        }
    }
}

TEST_F(ImapAgentEvents, MalformedTextsChangeNothing)
{
    // Work shows whether a bad key got through: a listing with INBOX alone would remove it, as it
    // removes Gone in the listing test, and so would the delete event.
    const int work = addFolderPath("", "Work");
    for (const char *key : {"me@example.test", "127.0.0.1", "a@b@c@d", ""}) {
        SCOPED_TRACE(key);
        list({"INBOX"}, key);
        event(kAgentFolderDeleted, "Delete Folder \"Work\"", 0, key);
        ImapAgentEvent e;
        e.uid = "1";
        e.folderPath = "INBOX";
        ImapAgentCallback(kAgentMailExpunged, &e, key, nullptr);
    }
    // A listing without box and without key must return before it reads either pointer.
    ImapAgentCallback(kAgentListed, nullptr, nullptr, nullptr);
    EXPECT_EQ(folderOf(std::string(kAddress) + "/Work"), work);
    EXPECT_TRUE(bus.events().empty());
}

// A UID names a mail only within its folder: the same UID in another folder
// or another account is never touched.
TEST_F(ImapAgentEvents, DeletedAndReflaggedMailsReachTheirOwnFolderOnly)
{
    // Three mails share UID 5: two in different folders of one account and one in the inbox of
    // another account. Each event below may reach just one of them.
    const int work = addFolderPath("", "Work");
    const int otherAccount = store->addAccountFolder("you@example.test", PROTOCOL_IMAP);
    const int otherInbox = store->isLocalPathExist("you@example.test/收件箱", PROTOCOL_IMAP);
    const unsigned inInbox = addMail(inbox, "5", 1000, account);
    const unsigned inWork = addMail(work, "5", 1000, account);
    const unsigned elsewhere = addMail(otherInbox, "5", 1000, otherAccount);

    ImapAgentEvent e;
    e.uid = "5";
    e.folderPath = "Work";
    ImapAgentCallback(kAgentMailExpunged, &e, kKey, nullptr);
    // The kind of change is passed by address, as the status of a folder event is. Star and read
    // therefore arrive as two separate events on the same mail.
    int star = kAgentNowStarred;
    e.folderPath = "INBOX";
    ImapAgentCallback(kAgentFlagsChanged, &e, kKey, &star);
    int read = kAgentNowRead;
    ImapAgentCallback(kAgentFlagsChanged, &e, kKey, &read);

    unsigned folder = 0;
    // A result other than 0 means that the store no longer has the mail. The mail of the other
    // account answers 0 below.
    EXPECT_NE(store->getFolderId(inWork, folder), 0) << "the Work mail is deleted";
    EXPECT_TRUE(store->isStar(inInbox));
    EXPECT_TRUE(store->isRead(inInbox));
    ASSERT_EQ(store->getFolderId(elsewhere, folder), 0);
    EXPECT_FALSE(store->isStar(elsewhere));
    EXPECT_FALSE(store->isRead(elsewhere));

    const auto mails = bus.of(kNotifySync, kSyncChanged);
    // Three events give three posts: the removal in Work first, then the star and the read change
    // of the inbox mail.
    ASSERT_EQ(mails.size(), 3u);
    EXPECT_EQ(mails[0].mail.op, kIdsRemoved);
    EXPECT_EQ(mails[0].mail.folderId, unsigned(work));
    EXPECT_EQ(mails[0].mail.mailId, inWork);
    EXPECT_EQ(mails[1].mail.op, kIdsChanged);
    EXPECT_EQ(mails[1].mail.mailId, inInbox);
}

// No mail has UID 777, yet both the flag change and the removal are posted. Whoever handles these
// posts must accept 0 for folder and mail as "not known".
TEST_F(ImapAgentEvents, UnknownUidStillPostsWithZeroIds)
{
    ImapAgentEvent e;
    e.uid = "777";
    e.folderPath = "INBOX";
    int change = kAgentNowStarred;
    ImapAgentCallback(kAgentFlagsChanged, &e, kKey, &change);
    ImapAgentCallback(kAgentMailExpunged, &e, kKey, nullptr);
    const auto mails = bus.of(kNotifySync, kSyncChanged);
    ASSERT_EQ(mails.size(), 2u);
    for (const auto &m : mails) {
        EXPECT_EQ(m.mail.folderId, 0u);
        EXPECT_EQ(m.mail.mailId, 0u);
    }
}

TEST_F(ImapAgentEvents, HeaderCountsAreFlushedPerFolder)
{
    const int work = addFolderPath("", "Work");
    ImapAgentEvent e;
    // This number is not part of the count. It comes back as eventNumber when the counts are
    // flushed.
    e.number = 77;
    e.folderPath = "INBOX";
    // The number right after the marker counts, one digit too; no number,
    // or text that is not one, does not.
    for (const char *command : {"UIDFetchHeader UID=4", "UIDFetchHeader UID=42", "x UIDFetchHeader UID=123",
                                "UIDFetchHeader UID=", "UIDFetchHeader UID=abc", "Fetch UID=5"}) {
        // Each command that matches counts as one mail, whatever its UID: 4, 42 and 123 make
        // three, and the other three commands add nothing.
        e.command = command;
        ImapAgentCallback(kAgentHeaderCounted, &e, kKey, nullptr);
    }
    e.folderPath = "Work";
    e.command = "UIDFetchHeader UID=9";
    ImapAgentCallback(kAgentHeaderCounted, &e, kKey, nullptr);
    // Counting posts nothing by itself. The totals are held for each folder until the event that
    // ends the counting.
    EXPECT_TRUE(bus.of(kNotifyUnsync, kUnsyncCountChanged).empty());

    // The closing event has no ImapAgentEvent, so the account can come only from the key.
    ImapAgentCallback(kAgentHeaderCountsDone, nullptr, kKey, nullptr);
    const auto flushed = bus.events();
    // The flush starts with an event that carries the account's id, and one count for each folder
    // follows.
    ASSERT_EQ(flushed.size(), 3u);
    EXPECT_EQ(flushed[0].type, 8);
    EXPECT_EQ(flushed[0].code, 33);
    EXPECT_EQ(flushed[0].number, account);
    EXPECT_EQ(flushed[1].count.folderId, inbox);
    // The count is negative because it is a change: three headers fetched are three older mails
    // fewer. UnsyncCounts shows how the receiver takes such a value off the stored count.
    EXPECT_EQ(flushed[1].count.count, -3);
    EXPECT_EQ(flushed[1].count.eventNumber, 77);
    EXPECT_EQ(flushed[1].count.accountId, account);
    EXPECT_EQ(flushed[2].count.folderId, work);
    EXPECT_EQ(flushed[2].count.count, -1);

    bus.clear();
    ImapAgentCallback(kAgentHeaderCountsDone, nullptr, kKey, nullptr);
    EXPECT_TRUE(bus.of(kNotifyUnsync, kUnsyncCountChanged).empty()) << "a flush empties the pending counts";
}

TEST_F(ImapAgentEvents, OlderMailCountsOfTheListing)
{
    ImapAgentEvent e;
    e.number = 5;
    // Without a box there is nothing to add up, so one count of 0 is posted for the account
    // itself.
    ImapAgentCallback(kAgentOlderMailCounted, &e, kKey, nullptr);
    auto counts = bus.of(kNotifyUnsync, kUnsyncCountChanged);
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0].count.folderId, account);
    EXPECT_EQ(counts[0].count.count, 0);

    bus.clear();
    MailBox box;
    box.add("INBOX", 1, 7);
    box.add("Hidden", 0, 100);
    // 2 to the power of 40 has only zeros in its low 32 bits, so plain truncation would give 0.
    // The expected INT_MAX tells clamping apart from that.
    box.add("Huge", 1, int64_t(1) << 40);
    ImapAgentCallback(kAgentOlderMailCounted, &e, kKey, &box);
    counts = bus.of(kNotifyUnsync, kUnsyncCountChanged);
    // Two visible folders and the account make three posts, the account's total first. "Hidden"
    // gets none, and "Huge" comes before INBOX although it was added later, so the order is not
    // that of adding.
    ASSERT_EQ(counts.size(), 3u);
    EXPECT_EQ(counts[0].count.folderId, account);
    EXPECT_EQ(counts[0].count.count, INT_MAX) << "a server's count is clamped to 32 bits";
    EXPECT_EQ(counts[1].count.folderId, -1); // "Huge" has no local folder
    EXPECT_EQ(counts[1].count.count, INT_MAX);
    EXPECT_EQ(counts[2].count.folderId, inbox);
    EXPECT_EQ(counts[2].count.count, 7);
    EXPECT_EQ(counts[2].count.eventNumber, 5);
}

// This is a global because the callback is a plain function and cannot capture the test. It keeps
// its contents between tests, so it is cleared before use.
std::vector<std::pair<int, LoginFailData>> statusCalls;

void statusCallback(int code, void *data, void *)
{
    // The data is copied during the call, so the later checks do not depend on how long the
    // pointer stays valid. The cast requires that the entry is called with LoginFailData and not
    // with null.
    statusCalls.push_back({code, *static_cast<LoginFailData *>(data)});
}

TEST_F(ImapAgentEvents, AccountErrorsReachTheStatusEntry)
{
    int error = kAgentWrongLogin;
    // With no entry registered the error must be dropped without a call through a missing
    // function.
    ImapAgentCallback(kAgentAccountError, nullptr, kKey, &error); // no entry: nothing
    ASSERT_TRUE(CoreCallbackTable::add(CoreCallbackTable::kAccountStatus, statusCallback, nullptr));
    statusCalls.clear();
    // The pairs give the agent's error and the login code expected for it. The last one uses a
    // bare number and expects the same general server error as kAgentServerFailed.
    const std::vector<std::pair<int, int>> kinds = {{kAgentAccountRefused, kLoginNoAccount},
                                                    {kAgentWrongLogin, kLoginWrongPassword},
                                                    {kAgentUnreachable, kLoginNoServer},
                                                    {kAgentServerFailed, kLoginServerError},
                                                    {507, kLoginServerError}};
    for (auto kind : kinds) {
        error = kind.first;
        ImapAgentCallback(kAgentAccountError, nullptr, kKey, &error);
    }
    // The size is checked fatally because the loop below indexes statusCalls by the position in
    // kinds.
    ASSERT_EQ(statusCalls.size(), kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i) {
        EXPECT_EQ(statusCalls[i].first, kLoginRejected);
        EXPECT_EQ(statusCalls[i].second.accountId, account);
        EXPECT_EQ(statusCalls[i].second.code, kinds[i].second) << "error " << kinds[i].first;
        EXPECT_TRUE(statusCalls[i].second.text.isEmpty());
    }
}

TEST_F(ImapAgentEvents, LoginErrorPostsOnlyForARefusedLogin)
{
    int id = account;
    // These codes lie on both sides of 4, the one that posts, so a comparison such as "4 and
    // above" would fail here at 5.
    for (int code : {0, 2, 3, 5}) {
        NotifyImapLoginError(id, code);
    }
    EXPECT_TRUE(bus.of(kNotifyLogin, kLoginRejected).empty());
    int refused = 4;
    NotifyImapLoginError(id, refused);
    const auto posted = bus.of(kNotifyLogin, kLoginRejected);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].login.accountId, account);
    // The posted code is 5 although the function was given 4: the event has its own numbering and
    // does not pass the argument through.
    EXPECT_EQ(posted[0].login.code, 5);
    EXPECT_EQ(posted[0].login.text, QStringLiteral("The user does not exist or the password is wrong"));
}

// ---- Receiver facade -----------------------------------------------------------

class MailReceiverFacade : public ImapAccountsFixture {
protected:
    void SetUp() override
    {
        ImapAccountsFixture::SetUp();
        SetImapPassFunction([this](int accountId, ImapPassKind kind, WorkerStop &stop) {
            {
                // Passes run beside the test's own thread, which reads the same vector. The block
                // ends before the wait, otherwise passesSoFar would hang for as long as the pass
                // is held.
                std::lock_guard<std::mutex> lock(m_mutex);
                passes.push_back({accountId, kind});
            }
            // This is raised after the pass has been recorded, so a test that has seen
            // waitRunning(1) also finds the entry in passes.
            ++running;
            // A false from pause ends the loop as well, which is how a stopped pass gets out while
            // release is still false.
            while (release.load() == false && stop.pause(5ms)) {
            }
            --running;
            return 0;
        });
    }

    void TearDown() override
    {
        release = true;
        ImapAccountsFixture::TearDown();
        SetImapPassFunction(nullptr);
    }

    // Returns a copy, so the caller can compare it without holding the lock while another pass may
    // be starting.
    std::vector<std::pair<int, ImapPassKind>> passesSoFar()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return passes;
    }

    // Waits for exactly n. Zero also holds before the first pass has begun, so waitRunning(0) says
    // something only after waitRunning(1) has succeeded.
    bool waitRunning(int n)
    {
        return testsupport::pollUntil([&] { return running.load() == n; });
    }

    std::atomic<bool> release{false};
    std::atomic<int> running{0};
    std::vector<std::pair<int, ImapPassKind>> passes;
    std::mutex m_mutex;
};

TEST_F(MailReceiverFacade, OnePassPerAccountAndOnlyWhenReady)
{
    const int ready = addAccount("ready@example.test", "IMAP", unreachable());
    const int notReady = addAccount("later@example.test", "IMAP", unreachable());
    // Only the first account gets an older-mail count, and a known count is what makes an account
    // ready. The file must be written before start, because the facade reads it when it is built.
    writeKelvaneConf({{ready, 4}});
    start();
    ASSERT_TRUE(receiver->isAccountReadyForDownload(ready));
    EXPECT_FALSE(receiver->isAccountReadyForDownload(notReady));

    EXPECT_EQ(receiver->syncAccount(ready, 0), 0);
    // A repeated request and a timer pass also answer 0 while a pass is running, but they join it
    // and start none. The return value alone does not tell whether a pass was started.
    EXPECT_EQ(receiver->syncAccount(ready, 0), 0);
    EXPECT_EQ(receiver->syncAccount(notReady, 0), -1) << "not ready: refused";
    EXPECT_EQ(receiver->startTimerPass(ready), 0);
    ASSERT_TRUE(waitRunning(1));
    // A pass that must not start cannot be polled for, so the test gives a wrong second one 50 ms
    // to appear.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(passesSoFar().size(), 1u);
    EXPECT_EQ(receiver->syncOld(notReady, -1), -1);
    EXPECT_EQ(receiver->syncAccount(12345, 0), -1) << "a folder without account";

    release = true;
    ASSERT_TRUE(waitRunning(0));
    // The second pass is held too: one that ended at once would let a later
    // request start a third. The facade may still be closing the first.
    release = false;
    EXPECT_TRUE(testsupport::pollUntil([&] {
        // The request is repeated because one made while the first pass is still being closed is
        // answered with 0 but starts nothing.
        EXPECT_EQ(receiver->syncAccount(ready, 0), 0);
        return passesSoFar().size() >= 2;
    }));
    EXPECT_TRUE(waitRunning(1));
    EXPECT_EQ(passesSoFar().size(), 2u) << "a new pass once the first has ended";
    EXPECT_EQ(passesSoFar()[0].first, ready);
}

// A receive the user asked for on an account that is not ready yet answers the failure and
// shows it in the task list, as a pass that could not start does; no pass runs.
TEST_F(MailReceiverFacade, NotReadyAccountRefusesTheReceiveWithAFailedWorkItem)
{
    const int notReady = addAccount("later@example.test", "IMAP", unreachable());
    start();
    // The recorder is made after start, so that it sees just the work items of the two refused
    // requests.
    BusRecorder bus({kNotifyWorkItem});
    EXPECT_EQ(receiver->syncAccount(notReady, -1), -1);
    mailList.shown = notReady;
    // The account is refused twice, once through syncAccount and once through the shown folder,
    // which makes two work items, each created and then changed.
    EXPECT_EQ(receiver->receiveMail(), -1);

    const auto created = bus.of(kNotifyWorkItem, kWorkCreated);
    const auto changed = bus.of(kNotifyWorkItem, kWorkChanged);
    ASSERT_EQ(created.size(), 2u);
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(created[0].number, changed[0].number);
    const QSharedPointer<WorkInfo> work = WorkInfoAt(changed[0].number);
    ASSERT_TRUE(work);
    // Here 2 is the failed state. The item carries the folder id of the request, which is the
    // account's own id.
    EXPECT_EQ(work->status, 2);
    EXPECT_EQ(work->folderId, notReady);
    std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(passesSoFar().empty());
}

TEST_F(MailReceiverFacade, ReceiveMailTakesTheShownAccount)
{
    const int shown = addAccount("shown@example.test", "IMAP", unreachable());
    const int other = addAccount("other@example.test", "IMAP", unreachable());
    // Both accounts are ready, so nothing but the shown folder can decide which of them is
    // received.
    writeKelvaneConf({{shown, 0}, {other, 0}});
    start();
    mailList.shown = 0;
    EXPECT_EQ(receiver->receiveMail(), -1) << "no folder shown";
    mailList.shown = shown;
    EXPECT_EQ(receiver->receiveMail(), 0);
    ASSERT_TRUE(waitRunning(1));
    const auto started = passesSoFar();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].first, shown);
    EXPECT_EQ(started[0].second, ImapPassKind::Receive);
}

TEST_F(MailReceiverFacade, DestroyingTheFacadeStopsItsPasses)
{
    const int ready = addAccount("ready@example.test", "IMAP", unreachable());
    writeKelvaneConf({{ready, 0}});
    start();
    receiver->sync(0, 99);
    ASSERT_TRUE(waitRunning(1));
    // The pass ends only when stopped (or released by the test).
    EXPECT_TRUE(testsupport::endsUnaided([&] { receiver.reset(); }, [&] { release = true; }));
    // This is read once and not polled: when the destructor returns, the pass must already have
    // left its function.
    EXPECT_EQ(running.load(), 0);
}

TEST_F(MailReceiverFacade, Pop3RequestsReachThePop3Receiver)
{
    const int pop = addAccount("pop@example.test", "POP");
    const int imap = addAccount("imap@example.test", "IMAP", unreachable());
    // Just the IMAP account is listed. The POP3 account has no entry and its requests are accepted
    // all the same, so the readiness rule does not hold them back.
    writeKelvaneConf({{imap, 0}});
    start();
    const int popInbox = store->GetAccountSystemFolderID(pop, FOLDER_TYPE_INBOX);
    const int popDrafts = store->GetAccountSystemFolderID(pop, FOLDER_TYPE_DRAFTS);

    EXPECT_EQ(receiver->syncAccount(popInbox, 7), 0);
    receiver->syncAllAccount(3);
    EXPECT_EQ(receiver->syncOld(popInbox, 20), 0);
    EXPECT_EQ(receiver->syncOld(popInbox, -5), 0);
    // The four calls in order: syncAccount with 7 arrives as 0, syncAllAccount with 3 also as 0,
    // syncOld passes 20 on unchanged, and its -5 becomes -1. The inbox id has been turned into the
    // account's id each time.
    const std::vector<std::pair<int, int>> expected = {{pop, 0}, {pop, 0}, {pop, 20}, {pop, -1}};
    EXPECT_EQ(facadePop.received, expected);

    // A running POP3 job: no second request, and its work item is the folder's.
    const int work = NewWorkInfo(pop, "package", 0, 0);
    // The count event names a work item, which marks a POP3 job as running. It also stores 3 older
    // mails for the account.
    postCount(pop, pop, 3, work);
    EXPECT_EQ(receiver->syncOld(popInbox, 5), -1);
    EXPECT_EQ(facadePop.received.size(), expected.size());
    ASSERT_TRUE(receiver->workInfo(popInbox));
    EXPECT_EQ(receiver->workInfo(popInbox)->workId, work);
    EXPECT_FALSE(receiver->workInfo(imap));

    // The 3 was posted for the account and is read back through its inbox. Drafts answers 0 and
    // not -1, so its count is known and the receiver is not asked.
    EXPECT_EQ(receiver->unSyncOldNumber(popInbox), 3);
    EXPECT_EQ(receiver->unSyncOldNumber(popDrafts), 0);

    int context = 0;
    receiver->addNotify(statusCallback, &context);
    EXPECT_EQ(facadePop.notify.first, &statusCallback);
    EXPECT_EQ(facadePop.notify.second, &context);
    receiver->deleteNotify(statusCallback);
    EXPECT_EQ(facadePop.notify.first, nullptr);
}

TEST_F(MailReceiverFacade, UnknownPop3CountIsAskedFor)
{
    const int pop = addAccount("pop@example.test", "POP");
    start();
    // No count is stored yet, so the answer is -1 and the POP3 receiver is asked for one. The
    // second call finds that request already made.
    EXPECT_EQ(receiver->unSyncOldNumber(pop), -1);
    EXPECT_EQ(facadePop.countsAsked, std::vector<int>{pop});
    EXPECT_EQ(receiver->unSyncOldNumber(pop), -1) << "asked once";
    EXPECT_EQ(facadePop.countsAsked.size(), 1u);
}

// ---- Older-mail counts ------------------------------------------------------------

using UnsyncCounts = MailReceiverFacade;

TEST_F(UnsyncCounts, ConfReadAtConstructionAndWrittenOnEveryChange)
{
    const int id = addAccount("count@example.test", "IMAP", unreachable());
    const int inbox = store->GetAccountSystemFolderID(id, FOLDER_TYPE_INBOX);
    const int sent = store->GetAccountSystemFolderID(id, FOLDER_TYPE_SENT);
    // The account's own id stands beside its folders' ids in the file: id holds the total and
    // inbox the count of one folder.
    writeKelvaneConf({{id, 9}, {inbox, 4}});
    start();
    EXPECT_TRUE(receiver->isAccountReadyForDownload(id));
    EXPECT_EQ(receiver->unSyncOldNumber(inbox), 4);
    EXPECT_FALSE(receiver->numberingThread(id)) << "a known account is not numbered again";

    BusRecorder bus({3});
    // A positive count replaces the stored value: inbox goes from 4 to 10, and the account from 9
    // to 30 by its own post.
    postCount(id, inbox, 10);
    postCount(id, id, 30);
    EXPECT_EQ(kelvaneConf(), (std::map<int, int>{{id, 30}, {inbox, 10}}));
    // A negative count is a change and is taken off both the folder and its account: 10 becomes 7
    // and 30 becomes 27.
    postCount(id, inbox, -3);
    EXPECT_EQ(receiver->unSyncOldNumber(inbox), 7);
    EXPECT_EQ(receiver->unSyncOldNumber(id), 27);
    EXPECT_EQ(kelvaneConf(), (std::map<int, int>{{id, 27}, {inbox, 7}}));
    // The inbox has 7 left and stops at 0, but the account loses the full 20 and goes from 27 to
    // 7. The two are limited separately.
    postCount(id, inbox, -20);
    EXPECT_EQ(receiver->unSyncOldNumber(inbox), 0) << "a known count stops at 0";
    EXPECT_EQ(receiver->unSyncOldNumber(id), 7);
    postCount(id, inbox, -9);
    EXPECT_EQ(kelvaneConf(), (std::map<int, int>{{id, 0}, {inbox, 0}}));
    // Negative values stand for "unknown", so a total that fell below 0 would turn a ready account
    // back into one that is refused.
    EXPECT_TRUE(receiver->isAccountReadyForDownload(id)) << "never below 0, so still ready";

    // An unknown count stays unknown; asking for it starts nothing.
    EXPECT_EQ(receiver->unSyncOldNumber(sent), -1);
    // Taking 2 off an unknown count must not yield -3 or 0. It stays at -1 until a real count
    // arrives.
    postCount(id, sent, -2);
    EXPECT_EQ(receiver->unSyncOldNumber(sent), -1);
    EXPECT_FALSE(receiver->numberingThread(id));
    const auto changes = bus.of(kNotifyMailList, kUnsyncCountShown);
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes[0].number, inbox);

    // Shut-down writes every IMAP pair once more, leaving out what has no account.
    postCount(id, 4711, 5);
    // The old file is removed and a new one opened, so whatever is read afterwards was written by
    // the detach and is not left from earlier changes.
    std::remove((m_dir.path() + "/config/kelvane.conf").c_str());
    ASSERT_TRUE(CcxFileOject::getInstance()->Open(m_dir.path() + "/config/kelvane.conf"));
    receiver->unSyncOldConfigDetach();
    // Sent is written with -1 because its account is known even though its count is not. Folder
    // 4711 belongs to no account and is left out.
    EXPECT_EQ(kelvaneConf(), (std::map<int, int>{{id, 0}, {inbox, 0}, {sent, -1}}));
}

TEST_F(UnsyncCounts, UnknownAccountIsNumberedAndNotReady)
{
    const int id = addAccount("new@example.test", "IMAP", unreachable());
    const int pop = addAccount("pop@example.test", "POP", unreachable());
    start();
    EXPECT_FALSE(receiver->numberingThread(pop));
    EXPECT_FALSE(receiver->isAccountReadyForDownload(id));
    // The receiver counts the account's older mails in the background, and until that gives a
    // number older mail is refused and the count reads -1. POP3 accounts are not counted this way.
    EXPECT_TRUE(receiver->numberingThread(id)) << "an account the file does not list is numbered";
    EXPECT_EQ(receiver->syncOld(id, -1), -1);
    EXPECT_EQ(receiver->unSyncOldNumber(id), -1);
}

// ---- Automatic receive timers ---------------------------------------------------------

using AutoReceiveTimer = MailReceiverFacade;

TEST_F(AutoReceiveTimer, IntervalsInMinutesAndTheTimedSwitch)
{
    // The lambda is called on the spot to extend the usual settings with the timed-receive switch,
    // here on and for the next account off.
    const int timed = addAccount("timed@example.test", "IMAP", [] {
        auto more = unreachable();
        more.push_back({"定时收取", "1"});
        return more;
    }());
    const int manual = addAccount("manual@example.test", "IMAP", [] {
        auto more = unreachable();
        more.push_back({"定时收取", "0"});
        return more;
    }());
    writeKelvaneConf({{timed, 0}, {manual, 0}});
    start();
    AutoReceiveTimerMap timers;
    timers.setInterval(timed, 5);
    // Minutes become milliseconds: 5 * 60 * 1000 = 300000. Setting 10 afterwards replaces this
    // period and adds no second timer.
    EXPECT_EQ(timers.period(timed), 300000u);
    timers.setInterval(timed, 10);
    EXPECT_EQ(timers.period(timed), 600000u);
    timers.setInterval(manual, 5);
    // Both accounts are ready, so the switch alone keeps this one from getting a timer. A period
    // of 0 means that none is running.
    EXPECT_EQ(timers.period(manual), 0u) << "an account received by hand has no running timer";
    timers.remove(timed);
    EXPECT_EQ(timers.period(timed), 0u);
    timers.remove(4711); // no timer: nothing

    // A tick of the manual account starts nothing either.
    IMailReceiverAutoTimer(manual).doMethod();
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(passesSoFar().empty());
}

TEST_F(AutoReceiveTimer, TicksStartOnlyWhenReadyAndIdle)
{
    const int ready = addAccount("ready@example.test", "IMAP", unreachable());
    const int numbering = addAccount("numbering@example.test", "IMAP", unreachable());
    writeKelvaneConf({{ready, 2}});
    start();

    // This account is missing from the file and so is not ready. Its tick must leave no pass
    // behind, or the final size check would find two.
    IMailReceiverAutoTimer(numbering).doMethod();
    IMailReceiverAutoTimer tick(ready);
    tick.doMethod();
    ASSERT_TRUE(waitRunning(1));
    // A request by hand and a second tick both meet the running pass. Neither may start another or
    // change its kind, which stays Timer.
    receiver->syncAccount(ready, 0);
    tick.doMethod();
    std::this_thread::sleep_for(50ms);
    const auto started = passesSoFar();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].first, ready);
    EXPECT_EQ(started[0].second, ImapPassKind::Timer);
}

} // namespace
