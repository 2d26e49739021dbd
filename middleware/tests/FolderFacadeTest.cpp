// The folder facade on a seeded store: navigation, predicates, the changes
// made at once (mark read, clear, clear for good), the .eml import worker,
// and the registry of folder operations (with POP3 accounts, which need no
// server).

#include "FolderTestSupport.h"
#include "kelvane/NotifyCodes.h"
#include "StorageFixture.h"

#include <sqlite3.h>

#include <fstream>
#include <functional>

#include <sys/stat.h>

namespace {

// Each test starts with one account, the ids of three of its system folders and a chain of five
// user folders, each the child of the one before. The user folders are indexed by level: user[2]
// hangs directly under the account and user[6] is the deepest.
class FolderFacade : public StorageFixture {
protected:
    // The base SetUp has to run first, because the lines after it already write to the store.
    void SetUp() override
    {
        StorageFixture::SetUp();
        account = static_cast<int>(addAccount("a@example.test"));
        inbox = static_cast<int>(systemFolder(static_cast<unsigned>(account), FOLDER_TYPE_INBOX));
        drafts = static_cast<int>(systemFolder(static_cast<unsigned>(account), FOLDER_TYPE_DRAFTS));
        trash = static_cast<int>(systemFolder(static_cast<unsigned>(account), FOLDER_TYPE_DELETED));
        // User folders from level 2 down to level 6.
        int parent = account;
        // parent moves down with each round: level 2 makes u2 under the account, level 3 makes u3
        // under u2, and so on to u6. The assertion ends the setup at a failed insert, so a bad id
        // is not used as the next parent.
        for (int level = 2; level <= 6; ++level) {
            parent = store->addMailFolder(static_cast<unsigned>(parent), "u" + std::to_string(level), PROTOCOL_IMAP,
                                          FOLDER_TYPE_USER, 97);
            ASSERT_GT(parent, 0);
            user[level] = parent;
        }
    }

    // Imports and folder operations run on worker threads that use the store, so they must have
    // ended before the base class takes it down.
    void TearDown() override
    {
        folders.waitWorkers();
        StorageFixture::TearDown();
    }

    // Makes every update of the mail's row fail, as a full disk would.
    void refuseWritesOf(unsigned mail)
    {
        // This is a second connection to the database file the store works on. The trigger is not
        // a TEMP one, so it is saved in the file and also holds for the store's own connection,
        // even after this handle is closed.
        sqlite3 *raw = nullptr;
        ASSERT_EQ(sqlite3_open((m_dir.path() + "/tamsin.fdb").c_str(), &raw), SQLITE_OK);
        // The WHEN clause limits the refusal to one row, so updates of the other mails still
        // succeed. The mail's id in the trigger's name lets a test refuse several mails without a
        // name clash.
        const std::string sql = "CREATE TRIGGER refuse_" + std::to_string(mail)
                                + " BEFORE UPDATE ON CMailInfo WHEN OLD.uDbMailUid = " + std::to_string(mail)
                                + " BEGIN SELECT RAISE(ABORT, 'refused'); END;";
        EXPECT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
        sqlite3_close(raw);
    }

    // Returns the mail ids in the order in which the store hands out the commands; the tests
    // compare that order too. It asks for the fixture's own account, so commands queued for a
    // second account do not appear here.
    std::vector<unsigned> queued(IMAP_MAIL_EXECUTE_TYPE type)
    {
        std::vector<CImapCommand> rows;
        store->getImapCommandByAccountID(static_cast<unsigned>(account), type, rows);
        std::vector<unsigned> mails;
        for (const CImapCommand &row : rows)
            mails.push_back(row.uDbMailUid);
        return mails;
    }

    std::string writeEml(const std::string &name, const std::string &subject)
    {
        const std::string path = m_dir.path() + "/" + name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement. The
        // file is therefore complete before its path reaches an import worker. The empty line ends
        // the headers.
        std::ofstream(path) << "From: x@example.test\r\nSubject: " << subject << "\r\n\r\nbody\r\n";
        return path;
    }

    // Stands in for the list on screen: a test sets shown to choose the folder on display, and
    // reads from takenOff and shownAgain what the facade asked of the list.
    ShownMailList mailList;
    TestMailFolder folders;
    FolderBus bus;
    int account = 0, inbox = 0, drafts = 0, trash = 0;
    // Seven entries make the level usable as the index, up to 6. Entries 0 and 1 stay 0 and name
    // no folder.
    int user[7] = {};
};

// ---- The tree ------------------------------------------------------------------------

using FolderFacadeTree = FolderFacade;

// Levels count from the root, whose id is 1 and whose level is 0. Since 0 is a real level, an
// unknown or negative id is answered with -1.
TEST_F(FolderFacadeTree, LevelsAndTheFoldersAboveOne)
{
    EXPECT_EQ(folders.level(1), 0);
    EXPECT_EQ(folders.level(account), 1);
    EXPECT_EQ(folders.level(inbox), 2);
    EXPECT_EQ(folders.level(user[6]), 6);
    EXPECT_EQ(folders.level(-1), -1);
    EXPECT_EQ(folders.level(9999), -1);

    // The ancestor looked for is the one at level 1, the account folder. The root lies above that
    // level and has none, while an account folder is its own answer.
    EXPECT_EQ(folders.firstLevelMailFolder(1), -1);
    EXPECT_EQ(folders.firstLevelMailFolder(-1), -1);
    EXPECT_EQ(folders.firstLevelMailFolder(account), account);
    EXPECT_EQ(folders.firstLevelMailFolder(user[5]), account);
    EXPECT_EQ(folders.firstLevelMailFolder(9999), -1);

    // The same question one level further down. From user[5] the way up is u4, u3, u2, so the
    // answer is user[2]; the inbox is at level 2 itself, and the account and the root lie above
    // it.
    EXPECT_EQ(folders.sencondLevelMailFolder(account), -1);
    EXPECT_EQ(folders.sencondLevelMailFolder(inbox), inbox);
    EXPECT_EQ(folders.sencondLevelMailFolder(user[5]), user[2]);
    EXPECT_EQ(folders.sencondLevelMailFolder(1), -1);
}

// Positions follow the order of creation among direct children. The system folders came with the
// account, so u2, added later, is last at position 5; u3 to u6 are further down and do not count
// for the account.
TEST_F(FolderFacadeTree, ChildrenNamesAndPositions)
{
    EXPECT_EQ(folders.ChildNumber(account), 6);  // five system folders and u2
    EXPECT_EQ(folders.ChildAt(account, 0), inbox);
    EXPECT_EQ(folders.ChildAt(account, 5), user[2]);
    // With six children the last valid position is 5, so 6 is the first one past the end. Both
    // ends of the range are tried.
    EXPECT_EQ(folders.ChildAt(account, 6), -1);
    EXPECT_EQ(folders.ChildAt(account, -1), -1);
    // index is the inverse of ChildAt: ChildAt(account, 5) gives user[2], and index(user[2]) gives
    // 5 back.
    EXPECT_EQ(folders.index(user[2]), 5);
    EXPECT_EQ(folders.index(inbox), 0);
    EXPECT_EQ(folders.index(9999), -1);
    EXPECT_EQ(folders.GetName(inbox), QString::fromUtf8("收件箱"));
    EXPECT_EQ(folders.GetParent(user[3]), user[2]);
    EXPECT_EQ(folders.inboxID(account), inbox);
    EXPECT_EQ(folders.GetAccountSystemFolderID(static_cast<unsigned>(account), FOLDER_TYPE_DELETED), trash);
    EXPECT_TRUE(folders.isExist(inbox));
    EXPECT_FALSE(folders.isExist(9999));
}

// A new folder may go under the account and under user folders down to level 5. Level 6 is the
// deepest allowed, so a folder there takes no child.
TEST_F(FolderFacadeTree, WhereFoldersMayBeMade)
{
    // The store accepts a folder below the inbox, as the next assertion shows. The ban is
    // therefore the facade's own rule, and code that calls the store directly does not get it.
    const int belowInbox = store->addMailFolder(static_cast<unsigned>(inbox), "in", PROTOCOL_IMAP, FOLDER_TYPE_USER, 97);
    ASSERT_GT(belowInbox, 0);
    const struct {
        const char *what;
        int folder;
        bool allowed;
    } cases[] = {
        {"account folder", account, true},
        {"inbox", inbox, false},
        {"below the inbox", belowInbox, false},
        {"user folder at level 2", user[2], true},
        {"user folder at level 5", user[5], true},
        {"user folder at level 6", user[6], false},
        {"root", 1, false},
        {"unknown", 9999, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(folders.canNewChildFolder(c.folder), c.allowed) << c.what;
}

TEST_F(FolderFacadeTree, PredicatesReadTheStoredType)
{
    // isEmpty is about subfolders: user[6] holds this mail but no folder and counts as empty,
    // while user[5] holds no mail but has u6 below it and does not.
    storeMail(static_cast<unsigned>(user[6]), "1");
    EXPECT_TRUE(folders.isEmpty(user[6])) << "mail does not count";
    EXPECT_FALSE(folders.isEmpty(user[5]));

    // The trash is in this list on purpose: isDeletedFolder is false for it although isTrash is
    // true, so the two must not be used for each other.
    for (int folder : {account, inbox, drafts, trash, user[2], 9999})
        EXPECT_FALSE(folders.isDeletedFolder(folder)) << folder;
    EXPECT_TRUE(folders.isTrash(trash));

    // Drafts and the account folder show no unread number. The trash does, like the inbox and user
    // folders, so being a system folder does not decide it.
    EXPECT_FALSE(folders.needShowUnreadedNumber(drafts));
    EXPECT_FALSE(folders.needShowUnreadedNumber(account));
    EXPECT_TRUE(folders.needShowUnreadedNumber(inbox));
    EXPECT_TRUE(folders.needShowUnreadedNumber(trash));
    EXPECT_TRUE(folders.needShowUnreadedNumber(user[3]));

    EXPECT_TRUE(folders.isAccountFolder(account));
    EXPECT_TRUE(folders.isSystem(inbox));
    EXPECT_FALSE(folders.isSystem(user[2]));
    EXPECT_TRUE(folders.isAccountDefined(user[2]));
    // GetType reports an unknown folder as -1, and the predicates built on types must not take
    // that value for a user folder.
    EXPECT_EQ(folders.GetType(9999), -1);
    EXPECT_FALSE(folders.isAccountDefined(9999)) << "an unknown folder has no type";
}

TEST_F(FolderFacadeTree, RecipientColumnForTheDraftsAndSentSubtrees)
{
    const int sent = static_cast<int>(systemFolder(static_cast<unsigned>(account), FOLDER_TYPE_SENT));
    // The rows are pairs of shown folder and expected recipient column. The sender column must be
    // the exact opposite in each row, so one of the two is visible even for id 0.
    for (const auto &c : std::vector<std::pair<int, bool>>{{drafts, true}, {sent, true}, {inbox, false},
                                                           {user[4], false}, {account, false}, {0, false}}) {
        mailList.shown = c.first;
        EXPECT_EQ(folders.isShowRecipientColumn(), c.second) << c.first;
        EXPECT_EQ(folders.isShowSenderColumn(), !c.second) << c.first;
    }
}

// The protocol text is matched without regard to case, as "Pop" shows. A text that names neither
// IMAP nor POP3, such as "smtp", still makes the folder, stored with PROTOCOL_NONE.
TEST_F(FolderFacadeTree, AccountFolderProtocolFromItsText)
{
    const struct {
        const char *address;
        const char *protocol;
        PROTOCOL stored;
    } cases[] = {{"i@example.test", "IMAP", PROTOCOL_IMAP}, {"p@example.test", "Pop", PROTOCOL_POP3},
                 {"s@example.test", "smtp", PROTOCOL_NONE}};
    for (const auto &c : cases) {
        const int id = folders.addAccountFolder(c.address, c.protocol);
        // Id 1 is the root, so a new account folder must have a higher one.
        ASSERT_GT(id, 1) << c.protocol;
        // The lookup takes path and protocol together, so getting the same id back proves which
        // protocol was stored.
        EXPECT_EQ(store->isLocalPathExist(c.address, c.stored), id) << c.protocol;
    }
}

// ---- Changes at once -------------------------------------------------------------------

using FolderFacadeChanges = FolderFacade;

TEST_F(FolderFacadeChanges, MarkReadPostsListFlagsThenTree)
{
    const unsigned a = storeMail(static_cast<unsigned>(inbox), "1");
    const unsigned b = storeMail(static_cast<unsigned>(inbox), "2");
    // Two mails change, yet the call posts three events in total: notices go out per call, not per
    // mail.
    folders.markReaded(inbox);

    EXPECT_TRUE(store->isRead(a));
    EXPECT_TRUE(store->isRead(b));
    EXPECT_EQ(bus.order({1, 2, 3}), (std::vector<std::string>{"3,1", "1,15", "2,3"}));
    const std::vector<FolderBus::Event> events = bus.events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].ids.operation, kIdsChanged);
    // The list notice names no mail, so a receiver cannot learn from it which mails became read.
    EXPECT_TRUE(events[0].ids.ids.empty());
    EXPECT_FALSE(events[1].hasData);
    EXPECT_EQ(events[2].ids.operation, kIdsReload);
    // The change in the store is not enough for an IMAP folder: each mail also gets a queued
    // command that carries its read state to the server.
    EXPECT_EQ(queued(IMAP_EXECUTE_SEEN), (std::vector<unsigned>{a, b}));

    // Without this the three events of the first call would still be there, and the check for
    // silence would fail.
    bus.clear();
    folders.markReaded(user[3]);
    EXPECT_TRUE(bus.events().empty()) << "a folder without mail";
}

// Clearing moves mails to the account's deleted folder. Without that folder there is no target, so
// the mail stays where it is and neither an event nor a reload of the list follows.
TEST_F(FolderFacadeChanges, ClearWithoutDeletedFolderDoesNothing)
{
    // An account folder with an inbox only.
    const unsigned bare = addFolder(1, "bare@example.test", FOLDER_TYPE_ACCOUNT);
    const unsigned bareInbox = addFolder(bare, std::string("bare@example.test/") + "收件箱", FOLDER_TYPE_INBOX, bare);
    const unsigned mail = storeMail(bareInbox, "1");
    folders.clear(static_cast<int>(bareInbox));
    EXPECT_EQ(mailOf(mail).uFolderID, bareInbox);
    EXPECT_TRUE(bus.events().empty());
    EXPECT_TRUE(mailList.shownAgain.empty());
}

TEST_F(FolderFacadeChanges, ClearQueuesOnlyTheMailsThatMoved)
{
    const unsigned a = storeMail(static_cast<unsigned>(user[2]), "1");
    // The refused mail sits between the other two, so the test also shows that one failure does
    // not end the clearing: the third mail still moves.
    const unsigned stuck = storeMail(static_cast<unsigned>(user[2]), "2");
    const unsigned c = storeMail(static_cast<unsigned>(user[2]), "3");
    refuseWritesOf(stuck);
    mailList.shown = user[2];

    folders.clear(user[2]);

    EXPECT_EQ(mailOf(a).uFolderID, static_cast<unsigned>(trash));
    EXPECT_EQ(mailOf(stuck).uFolderID, static_cast<unsigned>(user[2]));
    EXPECT_EQ(mailOf(c).uFolderID, static_cast<unsigned>(trash));
    // The queue must match what really moved. A command for the stuck mail would move it on the
    // server while the store still has it in the old folder.
    EXPECT_EQ(queued(IMAP_EXECUTE_MOVE), (std::vector<unsigned>{a, c}));
    EXPECT_EQ(mailList.takenOff, (std::vector<int>{static_cast<int>(a), static_cast<int>(c)}));
    const std::vector<FolderBus::Event> removed = bus.of(kNotifyMailList, kMailListChanged);
    // Here the notices go out per mail: three mails were in the folder, two moved, so two events
    // arrive.
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_EQ(removed[0].ids.operation, kIdsRemoved);
    EXPECT_EQ(mailList.shownAgain, std::vector<int>{user[2]});
}

// Clearing for good keeps the row and marks it: the mail can still be read from the store, with
// iDelFalg at 2. The refused update leaves the other mail unmarked, and no delete command may be
// queued for it.
TEST_F(FolderFacadeChanges, ClearForGoodQueuesOnlyTheMailsDeleted)
{
    const unsigned a = storeMail(static_cast<unsigned>(inbox), "1");
    const unsigned stuck = storeMail(static_cast<unsigned>(inbox), "2");
    refuseWritesOf(stuck);

    folders.completelyClear(inbox);

    EXPECT_EQ(mailOf(a).iDelFalg, 2);
    EXPECT_NE(mailOf(stuck).iDelFalg, 2);
    EXPECT_EQ(queued(IMAP_EXECUTE_DELETE), std::vector<unsigned>{a});
    EXPECT_EQ(bus.of(kNotifyMailList, kMailListChanged).size(), 1u);
    // Marked mails no longer count: two were stored, one was marked, so one is left.
    EXPECT_EQ(folders.mailNumber(inbox), 1);
}

// ---- Import --------------------------------------------------------------------------

using FolderFacadeImport = FolderFacade;

// Files are taken in the order given and the first failure ends the run. Of three files the first
// is stored, the second is missing and the third is not tried, hence done 1 of total 3. The mail
// already stored is kept.
TEST_F(FolderFacadeImport, MissingFileFailsTheItemAndLeavesTheRestUnread)
{
    const unsigned pop = addAccount("p@example.test", PROTOCOL_POP3);
    const int popInbox = static_cast<int>(systemFolder(pop, FOLDER_TYPE_INBOX));
    const std::string first = writeEml("1.eml", "one"), third = writeEml("3.eml", "three");

    folders.import({QString::fromStdString(first), QString::fromStdString(m_dir.path() + "/missing.eml"),
                    QString::fromStdString(third)},
                   popInbox);
    folders.waitWorkers();

    EXPECT_EQ(folders.mailNumber(popInbox), 1);
    // The last work id seen on the bus leads to the item. The pointer can be null, so it is
    // asserted before it is used.
    QSharedPointer<WorkInfo> item = WorkInfoAt(bus.lastWork());
    ASSERT_TRUE(item);
    EXPECT_EQ(item->status.load(), 2);
    EXPECT_EQ(item->getDescription(), QStringLiteral("Please check the mail you chose to import"));
    EXPECT_EQ(item->total.load(), 3);
    EXPECT_EQ(item->done.load(), 1);
    // A failed run must release the folder as a good one does; otherwise the import that follows
    // would be dropped as one into a busy folder.
    EXPECT_FALSE(folders.importRunning(popInbox));

    // The folder takes the next import.
    folders.import({QString::fromStdString(third)}, popInbox);
    folders.waitWorkers();
    // One mail from the failed run and one from this run make two.
    EXPECT_EQ(folders.mailNumber(popInbox), 2);
    item = WorkInfoAt(bus.lastWork());
    ASSERT_TRUE(item);
    EXPECT_EQ(item->status.load(), 0);
    EXPECT_EQ(item->getDescription(), QString());
}

// Imported mails exist in the store alone at first, so an IMAP folder needs one upload command for
// each. The queue must name the stored ids in the same order.
TEST_F(FolderFacadeImport, ImapFolderQueuesTheUploadOfItsStoredMails)
{
    folders.import({QString::fromStdString(writeEml("1.eml", "one")), QString::fromStdString(writeEml("2.eml", "two"))},
                   user[2]);
    folders.waitWorkers();

    std::vector<int> stored;
    store->getMailsInFolder(static_cast<unsigned>(user[2]), stored);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(queued(IMAP_EXECUTE_UPLOAD_IMPORTED), std::vector<unsigned>(stored.begin(), stored.end()));
    // The list is reloaded once for the whole import, although two mails came in.
    EXPECT_EQ(mailList.shownAgain.size(), 1u) << "the shown list is reloaded";
}

TEST_F(FolderFacadeImport, DevicesAndFifosAreNotOpened)
{
    const std::string fifo = m_dir.path() + "/fifo.eml";
    // Opening a FIFO for reading blocks until someone opens it for writing, and nobody does here.
    // The worker therefore has to look at the kind of file before it opens it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    folders.import({QString::fromStdString(fifo)}, inbox);
    folders.waitWorkers();  // would hang on an opened FIFO
    QSharedPointer<WorkInfo> item = WorkInfoAt(bus.lastWork());
    ASSERT_TRUE(item);
    // The item fails with the same status as for a missing file.
    EXPECT_EQ(item->status.load(), 2);
}

TEST_F(FolderFacadeImport, OnARemovableDiskTheItemIsMadeToo)
{
    // The callback takes no argument and answers true, so the temporary file is treated as one on
    // a removable disk.
    SetUDiskChecks([] { return true; }, nullptr);
    folders.import({QString::fromStdString(writeEml("1.eml", "one"))}, inbox);
    folders.waitWorkers();
    QSharedPointer<WorkInfo> item = WorkInfoAt(bus.lastWork());
    ASSERT_TRUE(item);
    EXPECT_EQ(item->status.load(), 0);
    EXPECT_EQ(item->done.load(), 1);
    EXPECT_EQ(folders.mailNumber(inbox), 1);
}

TEST_F(FolderFacadeImport, EmptyListsAndImportsIntoABusyFolderAreDropped)
{
    folders.import({}, inbox);
    EXPECT_TRUE(bus.events().empty());

    WorkGate gate;
    // The hold must be set before the import starts, since it applies to the next worker. While
    // that worker is held, the inbox stays busy for as long as the test needs.
    gate.holdNext();
    folders.import({QString::fromStdString(writeEml("1.eml", "one"))}, inbox);
    ASSERT_TRUE(gate.waitHeld(1));
    // Counted while the first import is held, so its own item is already included and a difference
    // can come from the second import alone.
    const int works = WorkInfoTotalNumber();
    folders.import({QString::fromStdString(writeEml("2.eml", "two"))}, inbox);
    EXPECT_EQ(WorkInfoTotalNumber(), works) << "no work item for the dropped import";
    EXPECT_TRUE(folders.importRunning(inbox));
    // The release has to come before the wait, which would otherwise wait for a worker that is
    // still held.
    gate.releaseAll();
    folders.waitWorkers();
    EXPECT_EQ(folders.mailNumber(inbox), 1);
}

// ---- The registry of folder operations -----------------------------------------------

using FolderWorkerRegistry = FolderFacade;

// The second Add returns 0 like an accepted one, so the return value does not tell the caller that
// the request was dropped. The test looks at the work items, the child count and the store
// instead.
TEST_F(FolderWorkerRegistry, SecondOperationOfABusyAccountLeavesNoTrace)
{
    const unsigned pop = addAccount("p@example.test", PROTOCOL_POP3);
    WorkGate gate;
    gate.holdNext();
    ASSERT_EQ(folders.Add(static_cast<int>(pop), "first"), 0);
    ASSERT_TRUE(gate.waitHeld(1));
    const int works = WorkInfoTotalNumber();
    const int children = folders.ChildNumber(static_cast<int>(pop));

    EXPECT_EQ(folders.Add(static_cast<int>(pop), "second"), 0);
    EXPECT_EQ(WorkInfoTotalNumber(), works);
    EXPECT_EQ(folders.ChildNumber(static_cast<int>(pop)), children);
    EXPECT_EQ(bus.of(kNotifyWorkItem, kWorkCreated).size(), 1u);

    gate.releaseAll();
    folders.waitWorkers();
    // Checked after the workers have ended, so a folder made late by a second worker would be
    // found too.
    EXPECT_EQ(store->isLocalPathExist("p@example.test/second", PROTOCOL_POP3), -1);
    EXPECT_GT(store->isLocalPathExist("p@example.test/first", PROTOCOL_POP3), 0);
}

TEST_F(FolderWorkerRegistry, TwoAccountsRunSideBySide)
{
    const unsigned p = addAccount("p@example.test", PROTOCOL_POP3);
    const unsigned q = addAccount("q@example.test", PROTOCOL_POP3);
    WorkGate gate;
    // One call holds one worker, so it is repeated before the second Add.
    gate.holdNext();
    ASSERT_EQ(folders.Add(static_cast<int>(p), "x"), 0);
    gate.holdNext();
    ASSERT_EQ(folders.Add(static_cast<int>(q), "y"), 0);
    // Two workers can be held at the same time only if the second starts while the first has not
    // finished. If operations of different accounts ran one after another, the count would stay at
    // 1.
    ASSERT_TRUE(gate.waitHeld(2)) << "both workers run at once";
    EXPECT_TRUE(folders.operationRunning(static_cast<int>(p)));
    EXPECT_TRUE(folders.operationRunning(static_cast<int>(q)));
    gate.releaseAll();
    folders.waitWorkers();
    EXPECT_GT(store->isLocalPathExist("p@example.test/x", PROTOCOL_POP3), 0);
    EXPECT_GT(store->isLocalPathExist("q@example.test/y", PROTOCOL_POP3), 0);
}

// A POP3 account's folders change in the store alone; each way out frees the
// account for its next operation.
TEST_F(FolderWorkerRegistry, Pop3OperationsAndEveryWayOut)
{
    const int pop = static_cast<int>(addAccount("p@example.test", PROTOCOL_POP3));
    const int holder = store->addMailFolder(static_cast<unsigned>(pop), "holder", PROTOCOL_POP3, FOLDER_TYPE_USER, 97);
    ASSERT_GT(holder, 0);
    // This mail is what makes the later delete of the holder folder fail as not empty.
    storeMail(static_cast<unsigned>(holder), "1");

    // Each row keeps its request as a function, so the request is made when the loop reaches the
    // row and not while the table is built.
    struct Row {
        const char *what;
        std::function<int()> start;
        int status;
        const char *description;
        int treeOperation;  // -1: no (2,3)
    };
    // The rows capture made by reference. It is -1 while the table is built and gets the real id
    // from the first row, so that row must stay ahead of those that use it.
    int made = -1;
    const std::vector<Row> rows = {
        {"create", [&] { return folders.Add(pop, "made"); }, 0, "Create Folder Succeed", 1},
        {"create of a name the account has elsewhere", [&] { return folders.Add(made, "holder"); }, 2,
         "Couldn't create folder in the mail store", -1},
        {"create of a folder already in its place", [&] { return folders.Add(pop, "holder"); }, 0,
         "Create Folder Succeed", 1},
        {"rename", [&] { return folders.Rename(made, "renamed"); }, 0, "Rename Folder Succeed", 4},
        {"delete of a folder with mail", [&] { return folders.Delete(holder); }, 2,
         "Couldn't delete folder: Folder Not Empty", -1},
        {"delete of the inbox", [&] { return folders.Delete(folders.inboxID(pop)); }, 2,
         "Couldn't delete folder: Not a user folder", -1},
        {"delete", [&] { return folders.Delete(made); }, 0, "Delete Folder Succeed", 3},
    };
    // The rows build on each other: create, rename and the final delete act on the same folder,
    // and the failed requests in between must leave it as it was.
    for (const Row &row : rows) {
        // Drops the events of the row before, so that lastWork and the tree events below belong to
        // this row.
        bus.clear();
        ASSERT_EQ(row.start(), 0) << row.what;
        folders.waitWorkers();
        EXPECT_FALSE(folders.operationRunning(pop)) << row.what;
        QSharedPointer<WorkInfo> item = WorkInfoAt(bus.lastWork());
        ASSERT_TRUE(item) << row.what;
        EXPECT_EQ(item->status.load(), row.status) << row.what;
        EXPECT_EQ(item->getDescription(), QString::fromUtf8(row.description)) << row.what;
        const std::vector<FolderBus::Event> tree = bus.of(kNotifyFolderTree, kFolderTreeChanged);
        // A failed operation changed nothing in the tree, so it must not announce a change.
        if (row.treeOperation == -1) {
            EXPECT_TRUE(tree.empty()) << row.what;
            continue;
        }
        ASSERT_EQ(tree.size(), 1u) << row.what;
        EXPECT_EQ(tree[0].ids.operation, row.treeOperation) << row.what;
        // Two rows end here. The first sets made; the second asks for a folder that is already in
        // its place, succeeds, and must name the existing holder instead of a new id.
        if (row.treeOperation == 1) {
            ASSERT_EQ(tree[0].ids.ids.size(), 1u);
            if (made == -1)
                made = tree[0].ids.ids[0];
            else
                EXPECT_EQ(tree[0].ids.ids[0], holder);
            EXPECT_EQ(store->isLocalPathExist("p@example.test/made", PROTOCOL_POP3), made);
        }
        // The notice of a delete carries no id, so a receiver cannot tell from it which folder
        // went.
        if (row.treeOperation == 3) {
            EXPECT_TRUE(tree[0].ids.ids.empty());
        }
    }
    EXPECT_FALSE(folders.isExist(made));
    EXPECT_TRUE(folders.isExist(holder));
}

// These requests are refused in the call itself with -1, before a worker or a work item exists.
// Folder 9999 is unknown, and the root, 1, belongs to no account.
TEST_F(FolderWorkerRegistry, RequestsWithoutAccountOrWithAPathForANameAreRefused)
{
    EXPECT_EQ(folders.Add(9999, "x"), -1);
    EXPECT_EQ(folders.Add(1, "x"), -1);
    EXPECT_EQ(folders.Rename(-1, "x"), -1);
    EXPECT_EQ(folders.Delete(9999), -1);
    // The folder is valid here, so the name alone is the reason. A slash separates the parts of a
    // stored path, and "a/b" would read as two levels.
    EXPECT_EQ(folders.Add(account, "a/b"), -1);
    EXPECT_EQ(folders.Rename(user[2], ""), -1);
    EXPECT_TRUE(bus.events().empty()) << "no work item";
}

} // namespace
