// The folder operation worker against the loopback Dovecot: one row per
// case, each with an account of its own on the server and in the store.

#include "FolderTestSupport.h"
#include "kelvane/NotifyCodes.h"
#include "ImapAccountsFixture.h"
#include "mail/FolderOperationThread.h"

#include "imap/CcxSocketImap.h"
#include "testservers/TestServers.h"

#include <cstdlib>
#include <functional>

namespace {

using testservers::TestServers;

// Declared ahead because the two types need each other: a row's callbacks take the fixture by
// reference, and the fixture takes the row as its test parameter.
class FolderWorkerServer;

// One case as data. The test body runs prepare, starts the operation on the folder it returns,
// waits for the worker, compares status, description and treeOperation, and then calls check with
// the same folder id. The rows fill the fields by position, so a new field in the middle shifts
// them all.
struct WorkerRow {
    const char *name;
    // Prepares the server and the store; gives the folder the operation
    // works on (the parent for a create).
    std::function<int(FolderWorkerServer &)> prepare;
    int operation;        // 1 create, 2 delete, 3 rename
    // Null in the delete rows; the test body turns that into an empty string before building the
    // QString.
    const char *newName;  // create and rename
    int status;
    const char *description;
    // In the rows 1 goes with a create, 3 with a delete and 4 with a rename. It follows what
    // happened to the tree, not what was asked: a rename that ends up removing the folder expects
    // 3.
    int treeOperation;    // the (2,3) posted; -1 none
    std::function<void(FolderWorkerServer &, int folder)> check;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the row's namespace;
// without it a failure would show the struct's raw bytes.
void PrintTo(const WorkerRow &row, std::ostream *out)
{
    *out << row.name;
}

// The using declarations make inherited members public here, since the rows' lambdas are not
// members of the fixture and could not reach protected ones.
class FolderWorkerServer : public ImapAccountsFixture, public ::testing::WithParamInterface<WorkerRow> {
public:
    // For the rows.
    using ImapAccountsFixture::addAccount;
    using ImapAccountsFixture::ClosedPort;
    using ImapAccountsFixture::manager;
    using ImapAccountsFixture::unreachable;
    using AccountsFixture::startManager;
    using AccountsFixture::store;
    using StoreFixture::addMail;

    void SetUp() override
    {
        ImapAccountsFixture::SetUp();
        setenv("ORVANA_EXTRA_CA_FILE", servers.caFile().c_str(), 1);
        who = servers.newAccount("folders", {}, true);
    }

    // Waits for the workers before the base fixture is torn down, as a worker may still be using
    // the store. The test body has its own wait, but a failed assertion on the start result leaves
    // the body before reaching it.
    void TearDown() override
    {
        folders.waitWorkers();
        ImapAccountsFixture::TearDown();
        unsetenv("ORVANA_EXTRA_CA_FILE");
    }

    // The IMAP account of `who`, known to a started manager.
    int imapAccount(const std::string &password = {}, int port = 0)
    {
        // An empty password or a port of 0 stands for the right one, so a row overrides just what
        // it wants to break: imapAccount("wrong") still gets the real port. The account is added
        // before startManager so that the manager knows it. The id returned also serves as the
        // parent folder id for top-level folders.
        account = addAccount(who.login, "IMAP",
                             {{"密码", password.empty() ? who.password : password},
                              {"收件服务器", servers.host()},
                              {"收件端口", std::to_string(port ? port : servers.imapPort())},
                              {"收件SSL", "0"},
                              {"定时收取", "0"}});
        manager = startManager();
        return account;
    }

    int localFolder(int parent, const std::string &name)
    {
        // Adds the folder to the store alone; a row that needs it on the server as well calls
        // createFolder itself. A failure is recorded without stopping here, and the id returned
        // then fails the test body's check for a positive folder.
        const int id = store->addMailFolder(static_cast<unsigned>(parent), name, PROTOCOL_IMAP, FOLDER_TYPE_USER, 97);
        EXPECT_GT(id, 0) << name;
        return id;
    }

    int localPath(const std::string &below)
    {
        // Store paths begin with the account's login, so "Box/Inner" is looked up as
        // login/Box/Inner. The rows expect -1 for a path that does not exist.
        return store->isLocalPathExist(who.login + "/" + below, PROTOCOL_IMAP);
    }

    // A connection of the test's own, apart from the worker's. It is returned even when connecting
    // or logging in failed, but the failure is recorded by then.
    std::unique_ptr<CcxSocketImap> client()
    {
        auto imap = std::make_unique<CcxSocketImap>();
        EXPECT_TRUE(imap->Connect(servers.host(), servers.imapPort())) << imap->lastErrorText();
        EXPECT_TRUE(imap->Login(who.login, who.password)) << imap->lastErrorText();
        return imap;
    }

    // Logs in anew for each question, so the answer comes from the server and not from the
    // worker's session. A failed login cannot pass for a missing mailbox unnoticed, because
    // client() records it as a test failure.
    bool serverHas(const std::string &mailbox) { return client()->StatusOfMailbox(mailbox).has_value(); }

    TestServers &servers = TestServers::instance();
    testservers::Account who;
    // Set while prepare runs, by imapAccount() or by the row itself; the test body uses it to ask
    // whether the account's operation has ended.
    int account = 0;
    // Carries the mail's id from prepare to check in the row with the pending move.
    int movedMail = 0;
    TestMailFolder folders;
    FolderBus bus;
};

TEST_P(FolderWorkerServer, Operation)
{
    const WorkerRow &row = GetParam();
    const int folder = row.prepare(*this);
    ASSERT_GT(folder, 0);
    // Drops what prepare caused, so the work item and tree events read below belong to the
    // operation under test.
    bus.clear();

    const QString name = QString::fromUtf8(row.newName ? row.newName : "");
    // Any operation other than create or delete runs as a rename.
    const int started = row.operation == FolderOperation::Create   ? folders.Add(folder, name)
                        : row.operation == FolderOperation::Delete ? folders.Delete(folder)
                                             : folders.Rename(folder, name);
    ASSERT_EQ(started, 0);
    // The events and the work item are read after the worker has ended, so nothing is still being
    // posted while they are compared.
    folders.waitWorkers();
    EXPECT_FALSE(folders.operationRunning(account)) << "the way out frees the account";

    QSharedPointer<WorkInfo> item = WorkInfoAt(bus.lastWork());
    // lastWork() gives -1 when no work item was announced; asserting here keeps the lines below
    // from using a null pointer.
    ASSERT_TRUE(item);
    EXPECT_EQ(item->status.load(), row.status);
    EXPECT_EQ(item->getDescription().toStdString(), row.description);

    const std::vector<FolderBus::Event> tree = bus.of(kNotifyFolderTree, kFolderTreeChanged);
    if (row.treeOperation == -1) {
        EXPECT_TRUE(tree.empty());
    } else {
        // Asserted rather than expected, because several rows' checks take element [0] of the same
        // events.
        ASSERT_EQ(tree.size(), 1u);
        EXPECT_EQ(tree[0].ids.operation, row.treeOperation);
        // An empty list passes here; the delete rows check for themselves that it is empty.
        for (int id : tree[0].ids.ids)
            EXPECT_GT(id, 0) << "no id -1 is posted";
    }
    if (row.check)
        row.check(*this, folder);
}

// In these rows status 2 goes with a refused operation and no tree event, status 0 with a success
// and exactly one.
const WorkerRow kRows[] = {
    {"CreateOfAFolderTheServerHas",
     [](FolderWorkerServer &t) {
         // Made on the server alone, so the refusal must come from there, and check then sees that
         // the worker left no local folder behind.
         t.servers.createFolder(t.who, "Dup");
         return t.imapAccount();
     },
     1, "Dup", 2, "Couldn't create folder on server: Folder already exist", -1,
     [](FolderWorkerServer &t, int) { EXPECT_EQ(t.localPath("Dup"), -1); }},

    {"Create", [](FolderWorkerServer &t) { return t.imapAccount(); }, 1, "Neu", 0, "Create Folder Succeed", 1,
     [](FolderWorkerServer &t, int) {
         const int made = t.localPath("Neu");
         EXPECT_GT(made, 0);
         EXPECT_EQ(t.bus.of(kNotifyFolderTree, kFolderTreeChanged)[0].ids.ids, std::vector<int>{made});
         EXPECT_TRUE(t.serverHas("Neu"));
     }},

    {"CreateBelowAUserFolder",
     [](FolderWorkerServer &t) {
         t.servers.createFolder(t.who, "Box");
         return t.localFolder(t.imapAccount(), "Box");
     },
     1, "Inner", 0, "Create Folder Succeed", 1,
     [](FolderWorkerServer &t, int) {
         EXPECT_GT(t.localPath("Box/Inner"), 0);
         EXPECT_TRUE(t.serverHas("Box/Inner"));
     }},

    {"Rename",
     [](FolderWorkerServer &t) {
         t.servers.createFolder(t.who, "Old");
         return t.localFolder(t.imapAccount(), "Old");
     },
     3, "New", 0, "Rename Folder Succeed", 4,
     [](FolderWorkerServer &t, int folder) {
         // A rename keeps the folder's id, so the event names the folder the operation was started
         // on.
         EXPECT_EQ(t.bus.of(kNotifyFolderTree, kFolderTreeChanged)[0].ids.ids, std::vector<int>{folder});
         EXPECT_EQ(t.store->mailFolderName(static_cast<unsigned>(folder)), "New");
         EXPECT_TRUE(t.serverHas("New"));
         EXPECT_FALSE(t.serverHas("Old"));
     }},

    {"Delete",
     [](FolderWorkerServer &t) {
         t.servers.createFolder(t.who, "Gone");
         return t.localFolder(t.imapAccount(), "Gone");
     },
     2, nullptr, 0, "Delete Folder Succeed", 3,
     [](FolderWorkerServer &t, int folder) {
         EXPECT_TRUE(t.bus.of(kNotifyFolderTree, kFolderTreeChanged)[0].ids.ids.empty());
         EXPECT_FALSE(t.store->mailFolderIsexist(folder));
         EXPECT_FALSE(t.serverHas("Gone"));
     }},

    {"DeleteOfAFolderTheServerLacks", [](FolderWorkerServer &t) { return t.localFolder(t.imapAccount(), "Ghost"); },
     2, nullptr, 0, "Delete Folder Succeed", 3,
     [](FolderWorkerServer &t, int folder) {
         // The folder was made in the store alone. Its absence on the server counts as already
         // deleted, so the local one goes and the operation succeeds.
         EXPECT_TRUE(t.bus.of(kNotifyFolderTree, kFolderTreeChanged)[0].ids.ids.empty());
         EXPECT_FALSE(t.store->mailFolderIsexist(folder));
     }},

    {"RenameOfAFolderTheServerLacksDeletesIt",
     [](FolderWorkerServer &t) { return t.localFolder(t.imapAccount(), "Ghost"); }, 3, "Other", 0,
     "Rename Folder Succeed", 3,
     [](FolderWorkerServer &t, int folder) {
         // The work item still reports a successful rename, yet the tree event is that of a
         // delete: the local folder is removed and none appears under the new name.
         EXPECT_FALSE(t.store->mailFolderIsexist(folder));
         EXPECT_EQ(t.localPath("Other"), -1);
     }},

    {"DeleteOfAFolderWithSubfoldersOnTheServer",
     [](FolderWorkerServer &t) {
         // The store learns of Parent but not of Child, so nothing local stands in the way and the
         // refusal comes from the server.
         t.servers.createFolder(t.who, "Parent/Child");
         return t.localFolder(t.imapAccount(), "Parent");
     },
     2, nullptr, 2, "Couldn't delete folder on server: Folder Not Empty", -1,
     [](FolderWorkerServer &t, int folder) {
         EXPECT_TRUE(t.store->mailFolderIsexist(folder));
         EXPECT_TRUE(t.serverHas("Parent/Child"));
     }},

    {"WrongPassword", [](FolderWorkerServer &t) { return t.imapAccount("wrong"); }, 1, "X", 2,
     "Couldn't login to server", -1, [](FolderWorkerServer &t, int) { EXPECT_EQ(t.localPath("X"), -1); }},

    {"ClosedPort", [](FolderWorkerServer &t) { return t.imapAccount({}, FolderWorkerServer::ClosedPort()); }, 1, "X",
     2, "Couldn't connect to server", -1, [](FolderWorkerServer &t, int) { EXPECT_EQ(t.localPath("X"), -1); }},

    {"DeleteReplaysAPendingMoveFirst",
     [](FolderWorkerServer &t) {
         t.servers.addMessage(t.who, "Old", "Subject: moved away\r\n\r\nbody\r\n");
         // The UID the server gives the message when it first sees it.
         auto imap = t.client();
         EXPECT_TRUE(imap->SelectMailbox("Old"));
         std::unique_ptr<CcxMessageSet> all = imap->Search("ALL", true);
         EXPECT_TRUE(all && all->getMessageSet().size() == 1u);
         // The local mail is stored under this UID so that it matches the server's message. The
         // fallback 0 merely avoids a null pointer, as the failed search is already recorded.
         const uint64_t uid = all ? all->getMessageSet().at(0) : 0;
         // Lets go of the session that has Old selected before the worker sets about deleting that
         // mailbox.
         imap.reset();
         const int account = t.imapAccount();
         const int old = t.localFolder(account, "Old");
         const unsigned inbox = static_cast<unsigned>(t.store->GetAccountSystemFolderID(account, FOLDER_TYPE_INBOX));
         t.movedMail = static_cast<int>(
             t.addMail(static_cast<unsigned>(old), std::to_string(uid), 1000, static_cast<unsigned>(account)));
         // From here the two sides differ on purpose: the store has the mail in the inbox, the
         // server still has it in Old, and the command queued below is what would bring them
         // together. Deleting Old on the server before replaying it would take the message along.
         // The move also empties Old locally, so the delete is not refused for holding mail.
         EXPECT_EQ(t.store->moveMail(static_cast<unsigned>(t.movedMail), inbox), t.movedMail);
         MAIL_IMAP_COMMAND move;
         move.uType = IMAP_EXECUTE_MOVE;
         move.iValue = 1;
         EXPECT_EQ(t.store->updateImapCommand({static_cast<unsigned>(t.movedMail)}, move), 0);
         return old;
     },
     2, nullptr, 0, "Delete Folder Succeed", 3,
     [](FolderWorkerServer &t, int folder) {
         const std::vector<testservers::StoredMessage> inbox = t.servers.messages(t.who, "INBOX");
         ASSERT_EQ(inbox.size(), 1u);
         EXPECT_NE(inbox[0].data.find("Subject: moved away"), std::string::npos);
         CMailInfo gone;
         // The replayed move also removes the local entry of the mail, and the sync event tells of
         // it as a pair of folder id and mail id, here the inbox and movedMail.
         EXPECT_EQ(t.store->getMail(static_cast<unsigned>(t.movedMail), gone), -1);
         const int inboxId = t.store->GetAccountSystemFolderID(static_cast<unsigned>(t.account), FOLDER_TYPE_INBOX);
         const std::vector<FolderBus::Event> sync = t.bus.of(kNotifySync, kSyncChanged);
         ASSERT_EQ(sync.size(), 1u);
         EXPECT_EQ(sync[0].sync.operation, kIdsRemoved);
         EXPECT_EQ(sync[0].sync.mails, (std::vector<std::pair<int, int>>{{inboxId, t.movedMail}}));
         // The command must leave the queue once carried out, or it would be replayed for a
         // message no longer in Old.
         std::vector<CImapCommand> left;
         t.store->getImapCommandByAccountID(static_cast<unsigned>(t.account), IMAP_EXECUTE_MOVE, left);
         EXPECT_TRUE(left.empty());
         EXPECT_FALSE(t.serverHas("Old"));
         EXPECT_FALSE(t.store->mailFolderIsexist(folder));
     }},

    {"Pop3AccountMakesNoConnection",
     [](FolderWorkerServer &t) {
         // Sets account itself because imapAccount() is not used; the test body needs it after the
         // worker ends.
         t.account = t.addAccount("pop@example.test", "POP", FolderWorkerServer::unreachable());
         t.manager = t.startManager();
         return t.account;
     },
     1, "Local", 0, "Create Folder Succeed", 1,
     [](FolderWorkerServer &t, int) {
         // localPath() does not fit here, as it looks below the IMAP login and with the IMAP
         // protocol.
         const int made = t.store->isLocalPathExist("pop@example.test/Local", PROTOCOL_POP3);
         EXPECT_GT(made, 0);
         EXPECT_EQ(t.bus.of(kNotifyFolderTree, kFolderTreeChanged)[0].ids.ids, std::vector<int>{made});
     }},

    // The store would refuse the delete: the server keeps the folder and
    // its messages.
    {"DeleteOfAFolderThatHoldsMailLocally",
     [](FolderWorkerServer &t) {
         t.servers.addMessage(t.who, "Keep", "Subject: kept\r\n\r\nbody\r\n");
         const int account = t.imapAccount();
         const int keep = t.localFolder(account, "Keep");
         t.addMail(static_cast<unsigned>(keep), "1", 1000, static_cast<unsigned>(account));
         return keep;
     },
     2, nullptr, 2, "Couldn't delete folder: Folder Not Empty", -1,
     [](FolderWorkerServer &t, int folder) {
         EXPECT_TRUE(t.store->mailFolderIsexist(folder));
         // The message still being on the server shows that the local refusal came before anything
         // was deleted there.
         EXPECT_EQ(t.servers.messages(t.who, "Keep").size(), 1u);
     }},

    // The account already has a folder of that name elsewhere: the store
    // refuses it after the server made it, and the server's goes again.
    {"StoreRefusesWhatTheServerCreated",
     [](FolderWorkerServer &t) {
         const int account = t.imapAccount();
         // The inner call makes Box below the account, the outer one Twin below Box, both in the
         // store alone. The server therefore has no Twin and accepts the create, leaving the store
         // to refuse it.
         t.localFolder(t.localFolder(account, "Box"), "Twin");
         return account;
     },
     1, "Twin", 2, "Couldn't create folder in the mail store", -1,
     [](FolderWorkerServer &t, int) { EXPECT_FALSE(t.serverHas("Twin")); }},

    {"StoreRefusesWhatTheServerRenamed",
     [](FolderWorkerServer &t) {
         t.servers.createFolder(t.who, "A");
         const int account = t.imapAccount();
         // C exists in the store below Box but not on the server, so the server accepts renaming A
         // to C and the store then refuses.
         t.localFolder(t.localFolder(account, "Box"), "C");
         return t.localFolder(account, "A");
     },
     3, "C", 2, "Couldn't rename folder in the mail store", -1,
     [](FolderWorkerServer &t, int folder) {
         // Both sides must end as they began: the store keeps A, and the server's rename is taken
         // back.
         EXPECT_EQ(t.store->mailFolderName(static_cast<unsigned>(folder)), "A");
         EXPECT_TRUE(t.serverHas("A"));
         EXPECT_FALSE(t.serverHas("C"));
     }},
};

// The row's name becomes part of the test's name, so it must be unique and made of letters and
// digits, without spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Rows, FolderWorkerServer, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<WorkerRow> &info) { return std::string(info.param.name); });

} // namespace
