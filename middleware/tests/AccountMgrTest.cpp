// The account manager: start against the mail store, order, queries,
// changes, deletion, the account-status entry and concurrent readers.

#include "AccountsFixture.h"
#include "base/NotifyCodes.h"

#include "accounts/CoreCallbackTable.h"
#include "kelvane/IWork.h"

#include "base/WorkInfo.h"

#include <atomic>
#include <filesystem>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Runs a real account manager over a temporary store and configuration, then compares its answers
// with what both hold afterwards. The start tests lay out folders, account sections and old files
// first and call startManager last, because start is the step that matches sections with folders.
// The list tests begin with three accounts already started, their ids kept in list order, and work
// through moves, queries, changes and deletion. What the manager asks of its timers, the POP3
// receiver and the mail list ends up in the fixture's recorders, which the tests read like any
// other result. The last test lets reader threads run against moves on the test's own thread.
class AccountMgrStart : public AccountsFixture {
protected:
    // A mail of the account's inbox with a content file.
    unsigned mailWithContent(int account)
    {
        // The checks here are EXPECT, because ASSERT returns without a value and does not compile
        // in a function that returns the mail id.
        const int inbox = store->GetAccountSystemFolderID(static_cast<unsigned>(account), FOLDER_TYPE_INBOX);
        EXPECT_GT(inbox, 0);
        const unsigned mail = addMail(static_cast<unsigned>(inbox), "uid1", 1000, static_cast<unsigned>(account));
        EXPECT_EQ(store->writeMailContent(mail, "Subject: kept\r\n\r\nbody\r\n"), 0);
        return mail;
    }

    bool hasContent(unsigned mail)
    {
        // The path is only an output the call needs; the answer is whether the store finds a
        // content file for the mail.
        std::string path;
        return store->getMailSavaPath(mail, path);
    }

    // The unnamed stream closes at the end of the statement, so the file is complete on disk
    // before a manager starts.
    void writeOlderMailNumbers() { std::ofstream(m_dir.path() + "/config/kelvane.conf") << "numbers"; }
    bool olderMailNumbersKept() { return fs::exists(m_dir.path() + "/config/kelvane.conf"); }

    // The account folder of the address and protocol, -1 when there is none.
    int accountFolderOf(const std::string &address, PROTOCOL protocol)
    {
        // The path lookup alone is not enough, since the folder found could be of another type.
        // The test for -1 comes first and keeps it from being cast to unsigned.
        const int id = store->isLocalPathExist(address, protocol);
        return id != -1 && store->mailFolderType(static_cast<unsigned>(id)) == FOLDER_TYPE_ACCOUNT ? id : -1;
    }
};

TEST_F(AccountMgrStart, AnEmptyStoreGetsNewFoldersAndDropsTheOldFiles)
{
    // Neither 7 nor 9 was handed out by this store, so start has to make both folders and write
    // their new ids back. The sections say "POP" where the store's folder has PROTOCOL_POP3.
    configureAccount("a@example.test", "IMAP", 7);
    configureAccount("b@example.test", "POP", 9);
    fs::create_directories(m_dir.path() + "/storage/all/1/0");
    std::ofstream(m_dir.path() + "/storage/all/1/0/33") << "old";
    writeOlderMailNumbers();

    auto manager = startManager();
    std::vector<MailAccount> accounts;
    manager->GetAllBySeq(accounts);
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[0].iID, accountFolderOf("a@example.test", PROTOCOL_IMAP));
    EXPECT_EQ(accounts[1].iID, accountFolderOf("b@example.test", PROTOCOL_POP3));
    // Folder 1 exists beside the accounts and belongs to none of them, so an account's id has to
    // lie above it.
    EXPECT_GT(accounts[0].iID, 1);
    EXPECT_NE(accounts[0].iID, accounts[1].iID);
    // configValue opens a configuration object of its own, so this reads what start wrote back and
    // not the manager's memory.
    EXPECT_EQ(configValue(0, "a@example.test", "IMAP", "账户ID"), std::to_string(accounts[0].iID));
    EXPECT_EQ(configValue(0, "b@example.test", "POP", "账户ID"), std::to_string(accounts[1].iID));
    EXPECT_FALSE(fs::exists(m_dir.path() + "/storage"));
    EXPECT_FALSE(olderMailNumbersKept());
}

TEST_F(AccountMgrStart, NoAccountAndAnEmptyStoreStartEmpty)
{
    auto manager = startManager();
    // The list is filled beforehand so that an empty result proves the call clears it and does not
    // just append nothing.
    std::vector<int> ids{1, 2};
    manager->GetAllAccountIDBySeq(ids);
    EXPECT_TRUE(ids.empty());
    MailAccount none;
    EXPECT_FALSE(manager->currentAccount(none));
}

TEST_F(AccountMgrStart, ALostAccountNeverTakesTheIntactAccountsContent)
{
    // One account whose folder is still there is enough to make the store worth keeping: unlike
    // with the empty store, the content file and the older number file have to survive. The second
    // section's id 4711 names no folder.
    const int intact = store->addAccountFolder("kept@example.test", PROTOCOL_IMAP);
    const unsigned mail = mailWithContent(intact);
    configureAccount("kept@example.test", "IMAP", intact);
    configureAccount("lost@example.test", "POP", 4711);
    writeOlderMailNumbers();

    auto manager = startManager();
    MailAccount kept;
    ASSERT_EQ(manager->Get(intact, kept), 0);
    EXPECT_EQ(kept.sAccount, "kept@example.test");
    // The lost account gets a folder of its own, found by address and protocol, and the manager
    // knows it under that new id.
    const int lost = accountFolderOf("lost@example.test", PROTOCOL_POP3);
    EXPECT_GT(lost, 1);
    EXPECT_TRUE(manager->IsExist(lost));
    EXPECT_TRUE(hasContent(mail));
    EXPECT_TRUE(olderMailNumbersKept());
}

TEST_F(AccountMgrStart, TwoAccountsNeverEndWithOneId)
{
    const int first = store->addAccountFolder("one@example.test", PROTOCOL_IMAP);
    const int second = store->addAccountFolder("two@example.test", PROTOCOL_IMAP);
    // The mail is put in the second account's folder, so that giving this account a fresh folder,
    // or leaving it on the first one's, would show below.
    const unsigned mail = mailWithContent(second);
    // The second account's section names the first account's folder.
    configureAccount("one@example.test", "IMAP", first);
    configureAccount("two@example.test", "IMAP", first);

    auto manager = startManager();
    std::vector<int> ids;
    manager->GetAllAccountIDBySeq(ids);
    // The second account takes back its own folder, with its mail.
    EXPECT_EQ(ids, (std::vector<int>{first, second}));
    EXPECT_TRUE(hasContent(mail));
    // The store still lists the mail under the second id, so the account returned to its old
    // folder and its mail was not moved.
    std::vector<unsigned> mails;
    store->getMailByAccountID(static_cast<unsigned>(second), mails);
    EXPECT_EQ(mails, std::vector<unsigned>{mail});
}

TEST_F(AccountMgrStart, AStoreThatCannotBeReadLosesNothing)
{
    const int id = store->addAccountFolder("safe@example.test", PROTOCOL_IMAP);
    const unsigned mail = mailWithContent(id);
    configureAccount("safe@example.test", "IMAP", id);
    writeOlderMailNumbers();

    // Closed only after everything is written, so start meets a store that fails and not an empty
    // one. Taking the failure for emptiness would replace the id and drop the files, as in the
    // empty-store test.
    db->closeDataBase();
    auto manager = startManager();
    MailAccount safe;
    ASSERT_EQ(manager->Get(id, safe), 0);
    EXPECT_EQ(configValue(0, "safe@example.test", "IMAP", "账户ID"), std::to_string(id));
    EXPECT_TRUE(olderMailNumbersKept());

    // The store has to be open again before it can show that the folder and the content were left
    // alone.
    ASSERT_TRUE(db->openDataBase());
    EXPECT_EQ(accountFolderOf("safe@example.test", PROTOCOL_IMAP), id);
    EXPECT_TRUE(hasContent(mail));
}

// Three IMAP accounts whose sections name existing folders, so start keeps the ids and ids[i]
// stands at place i + 1. The manager is a member of this class and therefore goes before the
// recorders of the base class, which it calls.
class AccountMgrList : public AccountsFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first: it makes the config folder and opens the store that the
        // loop fills.
        AccountsFixture::SetUp();
        for (const char *address : {"first@example.test", "second@example.test", "third@example.test"}) {
            const int id = store->addAccountFolder(address, PROTOCOL_IMAP);
            configureAccount(address, "IMAP", id);
            ids.push_back(id);
        }
        manager = startManager();
    }

    std::vector<int> order()
    {
        std::vector<int> out;
        manager->GetAllAccountIDBySeq(out);
        return out;
    }

    std::vector<int> ids;
    std::unique_ptr<TestAccountMgr> manager;
};

TEST_F(AccountMgrList, UpMovesAnAccountAndTheOrderSurvivesARestart)
{
    // Written as indexes, the order 0 1 2 becomes 1 0 2 by moving 1 up, then 1 2 0 by moving 0
    // down. GetSeqNum counts from 1.
    ASSERT_EQ(manager->Up(ids[1]), 0);
    EXPECT_EQ(order(), (std::vector<int>{ids[1], ids[0], ids[2]}));
    EXPECT_EQ(manager->GetSeqNum(ids[1]), 1);
    EXPECT_EQ(manager->GetSeqNum(ids[0]), 2);
    ASSERT_EQ(manager->Down(ids[0]), 0);
    EXPECT_EQ(order(), (std::vector<int>{ids[1], ids[2], ids[0]}));
    ASSERT_EQ(manager->Save(), 0);

    // The old manager has to end before the new one is made. Otherwise the new one would record it
    // as its predecessor, and put a dead pointer back as the instance when it ends itself.
    manager.reset();
    manager = startManager();
    EXPECT_EQ(order(), (std::vector<int>{ids[1], ids[2], ids[0]}));
    EXPECT_EQ(manager->GetSeqNum(ids[0]), 3);
}

TEST_F(AccountMgrList, NoMovePastEitherEnd)
{
    // A refused move answers -1, the same as for an unknown id, and must leave both the order and
    // the numbers as they were.
    EXPECT_EQ(manager->Up(ids[0]), -1);
    EXPECT_EQ(manager->Down(ids[2]), -1);
    EXPECT_EQ(manager->Up(999), -1);
    EXPECT_EQ(order(), ids);
    EXPECT_EQ(manager->GetSeqNum(ids[0]), 1);
    EXPECT_EQ(manager->GetSeqNum(ids[2]), 3);

    // Each case holds the id, then whether it can move up, then whether it can move down.
    const std::tuple<int, bool, bool> cases[] = {
        {ids[0], false, true}, {ids[1], true, true}, {ids[2], true, false}, {999, false, false}};
    for (const auto &c : cases) {
        EXPECT_EQ(manager->CanUp(std::get<0>(c)), std::get<1>(c)) << std::get<0>(c);
        EXPECT_EQ(manager->CanDown(std::get<0>(c)), std::get<2>(c)) << std::get<0>(c);
    }
}

TEST_F(AccountMgrList, UnknownIdsAnswerNothing)
{
    // The name is a mark: a failed Get must leave the caller's record as it was.
    MailAccount untouched;
    untouched.sAccount = "mine";
    EXPECT_EQ(manager->Get(999, untouched), -1);
    EXPECT_EQ(untouched.sAccount, "mine");
    EXPECT_FALSE(manager->IsExist(999));
    EXPECT_FALSE(manager->IsImap(999));
    EXPECT_FALSE(manager->IsPubAcc(999));
    EXPECT_FALSE(manager->IsPubUseful(999));
    EXPECT_EQ(manager->GetAccountName(999), "");
    EXPECT_EQ(manager->GetAccountPassword(999), "");
    EXPECT_EQ(manager->GetRecServerName(999), "");
    EXPECT_EQ(manager->GetFolderName(999), "");
    EXPECT_EQ(manager->GetRecServerPort(999), -1);
    EXPECT_EQ(manager->GetSeqNum(999), -1);
    EXPECT_TRUE(manager->displayName(999).isEmpty());
    EXPECT_EQ(manager->ModifyAccount(999, untouched), -1);
    EXPECT_EQ(manager->Delete(999), -1);
    EXPECT_EQ(order(), ids);
}

TEST_F(AccountMgrList, QueriesAnswerFromTheRecords)
{
    // Get hands out a copy, so the edits count only once ModifyAccount has taken them.
    MailAccount changed;
    ASSERT_EQ(manager->Get(ids[1], changed), 0);
    changed.sDisplayName = "张三";
    changed.sPassword = "pw";
    changed.sRecServer = "imap.example.test";
    changed.iRecPort = 993;
    changed.sFolderPath = "/x";
    ASSERT_EQ(manager->ModifyAccount(ids[1], changed), 0);
    EXPECT_EQ(manager->displayName(ids[1]), QStringLiteral("张三"));
    // Without a display name the address is shown instead.
    EXPECT_EQ(manager->displayName(ids[0]), QStringLiteral("first@example.test"));
    EXPECT_EQ(manager->GetAccountPassword(ids[1]), "pw");
    EXPECT_EQ(manager->GetRecServerName(ids[1]), "imap.example.test");
    EXPECT_EQ(manager->GetRecServerPort(ids[1]), 993);
    EXPECT_EQ(manager->GetFolderName(ids[1]), "/x");
    EXPECT_EQ(manager->mailFolder(ids[1]), ids[1]);

    // A stale copy changes neither the id nor the place of the account.
    changed.iID = ids[2];
    changed.iWeight = 3;
    ASSERT_EQ(manager->ModifyAccount(ids[1], changed), 0);
    EXPECT_EQ(order(), ids);
    EXPECT_EQ(manager->GetSeqNum(ids[1]), 2);
    // Both a folder inside an account and the account folder itself lead to the account's id.
    // Folder 1, a negative id and an unknown id lead to -1.
    const int inbox = store->GetAccountSystemFolderID(static_cast<unsigned>(ids[2]), FOLDER_TYPE_INBOX);
    EXPECT_EQ(manager->toAccountID(inbox), ids[2]);
    EXPECT_EQ(manager->toAccountID(ids[2]), ids[2]);
    EXPECT_EQ(manager->toAccountID(1), -1);
    EXPECT_EQ(manager->toAccountID(-1), -1);
    EXPECT_EQ(manager->toAccountID(99999), -1);
}

TEST_F(AccountMgrList, CurrentAccountIsTheShownOneElseTheFirst)
{
    MailAccount current;
    ASSERT_TRUE(manager->currentAccount(current));
    EXPECT_EQ(current.iID, ids[0]);
    // Until here the recorder's shown id was 0, which is no account, and the first in order was
    // taken.
    mailList.shown = ids[2];
    ASSERT_TRUE(manager->currentAccount(current));
    EXPECT_EQ(current.iID, ids[2]);
    // An id that is set but unknown gives no account; there is no falling back to the first one.
    mailList.shown = 999;
    EXPECT_FALSE(manager->currentAccount(current));
}

TEST_F(AccountMgrList, SaveHandsTheChangedAccountsOnAndKeepsAPublicAddress)
{
    const int pub = store->addAccountFolder("shared@example.test_1", PROTOCOL_IMAP);
    configureAccount("shared@example.test_1", "IMAP", pub, {{"是否是公共账户", "1"}});
    manager.reset();
    manager = startManager();
    // Drops what start already reported, so the single update expected below comes from the change
    // and its Save.
    pop.updates.clear();

    MailAccount copy;
    ASSERT_EQ(manager->Get(pub, copy), 0);
    EXPECT_EQ(copy.sAccount, "shared@example.test");
    EXPECT_EQ(manager->GetAccountName(pub), "shared@example.test");
    copy.iReceiveInterval = 12;
    ASSERT_EQ(manager->ModifyAccount(pub, copy), 0);
    ASSERT_EQ(manager->Save(), 0);

    EXPECT_EQ(configValue(0, "shared@example.test_1", "IMAP", "定时收取间隔"), "12");
    EXPECT_EQ(configValue(0, "shared@example.test", "IMAP", "账户ID"), "");
    ASSERT_EQ(pop.updates.size(), 1u);
    EXPECT_EQ(pop.updates[0], std::vector<int>{pub});
    EXPECT_EQ(manager->timers->intervals, (std::vector<std::pair<int, int>>{{pub, 12}}));
    // With nothing changed since, Save still calls the receiver, now with an empty list. If it did
    // not, the last entry would still be the public account.
    ASSERT_EQ(manager->Save(), 0);
    EXPECT_EQ(pop.updates.back(), std::vector<int>{});
}

TEST_F(AccountMgrList, DeleteRemovesTheAccountEverywhere)
{
    // Looked up before the deletion, since the folder goes with the account. The first work item
    // is tied to this inbox and not to the account folder, so stopping it requires tracing the
    // folder to its account.
    const int mailFolder = store->GetAccountSystemFolderID(static_cast<unsigned>(ids[1]), FOLDER_TYPE_INBOX);
    addMail(static_cast<unsigned>(mailFolder), "u", 1000, static_cast<unsigned>(ids[1]));
    const std::string lists = m_dir.path() + "/maillist";
    fs::create_directories(lists + "/" + std::to_string(ids[1]));
    std::ofstream(lists + "/" + std::to_string(ids[1]) + "/2026 1 1") << "uid\r\n";
    std::ofstream(lists + "/" + std::to_string(ids[1]) + ".dat") << "x";
    std::ofstream(lists + "/" + std::to_string(ids[1]) + "_.dat") << "x";
    // The file of another account, which has to stay.
    std::ofstream(lists + "/" + std::to_string(ids[0]) + ".dat") << "x";
    const int work = NewWorkInfo(mailFolder, QStringLiteral("package"), 0, 0);
    const int otherWork = NewWorkInfo(ids[0], QStringLiteral("package"), 0, 0);
    FolderTreeRecorder tree;

    ASSERT_EQ(manager->Delete(ids[1]), 0);
    EXPECT_EQ(order(), (std::vector<int>{ids[0], ids[2]}));
    EXPECT_FALSE(store->mailFolderIsexist(ids[1]));
    EXPECT_FALSE(store->mailFolderIsexist(mailFolder));
    std::vector<unsigned> mails;
    store->getMailByAccountID(static_cast<unsigned>(ids[1]), mails);
    EXPECT_TRUE(mails.empty());
    EXPECT_EQ(configValue(0, "second@example.test", "IMAP", "账户ID"), "");
    EXPECT_FALSE(fs::exists(lists + "/" + std::to_string(ids[1])));
    EXPECT_FALSE(fs::exists(lists + "/" + std::to_string(ids[1]) + ".dat"));
    EXPECT_FALSE(fs::exists(lists + "/" + std::to_string(ids[1]) + "_.dat"));
    EXPECT_TRUE(fs::exists(lists + "/" + std::to_string(ids[0]) + ".dat"));
    // The receiver was asked once for the account's list path, which is where the files to remove
    // are found.
    EXPECT_EQ(pop.pathsAsked, std::vector<int>{ids[1]});
    EXPECT_EQ(mailList.deleted, std::vector<int>{ids[1]});
    EXPECT_EQ(manager->timers->removed, std::vector<int>{ids[1]});
    EXPECT_TRUE(WorkInfoAt(work)->isStop());
    EXPECT_FALSE(WorkInfoAt(otherWork)->isStop());
    // Only the last folder-tree event is checked, as earlier ones may come before it.
    ASSERT_FALSE(tree.events.empty());
    EXPECT_EQ(tree.events.back().operation, kIdsRemoved);
    EXPECT_EQ(tree.events.back().ids, std::vector<int>{ids[1]});

    // There is no Save before the restart: Delete itself has to make the removal lasting.
    manager.reset();
    manager = startManager();
    EXPECT_EQ(order(), (std::vector<int>{ids[0], ids[2]}));
}

TEST_F(AccountMgrList, TheLastDeletionClearsTheLockPassword)
{
    ASSERT_EQ(manager->setLockPassword(QStringLiteral("lock")), 0);
    ASSERT_EQ(manager->Delete(ids[0]), 0);
    ASSERT_EQ(manager->Delete(ids[1]), 0);
    // The password outlives the first two deletions, because one account is still left to lock.
    EXPECT_EQ(manager->getLockPassword(), QStringLiteral("lock"));
    ASSERT_EQ(manager->Delete(ids[2]), 0);
    EXPECT_TRUE(manager->getLockPassword().isEmpty());
    EXPECT_EQ(configValue(1, "", "", "客户端锁定密码"), "");
}

// Both are empty because only their addresses are compared, never a call.
void statusA(int, void *, void *) {}
void statusB(int, void *, void *) {}

TEST_F(AccountMgrList, TheAccountStatusEntryIsTheFirstRegistered)
{
    int contextA = 0, contextB = 0;
    manager->addNotify(&statusA, &contextA);
    manager->addNotify(&statusB, &contextB);
    CoreCallbackTable::Entry entry;
    ASSERT_TRUE(CoreCallbackTable::find(CoreCallbackTable::kAccountStatus, entry));
    // The two registrations part here: the table keeps the first callback with its context, while
    // the receiver holds the one registered last.
    EXPECT_EQ(entry.callback, &statusA);
    EXPECT_EQ(entry.context, &contextA);
    EXPECT_EQ(pop.notify.first, &statusB);

    // Removing the second callback clears the table entry too, although that entry names the
    // first.
    manager->deleteNotify(&statusB);
    EXPECT_FALSE(CoreCallbackTable::find(CoreCallbackTable::kAccountStatus, entry));
    EXPECT_EQ(pop.notify.first, nullptr);
}

// Readers on worker threads while the GUI thread moves and changes accounts:
// every reader sees a whole list, numbered in order.
TEST_F(AccountMgrList, ReadersSeeWholeListsWhileAccountsMove)
{
    // The readers only count what is wrong in an atomic, and the verdict is given once, after they
    // have ended.
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r)
        readers.emplace_back([&, r] {
            while (!stop) {
                std::vector<MailAccount> accounts;
                manager->GetAllBySeq(accounts);
                // An account at index i must carry weight i + 1. A list copied halfway through a
                // move would show a repeated or swapped number.
                for (size_t i = 0; i < accounts.size(); ++i)
                    if (accounts[i].iWeight != static_cast<int>(i + 1))
                        ++torn;
                if (accounts.size() != 3)
                    ++torn;
                MailAccount one;
                manager->Get(ids[r % 3], one);
                manager->IsImap(ids[1]);
                manager->GetAccountName(ids[2]);
                manager->displayName(ids[0]);
                manager->CanUp(ids[1]);
            }
        });
    // Refused moves are part of the run. From 0 1 2, round 0 cannot move 0 up and moves 1 down,
    // giving 0 2 1; round 1 moves 1 back up and cannot move 2 down.
    for (int round = 0; round < 300; ++round) {
        manager->Up(ids[round % 3]);
        manager->Down(ids[(round + 1) % 3]);
        MailAccount changed;
        if (manager->Get(ids[0], changed) == 0) {
            changed.sDisplayName = "round " + std::to_string(round);
            manager->ModifyAccount(ids[0], changed);
        }
        // Saves in rounds 0, 50, 100, 150, 200 and 250, so that writing the configuration also
        // overlaps with the readers.
        if (round % 50 == 0)
            manager->Save();
    }
    // The readers use this function's locals by reference, so they have to be stopped and joined
    // before it returns; a thread destroyed while joinable would end the program.
    stop = true;
    for (std::thread &t : readers)
        t.join();
    EXPECT_EQ(torn.load(), 0);
}

} // namespace
