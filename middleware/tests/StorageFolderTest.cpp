// The folder half of the storage facade: the tree, names, renames and
// deletes, the caches and the mapping between local and server paths.

#include "StorageFixture.h"

#include "textcodec/ImapUtf7.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

const std::string kInbox = "收件箱";
const std::string kDrafts = "草稿箱";

} // namespace

class StorageFolders : public StorageFixture {};

TEST_F(StorageFolders, FirstStartMakesTheRootAndNothingElse)
{
    std::list<CMailFolderInfo> folders;
    ASSERT_TRUE(db->getAllMailFolders(folders));
    ASSERT_EQ(folders.size(), 1u);
    const CMailFolderInfo &root = folders.front();
    // Account folders carry 1 in uParentId, and other tests pass the literal 1 to mean the root.
    // The root's own parent is 0, an id that stands for no folder.
    EXPECT_EQ(root.uFolderId, 1u);
    EXPECT_EQ(root.uParentId, 0u);
    EXPECT_EQ(root.iFolderType, FOLDER_TYPE_ROOT);
    EXPECT_EQ(root.iProtocol, 0);
    EXPECT_EQ(root.iSortType, 0);
    EXPECT_EQ(root.sLocalPath, "");

    // Constructing a second storage repeats the start on data that already has its root. A start
    // that inserted without looking would raise the count read below to 2.
    TestStorage second;  // a later start
    folders.clear();
    db->getAllMailFolders(folders);
    EXPECT_EQ(folders.size(), 1u);
}

TEST_F(StorageFolders, AccountHasItsFiveSystemFolders)
{
    const unsigned account = addAccount("a@x.com", PROTOCOL_POP3);
    CMailFolderInfo root;
    ASSERT_TRUE(db->getMailFolder(account, root));
    EXPECT_EQ(root.uParentId, 1u);
    EXPECT_EQ(root.iFolderType, FOLDER_TYPE_ACCOUNT);
    EXPECT_EQ(root.iProtocol, PROTOCOL_POP3);
    EXPECT_EQ(root.sFolderName, "a@x.com");
    EXPECT_EQ(root.sLocalPath, "a@x.com");

    // Row i is compared with the child at index i, so the order of this table is the order in
    // which the account lists its system folders, not just a set of expected names.
    const struct {
        FOLDER_TYPE type;
        std::string name;
    } expected[] = {{FOLDER_TYPE_INBOX, kInbox}, {FOLDER_TYPE_DRAFTS, kDrafts}, {FOLDER_TYPE_SENT, "已发送"},
                    {FOLDER_TYPE_DELETED, "已删除"}, {FOLDER_TYPE_SPAM, "垃圾邮件"}};
    // This has to stop the test on a mismatch: with fewer children mailFolderChildAt would give
    // -1, and the cast below would turn that into 4294967295 as a folder id.
    ASSERT_EQ(store->mailFolderChildNumber(account), 5);
    for (int i = 0; i < 5; ++i) {
        CMailFolderInfo folder;
        ASSERT_TRUE(db->getMailFolder(static_cast<unsigned>(store->mailFolderChildAt(account, i)), folder));
        EXPECT_EQ(folder.iFolderType, expected[i].type);
        EXPECT_EQ(folder.sFolderName, expected[i].name);
        EXPECT_EQ(folder.sLocalPath, "a@x.com/" + expected[i].name);
        EXPECT_EQ(folder.iSortType, 96);
        EXPECT_EQ(folder.iProtocol, PROTOCOL_POP3);
        EXPECT_EQ(folder.uAccountId, account);
        EXPECT_EQ(store->GetAccountSystemFolderID(account, expected[i].type), static_cast<int>(folder.uFolderId));
    }
    // Indexes start at 0, so 5 is the first one past five children. The user type below is no
    // system folder type, and asking for it gives -1 as well.
    EXPECT_EQ(store->mailFolderChildAt(account, 5), -1);
    EXPECT_EQ(store->GetAccountSystemFolderID(account, FOLDER_TYPE_USER), -1);
    // A match gives the folder's id, not a plain yes. The protocol is part of the question: the
    // same path asked for with IMAP is not found, because this account is POP3.
    EXPECT_EQ(store->isLocalPathExist("a@x.com/" + kInbox, PROTOCOL_POP3),
              store->GetAccountSystemFolderID(account, FOLDER_TYPE_INBOX));
    EXPECT_EQ(store->isLocalPathExist("a@x.com/" + kInbox, PROTOCOL_IMAP), -1);
}

TEST_F(StorageFolders, SystemFoldersAreShownInTheWindowsLanguageUnlessRenamed)
{
    // No translation is installed here: the shown names are the source texts.
    const unsigned a = addAccount("a@x.com");
    const std::pair<FOLDER_TYPE, const char *> shown[] = {{FOLDER_TYPE_INBOX, "Inbox"},
                                                          {FOLDER_TYPE_DRAFTS, "Drafts"},
                                                          {FOLDER_TYPE_SENT, "Sent"},
                                                          {FOLDER_TYPE_DELETED, "Deleted"},
                                                          {FOLDER_TYPE_SPAM, "Spam"}};
    for (const auto &[type, name] : shown)
        EXPECT_EQ(store->shownFolderName(systemFolder(a, type)), QString::fromLatin1(name)) << name;
    // Translation happens on the way out. The stored name stays as it was made, which matters
    // because local paths are built from stored names.
    EXPECT_EQ(store->mailFolderName(systemFolder(a, FOLDER_TYPE_SENT)), "已发送") << "stored as made";
    EXPECT_EQ(store->shownFolderName(a), QStringLiteral("a@x.com"));

    // A renamed system folder shows as stored.
    const unsigned spam = systemFolder(a, FOLDER_TYPE_SPAM);
    ASSERT_EQ(store->renameMailFolder(spam, "Junk mail"), 0);
    EXPECT_EQ(store->shownFolderName(spam), QStringLiteral("Junk mail"));

    // Only the first part of a path is translated, with or without a leading slash, and only when
    // the whole part is a system name. In "/Work/收件箱" the name comes second, and "收件箱x" merely
    // begins with it, so both stay as they are.
    const std::pair<const char *, const char *> paths[] = {
        {"/收件箱/Work", "/Inbox/Work"}, {"已删除", "Deleted"}, {"/Work/收件箱", "/Work/收件箱"},
        {"/收件箱x/Work", "/收件箱x/Work"}, {"", ""}};
    for (const auto &[path, expected] : paths)
        EXPECT_EQ(store->shownLocalPath(QString::fromUtf8(path)), QString::fromUtf8(expected)) << path;
}

TEST_F(StorageFolders, AddingAnAccountAgainReplacesTheOldOne)
{
    const unsigned old = addAccount("a@x.com");
    // An account is told apart by address and protocol together. This one shares the address and
    // must survive when the IMAP account is added again below.
    const unsigned other = addAccount("a@x.com", PROTOCOL_POP3);  // same address, other protocol
    const unsigned inbox = systemFolder(old, FOLDER_TYPE_INBOX);
    const unsigned mail = storeMail(inbox, "7");
    ASSERT_TRUE(db->addAttach2Mail(mailOf(mail), {CAttachmentInfo()}));
    MAIL_IMAP_COMMAND command;
    command.uType = IMAP_EXECUTE_FLAGGED;
    command.iValue = 1;
    // The attachment row and this queued command give the replacement something to clean up beyond
    // folders and mails. Both are asked for again under the old ids further down.
    ASSERT_EQ(store->updateImapCommand({mail}, command), 0);

    const int again = store->addAccountFolder("a@x.com", PROTOCOL_IMAP);
    // The new account gets a fresh id above every id handed out to the two accounts before, so an
    // old id still held somewhere cannot suddenly mean the new account.
    EXPECT_GT(again, static_cast<int>(other));
    EXPECT_FALSE(store->mailFolderIsexist(static_cast<int>(old)));
    EXPECT_FALSE(store->mailFolderIsexist(static_cast<int>(inbox)));
    CMailInfo gone;
    EXPECT_FALSE(db->getMail(mail, gone));
    std::list<CAttachmentInfo> attachments;
    EXPECT_FALSE(db->getAttachsInMail(mail, attachments));
    std::vector<CImapCommand> commands;
    EXPECT_EQ(store->getImapCommandByAccountID(old, IMAP_EXECUTE_FLAGGED, commands), -2);
    EXPECT_TRUE(store->mailFolderIsexist(static_cast<int>(other)));
    EXPECT_EQ(store->mailFolderChildNumber(static_cast<unsigned>(again)), 5);
}

TEST_F(StorageFolders, RootChildrenFollowTheAccountManagersOrder)
{
    const unsigned a = addAccount("a@x.com");
    const unsigned b = addAccount("b@x.com");
    // Only the account manager's order changes between the reads, no folder does. The second read
    // must therefore follow the new order and not a child list remembered from the first.
    accounts.order = {static_cast<int>(b), static_cast<int>(a)};
    EXPECT_EQ(store->mailFolderChildNumber(1), 2);
    EXPECT_EQ(store->mailFolderChildAt(1, 0), static_cast<int>(b));
    accounts.order = {static_cast<int>(a), static_cast<int>(b)};
    EXPECT_EQ(store->mailFolderChildAt(1, 0), static_cast<int>(a));
    EXPECT_EQ(store->mailFolderChildAt(1, 2), -1);
}

TEST_F(StorageFolders, FolderNamesAreUniqueWithinAnAccount)
{
    const unsigned a = addAccount("a@x.com");
    const unsigned b = addAccount("b@x.com");
    const unsigned inboxA = systemFolder(a, FOLDER_TYPE_INBOX);
    // With a parent id, addMailFolder returns the new folder's id, or -1 when it refuses. The form
    // that takes a parent path, used further down, returns 0 instead of an id.
    const int work = store->addMailFolder(inboxA, "Work", PROTOCOL_IMAP, FOLDER_TYPE_USER, 97);
    ASSERT_GT(work, 0);
    CMailFolderInfo folder;
    ASSERT_TRUE(db->getMailFolder(static_cast<unsigned>(work), folder));
    EXPECT_EQ(folder.sLocalPath, "a@x.com/" + kInbox + "/Work");
    EXPECT_EQ(folder.uAccountId, a);
    EXPECT_EQ(folder.uParentId, inboxA);

    // The name is checked against the whole account, not just against siblings. None of the next
    // three parents has a child of the name asked for, and each call is still refused.
    EXPECT_EQ(store->addMailFolder(a, "Work", PROTOCOL_IMAP, FOLDER_TYPE_USER, 97), -1);  // other level
    EXPECT_EQ(store->addMailFolder(static_cast<unsigned>(work), "Work", PROTOCOL_IMAP, FOLDER_TYPE_USER, 97), -1);
    EXPECT_EQ(store->addMailFolder(inboxA, kDrafts, PROTOCOL_IMAP, FOLDER_TYPE_USER, 97), -1);  // a system name
    EXPECT_GT(store->addMailFolder(b, "Work", PROTOCOL_IMAP, FOLDER_TYPE_USER, 97), 0);        // other account
    EXPECT_EQ(store->addMailFolder(9999, "New", PROTOCOL_IMAP, FOLDER_TYPE_USER, 97), -1);      // no parent

    // The parent's cached children take the new folder in.
    EXPECT_EQ(store->mailFolderChildNumber(inboxA), 1);
    // The count read just above has put a list of one child in the cache. Adding must bring that
    // list up to date: the count becomes 2 and the new id comes last, at index 1.
    const int more = store->addMailFolder(inboxA, "More", PROTOCOL_IMAP, FOLDER_TYPE_USER, 97);
    EXPECT_EQ(store->mailFolderChildNumber(inboxA), 2);
    EXPECT_EQ(store->mailFolderChildAt(inboxA, 1), more);
}

TEST_F(StorageFolders, NamesThatWouldBreakThePathAreRefused)
{
    const unsigned a = addAccount("a@x.com");
    const unsigned inbox = systemFolder(a, FOLDER_TYPE_INBOX);
    const int work = store->addMailFolder(inbox, "Work", PROTOCOL_IMAP, FOLDER_TYPE_USER, 97);
    // The explicit length 5 keeps the NUL inside the string. Built from the literal alone it would
    // end at the NUL and become "nul", an ordinary name that the store would accept. The last
    // entry, 0x7f, is the DEL control character.
    const std::vector<std::string> names{"", ".", "..", "a/b", "../../etc", "tab\there", std::string("nul\0x", 5), "\x7f"};
    for (const std::string &name : names) {
        // A name can come in by parent id, by parent path or by a rename, and each way has to
        // check it. By path a success is 0, so -1 is a refusal here too.
        EXPECT_EQ(store->addMailFolder(inbox, name, PROTOCOL_IMAP, FOLDER_TYPE_USER, 97), -1) << name;
        EXPECT_EQ(store->addMailFolder("a@x.com/" + kInbox, name, PROTOCOL_IMAP, FOLDER_TYPE_USER, 97), -1) << name;
        EXPECT_EQ(store->renameMailFolder(static_cast<unsigned>(work), name), -1) << name;
    }
    // The account's name becomes the first part of all its local paths, so it is held to the same
    // rule.
    EXPECT_EQ(store->addAccountFolder("../x", PROTOCOL_IMAP), -1);
    // One child and an unchanged path show that the refused calls were stopped before they wrote
    // anything.
    EXPECT_EQ(store->mailFolderChildNumber(inbox), 1);
    EXPECT_EQ(store->getLocalPath(static_cast<unsigned>(work)), "a@x.com/" + kInbox + "/Work");
}

TEST_F(StorageFolders, ServerFoldersAreAddedUnderTheirParentPathOnce)
{
    const unsigned a = addAccount("a@x.com");
    const unsigned inbox = systemFolder(a, FOLDER_TYPE_INBOX);
    const std::string parent = "a@x.com/" + kInbox;
    // Adding by path may be repeated: a folder that is already there gives 0 again and no second
    // row, whereas the form with a parent id answers a repeated name with -1. As 0 is no id, the
    // folder is looked up by name below.
    ASSERT_EQ(store->addMailFolder(parent, "Lists", PROTOCOL_IMAP, FOLDER_TYPE_USER, 97), 0);
    ASSERT_EQ(store->addMailFolder(parent, "Lists", PROTOCOL_IMAP, FOLDER_TYPE_USER, 97), 0);
    std::vector<unsigned> same;
    db->getFolderByName("Lists", same);
    ASSERT_EQ(same.size(), 1u);
    CMailFolderInfo folder;
    ASSERT_TRUE(db->getMailFolder(same[0], folder));
    EXPECT_EQ(folder.uParentId, inbox);
    EXPECT_EQ(folder.uAccountId, a);
    EXPECT_EQ(folder.sLocalPath, parent + "/Lists");
    EXPECT_EQ(store->mailFolderChildNumber(inbox), 1);

    // A parent path that is not known is refused, not made on the way.
    EXPECT_EQ(store->addMailFolder("a@x.com/nowhere", "X", PROTOCOL_IMAP, FOLDER_TYPE_USER, 97), -1);
    const unsigned pop = addAccount("p@x.com", PROTOCOL_POP3);
    (void)pop;
    // This parent path exists, since a POP3 account gets the same system folders. The refusal
    // comes from the protocol: adding by path is not for POP3.
    EXPECT_EQ(store->addMailFolder("p@x.com/" + kInbox, "X", PROTOCOL_POP3, FOLDER_TYPE_USER, 97), -1);
}

TEST_F(StorageFolders, RenameKeepsTheTreeAndTheAccountUnique)
{
    const unsigned a = addAccount("a@x.com");
    const unsigned inbox = systemFolder(a, FOLDER_TYPE_INBOX);
    const unsigned work = static_cast<unsigned>(store->addMailFolder(inbox, "Work", PROTOCOL_IMAP, 10, 97));
    const unsigned sub = static_cast<unsigned>(store->addMailFolder(work, "Sub", PROTOCOL_IMAP, 10, 97));
    // Reading the name before the rename puts it in the cache, so the later read gives "Job" only
    // if the rename also refreshes that entry.
    EXPECT_EQ(store->mailFolderName(work), "Work");  // cached now

    // The folder itself counts in the check for taken names, so renaming to the present name is a
    // failure and not a silent success.
    EXPECT_EQ(store->renameMailFolder(work, "Work"), -1);  // its own name
    EXPECT_EQ(store->renameMailFolder(work, "Sub"), -1);   // a folder below it
    EXPECT_EQ(store->renameMailFolder(work, kDrafts), -1);
    EXPECT_EQ(store->renameMailFolder(9999, "Job"), -1);

    ASSERT_EQ(store->renameMailFolder(work, "Job"), 0);
    EXPECT_EQ(store->mailFolderName(work), "Job");
    EXPECT_EQ(store->getLocalPath(work), "a@x.com/" + kInbox + "/Job");
    // The rename reaches the folders below as well: the path of Sub takes on its parent's new name
    // although Sub was not touched itself.
    EXPECT_EQ(store->getLocalPath(sub), "a@x.com/" + kInbox + "/Job/Sub");
    EXPECT_EQ(store->getImapLocalPath(sub), "INBOX/Job/Sub");
}

TEST_F(StorageFolders, OnlyEmptyOfSubfoldersUserFoldersCanBeDeleted)
{
    const unsigned a = addAccount("a@x.com");
    const unsigned inbox = systemFolder(a, FOLDER_TYPE_INBOX);
    const unsigned work = static_cast<unsigned>(store->addMailFolder(inbox, "Work", PROTOCOL_IMAP, 10, 97));
    const unsigned sub = static_cast<unsigned>(store->addMailFolder(work, "Sub", PROTOCOL_IMAP, 10, 97));
    const unsigned mail = storeMail(sub);

    // Each refusal has its own reason: a system folder, an account's root, a folder that still has
    // a child, and an id that does not exist.
    EXPECT_EQ(store->deleteMailFolder(inbox), -1);
    EXPECT_EQ(store->deleteMailFolder(a), -1);
    EXPECT_EQ(store->deleteMailFolder(work), -1);  // has a subfolder
    EXPECT_EQ(store->deleteMailFolder(9999), -1);
    // The refused calls must have left the tree whole. These reads also put work's child list and
    // sub's type in the cache before sub is really deleted.
    EXPECT_EQ(store->mailFolderChildNumber(work), 1);
    EXPECT_EQ(store->mailFolderType(sub), FOLDER_TYPE_USER);

    // Mail does not keep a folder: its rows stay with the removed folder's id.
    ASSERT_EQ(store->deleteMailFolder(sub), 0);
    EXPECT_EQ(mailOf(mail).uFolderID, sub);
    EXPECT_EQ(store->mailFolderChildNumber(work), 0);
    // A missing folder is answered with defaults: an empty name, -1 as an unsigned number for the
    // parent, and the user type. The type alone thus never tells whether a folder exists;
    // mailFolderIsexist does.
    EXPECT_EQ(store->mailFolderName(sub), "");
    EXPECT_EQ(store->mailFolderParent(sub), 0xFFFFFFFFu);
    EXPECT_EQ(store->mailFolderType(sub), FOLDER_TYPE_USER);
    // The same call was refused above while Sub was there. Deleting from the bottom up is what
    // this form requires.
    EXPECT_EQ(store->deleteMailFolder(work), 0);
}

TEST_F(StorageFolders, DeletingATreeRemovesEveryLevel)
{
    const unsigned a = addAccount("a@x.com");
    const unsigned inbox = systemFolder(a, FOLDER_TYPE_INBOX);
    const unsigned one = static_cast<unsigned>(store->addMailFolder(inbox, "One", PROTOCOL_IMAP, 10, 97));
    const unsigned two = static_cast<unsigned>(store->addMailFolder(one, "Two", PROTOCOL_IMAP, 10, 97));
    const unsigned three = static_cast<unsigned>(store->addMailFolder(two, "Three", PROTOCOL_IMAP, 10, 97));
    // This read caches the inbox's child list, so the 0 expected after the delete also covers the
    // parent above the removed tree.
    EXPECT_EQ(store->mailFolderChildNumber(inbox), 1);
    // Unlike deleteMailFolder, this form takes a folder that has subfolders and removes the levels
    // below it too. A second call on the same id finds nothing and gives -1.
    ASSERT_EQ(store->deleteMailFolderTree(one), 0);
    for (unsigned id : {one, two, three})
        EXPECT_FALSE(store->mailFolderIsexist(static_cast<int>(id)));
    EXPECT_EQ(store->mailFolderChildNumber(inbox), 0);
    EXPECT_EQ(store->deleteMailFolderTree(one), -1);
}

TEST_F(StorageFolders, FolderQueriesOfAFolderMadeLaterAreNotStale)
{
    const unsigned a = addAccount("a@x.com");
    const unsigned inbox = systemFolder(a, FOLDER_TYPE_INBOX);
    // Asked before it exists (a list refreshing ahead of the tree).
    const unsigned next = inbox + 10;
    // These two questions are answered with the defaults for a missing id. If such an answer were
    // kept in a cache, the folder made later under that id would go on showing it.
    EXPECT_EQ(store->mailFolderName(next), "");
    EXPECT_EQ(store->mailFolderType(next), FOLDER_TYPE_USER);
    unsigned made = 0;
    // Each folder is named after the id made before it, which keeps the names unique. With next at
    // 13 the last one is named "F12", hence the next - 1 below. A refused add gives -1, which as
    // unsigned is larger than next, so the loop ends and the assertion after it fails instead of
    // the test running forever.
    while (made < next)
        made = static_cast<unsigned>(
            store->addMailFolder(inbox, "F" + std::to_string(made), PROTOCOL_IMAP, FOLDER_TYPE_USER, 97));
    ASSERT_EQ(made, next);
    EXPECT_EQ(store->mailFolderName(next), "F" + std::to_string(next - 1));
    EXPECT_EQ(store->mailFolderParent(next), inbox);
}

TEST_F(StorageFolders, ChildrenReadWhileFoldersAreMadeShowEveryOneAfterwards)
{
    // The folder worker makes folders while the tree (another thread) reads
    // the parent's children: a read between the check and the write must not
    // leave the parent's child list without the new folder.
    const unsigned a = addAccount("a@x.com", PROTOCOL_POP3);
    // Written here and read in the other thread, so it has to be atomic; a plain bool would be a
    // data race.
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done)
            store->mailFolderChildNumber(a);
    });
    constexpr int kFolders = 40;
    // EXPECT is used while the reader runs. A failing ASSERT would return from the test and
    // destroy a thread that was not joined, which ends the whole program.
    for (int i = 0; i < kFolders; ++i)
        EXPECT_GT(store->addMailFolder(a, "F" + std::to_string(i), PROTOCOL_POP3, FOLDER_TYPE_USER, 97), 0);
    // Indexes 0 to 4 are the five system folders, so 5 is the first folder made by the loop.
    const unsigned first = static_cast<unsigned>(store->mailFolderChildAt(a, 5));
    std::thread renamer([&] { EXPECT_EQ(store->renameMailFolder(first, "Renamed"), 0); });
    renamer.join();
    // The flag must be set before the join, or the reader would never leave its loop. The checks
    // after the join see the settled cache: 5 + 40 = 45 children.
    done = true;
    reader.join();
    EXPECT_EQ(store->mailFolderChildNumber(a), 5 + kFolders);
    EXPECT_EQ(store->mailFolderName(first), "Renamed");
}

TEST_F(StorageFolders, FolderCountsLeaveOutMailsDeletedForGood)
{
    const unsigned a = addAccount("a@x.com");
    const unsigned inbox = systemFolder(a, FOLDER_TYPE_INBOX);
    const unsigned unread = storeMail(inbox);
    const unsigned read = storeMail(inbox);
    const unsigned hidden = storeMail(inbox);
    (void)unread;
    ASSERT_TRUE(store->setRead(read, true));
    ASSERT_TRUE(store->completeDeleteMail(hidden));
    // The hidden mail was never marked read. A count of 1 and not 2 shows that it is left out
    // because it was deleted.
    EXPECT_EQ(store->mailFolderUnReadNumber(inbox), 1u);
    EXPECT_EQ(store->getMailNum(inbox, true), 1);
    EXPECT_EQ(store->getMailNum(inbox, false), 1);
    // For an unknown folder getMailNum gives -1, but the unread number is unsigned and gives 0,
    // the same as for a folder with nothing unread.
    EXPECT_EQ(store->getMailNum(9999, true), -1);
    EXPECT_EQ(store->mailFolderUnReadNumber(9999), 0u);
    EXPECT_EQ(store->getFolderMailTotalNum(inbox), 0u);
}

TEST_F(StorageFolders, AllFoldersOfAnAccountLeaveOutItsRootAndOtherAccounts)
{
    const unsigned a = addAccount("a@x.com");
    const unsigned b = addAccount("b@x.com");
    const unsigned inbox = systemFolder(a, FOLDER_TYPE_INBOX);
    const unsigned deep = static_cast<unsigned>(store->addMailFolder(inbox, "Deep", PROTOCOL_IMAP, 10, 97));
    std::vector<unsigned> ids{42};  // kept: nothing is cleared
    store->GetAllFoldersInAccount(a, ids);
    // The seven are the 42 already in the vector, the five system folders and Deep, which lies a
    // level further down and is found all the same.
    ASSERT_EQ(ids.size(), 7u);
    EXPECT_EQ(ids[0], 42u);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), a), 0);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), deep), 1);
    for (unsigned id : ids) {
        if (id != 42) {
            EXPECT_NE(store->mailFolderParent(id), b);
        }
    }

    std::list<unsigned> roots;
    ASSERT_EQ(store->getAllAccountId(roots), 0);
    EXPECT_EQ(roots, (std::list<unsigned>{a, b}));
}

TEST_F(StorageFolders, LocalAndServerPathsMapBothWays)
{
    const std::string work = "工作";
    // Written out as a literal instead of being computed with textcodec, so that the expected
    // value does not come from an encoder the store may use itself.
    const std::string workEncoded = "&XeVPXA-";
    // Only a leading inbox name becomes INBOX; as a second part it is encoded like any other name.
    // An "&" is written as "&-", and empty parts stay, so "x//y" keeps both slashes.
    const struct {
        std::string local;
        std::string server;
    } toServer[] = {
        {kInbox + "/" + work, "INBOX/" + workEncoded},
        {kInbox, "INBOX"},
        {kDrafts, textcodec::EncodeImapUtf7(QString::fromStdString(kDrafts).toStdU16String())},
        {"a&b/" + kInbox, "a&-b/" + textcodec::EncodeImapUtf7(QString::fromStdString(kInbox).toStdU16String())},
        {"", ""},
        {"x//y", "x//y"},
    };
    for (const auto &c : toServer) {
        EXPECT_EQ(store->localPath2ServerPath(c.local), c.server) << c.local;
        EXPECT_EQ(store->localPath2ServerPath(QString::fromStdString(c.local)), QString::fromStdString(c.server));
    }

    // This direction is no exact inverse: local results start with a slash, even for an empty
    // input. System names are recognised whatever their case, which the lowered drafts name needs,
    // since the encoding inside "&...-" depends on case.
    const struct {
        std::string server;
        std::string local;
    } toLocal[] = {
        {"inbox", "/" + kInbox},
        {"INBOX/" + workEncoded, "/" + kInbox + "/" + work},
        {QString::fromStdString(textcodec::EncodeImapUtf7(QString::fromStdString(kDrafts).toStdU16String()))
             .toLower()
             .toStdString(),
         "/" + kDrafts},
        {"Archive", "/Archive"},
        {"", "/"},
        // Decoded names that would split or corrupt the path are repaired.
        {"a&AC8-..&AC8-b", "/a_.._b"},
        {"x&AAk-y", "/x_y"},
        {"INBOX/../&AC4ALg-/.", "/" + kInbox + "/__/__/_"},
        {"&Ti1lhw", "/中文"},
    };
    // A slash or control character that appears by decoding becomes "_". A part made only of dots
    // gets one "_" for each dot, so ".." turns into "__", while dots within a longer name stay.
    // The last row lacks its closing "-" and is decoded all the same.
    for (const auto &c : toLocal)
        EXPECT_EQ(store->serverPath2LocalPath(c.server), c.local) << c.server;

    const unsigned a = addAccount("a@x.com");
    const unsigned inbox = systemFolder(a, FOLDER_TYPE_INBOX);
    const unsigned folder = static_cast<unsigned>(store->addMailFolder(inbox, work, PROTOCOL_IMAP, 10, 97));
    // The account's part is dropped from the server path of a folder, but the account's own folder
    // gives its address. An unknown id gives an empty string.
    EXPECT_EQ(store->getImapLocalPath(folder), QString::fromStdString("INBOX/" + workEncoded));
    EXPECT_EQ(store->getImapLocalPath(a), QString("a@x.com"));
    EXPECT_EQ(store->getImapLocalPath(9999), QString());
}
