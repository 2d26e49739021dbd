/*
 * Tests the folder table of the mail database: renaming, navigation, partial reads, removal of
 * subtrees and the mail lists and counts of a folder. Most tests build the same small tree and
 * then check ids and stored paths against it. Parents are plain ids that need not exist, which
 * several tests use to create broken chains.
 */
#include "TamsinFixture.h"

using tamsintest::TamsinTest;

namespace {

class TamsinLibFolderTest : public TamsinTest {
protected:
    // acc(2) / a(3) / b(4) / {b(5), d(6) / e(7)}, and Other(8) under the root.
    void tree()
    {
        // The arguments are id, parent, name and path, then type and protocol where they matter.
        // The account's name is not part of the paths: folder 3 lies under "acc" but has the path
        // "a".
        for (const CMailFolderInfo &f :
             {folder(2, 1, "acc", "acc", 1), folder(3, 2, "a", "a", 10, 2), folder(4, 3, "b", "a/b"),
              folder(5, 4, "b", "a/b/b"), folder(6, 4, "d", "a/b/d"), folder(7, 6, "e", "a/b/d/e"),
              folder(8, 1, "Other", "Other", 1, 1)})
            ASSERT_TRUE(db->addMailFolder(f));
    }
    // A failed lookup is reported but does not end the test; the caller then compares an empty
    // string.
    std::string path(unsigned id)
    {
        std::string p;
        EXPECT_TRUE(db->getFolderLocalPath(id, p));
        return p;
    }
};

TEST_F(TamsinLibFolderTest, NamesWithSlashAreRefused)
{
    tree();
    EXPECT_FALSE(db->addMailFolder(folder(20, 2, "x/y", "x/y")));
    // The refused rename must leave the stored path alone, which the next line checks.
    EXPECT_FALSE(db->modifyMailFolderName(4, "c/d"));
    EXPECT_EQ(path(4), "a/b");
    EXPECT_FALSE(db->addMailFolder(folder(4, 2, "dup", "dup")));  // the id exists
}

TEST_F(TamsinLibFolderTest, RenameRewritesThePathsBelow)
{
    tree();
    // Only the leading part that was the folder's own path is exchanged: "a/b/b" becomes "a/c/b".
    // Replacing every "b" would give "a/c/c".
    ASSERT_TRUE(db->modifyMailFolderName(4, "c"));
    EXPECT_EQ(path(4), "a/c");
    EXPECT_EQ(path(5), "a/c/b");  // a child named like the old name keeps its own name
    EXPECT_EQ(path(6), "a/c/d");
    EXPECT_EQ(path(7), "a/c/d/e");
    CMailFolderInfo f;
    ASSERT_TRUE(db->getMailFolder(4, f));
    EXPECT_EQ(f.sFolderName, "c");

    // Folder 3 has the path "a" with no parent part, so the new name becomes the whole path and
    // "a/c/d/e" turns into "top/c/d/e".
    ASSERT_TRUE(db->modifyMailFolderName(3, "top"));  // a path without "/"
    EXPECT_EQ(path(3), "top");
    EXPECT_EQ(path(7), "top/c/d/e");
    EXPECT_FALSE(db->modifyMailFolderName(99, "x"));
}

TEST_F(TamsinLibFolderTest, Navigation)
{
    tree();
    unsigned id = 0;
    // The position counts from 0 among the direct children. Folder 4 has 5 and 6, so position 2 is
    // past the end.
    EXPECT_TRUE(db->getSubFolder(4, 0u, id));
    EXPECT_EQ(id, 5u);
    EXPECT_TRUE(db->getSubFolder(4, 1u, id));
    EXPECT_EQ(id, 6u);
    EXPECT_FALSE(db->getSubFolder(4, 2u, id));

    CMailFolderInfo typed;
    // A value the stored folder does not have, to show that this read skips the account id.
    typed.uAccountId = 55;
    ASSERT_TRUE(db->getSubFolder(1, FOLDER_TYPE_ACCOUNT, typed));
    EXPECT_EQ(typed.uFolderId, 2u);
    EXPECT_EQ(typed.uAccountId, 55u);  // left as it was

    // The walk goes 7, 6, 4, 3, 2 and ends at 2, whose parent is the root 1.
    EXPECT_TRUE(db->getRootFolderId(7, id));
    EXPECT_EQ(id, 2u);
    EXPECT_TRUE(db->getAccountId(7, id));
    EXPECT_EQ(id, 2u);
    EXPECT_TRUE(db->getAccountId(2, id));  // the folder itself
    EXPECT_FALSE(db->getRootFolderId(99, id));
    // Parent 31 does not exist, so the walk from 30 cannot reach the top and the call must fail.
    ASSERT_TRUE(db->addMailFolder(folder(30, 31, "orphan", "orphan")));
    EXPECT_FALSE(db->getRootFolderId(30, id));  // the chain breaks

    // Two folders with one path and two protocols.
    ASSERT_TRUE(db->addMailFolder(folder(40, 8, "Inbox", "Inbox", 3, 1)));
    ASSERT_TRUE(db->addMailFolder(folder(41, 2, "Inbox", "Inbox", 3, 2)));
    // The result is the folder id, or -1 when no folder has both the path and the protocol.
    EXPECT_EQ(db->isLocalPathExist("Inbox", PROTOCOL_POP3), 40);
    EXPECT_EQ(db->isLocalPathExist("Inbox", PROTOCOL_IMAP), 41);
    EXPECT_EQ(db->isLocalPathExist("Inbox", PROTOCOL_NONE), -1);

    // The 99 must be gone afterwards: this call replaces the vector's content.
    std::vector<unsigned> byName{99};
    EXPECT_TRUE(db->getFolderByName("Inbox", byName));
    EXPECT_EQ(byName, (std::vector<unsigned>{40, 41}));
    std::list<unsigned> accounts;
    EXPECT_TRUE(db->getAllAccountId(accounts));
    EXPECT_EQ(accounts, (std::list<unsigned>{2, 8}));
    // Only direct children count; folder 7 lies below 6 and is left out.
    EXPECT_EQ(db->getFolderChildNum(4), 2u);
    EXPECT_TRUE(db->isFolderHaveChild(4));
    EXPECT_FALSE(db->isFolderHaveChild(7));
}

TEST_F(TamsinLibFolderTest, ReadsGiveTheirFieldsOnly)
{
    CMailFolderInfo f = folder(3, 2, "a", "a");
    // Both values differ from what a new record holds, so a read that skips these columns can be
    // told from one that fills them. The list read gives 2 and 0, although 9 and 4 are stored.
    f.iSortType = 9;
    f.uAccountId = 4;
    ASSERT_TRUE(db->addMailFolder(f));
    std::list<CMailFolderInfo> all;
    ASSERT_TRUE(db->getAllMailFolders(all));
    EXPECT_EQ(all.front().iSortType, 2);
    EXPECT_EQ(all.front().uAccountId, 0u);
    unsigned char sort = 0;
    ASSERT_TRUE(db->getMailSortType(3, sort));
    EXPECT_EQ(sort, 9);

    CMailFolderInfo read;
    // getMailFolder must keep the caller's 5 and not put the stored 9 there.
    read.iSortType = 5;
    ASSERT_TRUE(db->getMailFolder(3, read));
    EXPECT_EQ(read.iSortType, 5);
    EXPECT_EQ(read.sLocalPath, "a");

    // 0x10004 is 65540; the bits above the low part are dropped and 4 is stored.
    EXPECT_TRUE(db->setFolder(3, FOLDER_FIELD_TYPE, 0x10004u));
    int type = 0;
    ASSERT_TRUE(db->getFolderType(3, type));
    EXPECT_EQ(type, 4);
    EXPECT_FALSE(db->setFolder(3, FOLDER_FIELD(7), 1));
    read.sFolderName = "renamed";
    // This test adds no folder 8; the new parent is stored without a check that it exists.
    read.uParentId = 8;
    EXPECT_TRUE(db->modifyMailFolder(read));
    unsigned parent = 0;
    ASSERT_TRUE(db->getParentFolderId(3, parent));
    EXPECT_EQ(parent, 8u);
}

TEST_F(TamsinLibFolderTest, TreeRemovals)
{
    tree();
    // One mail per folder, 104 to 107, so that it shows afterwards which folders lost their mails.
    // A mail can be looked up by its database id or by its text uid, here "uid106".
    for (unsigned f : {4u, 5u, 6u, 7u})
        ASSERT_EQ(add(mail(100 + f, f)), static_cast<int>(100 + f));
    CMailFolderInfo of;
    ASSERT_TRUE(db->getFolderByMailUid(105u, of));
    EXPECT_EQ(of.sLocalPath, "a/b/b");
    ASSERT_TRUE(db->getFolderByMailUid(std::string("uid106"), of));
    EXPECT_EQ(of.uFolderId, 6u);

    // The folder and its direct children with their mails; grandchildren stay.
    EXPECT_TRUE(db->deleteMailFolderTree(4));
    CMailFolderInfo f;
    EXPECT_FALSE(db->getMailFolder(4, f));
    EXPECT_FALSE(db->getMailFolder(6, f));
    EXPECT_TRUE(db->getMailFolder(7, f));
    EXPECT_FALSE(db->isFolderHaveMail(6));
    EXPECT_TRUE(db->isFolderHaveMail(7));
    // Folder 4 is already gone, so a second removal has nothing to delete and answers false.
    EXPECT_FALSE(db->deleteMailFolderTree(4));

    // This variant removes all levels below a folder, but it finds them through the parent ids.
    // Folder 6 was deleted above, so nothing links 7 to 3.
    EXPECT_TRUE(db->removeMailFolderTree(3));
    EXPECT_FALSE(db->getMailFolder(3, f));
    EXPECT_TRUE(db->getMailFolder(7, f));  // not below 3 any more: its parent is gone

    ASSERT_TRUE(db->addMailFolder(folder(50, 2, "p", "p")));
    ASSERT_TRUE(db->addMailFolder(folder(51, 50, "q", "p/q")));
    ASSERT_TRUE(db->addMailFolder(folder(52, 51, "r", "p/q/r")));
    // The two calls without "Mail" in their names keep the folder itself. This one removes just
    // the direct child 51 and leaves 52 with a missing parent.
    db->deleteFolderTree(50);
    EXPECT_TRUE(db->getMailFolder(50, f));
    EXPECT_FALSE(db->getMailFolder(51, f));
    EXPECT_TRUE(db->getMailFolder(52, f));
    // Putting 51 back links 52 to 50 again, so the next call can reach both levels.
    ASSERT_TRUE(db->addMailFolder(folder(51, 50, "q", "p/q")));
    db->removeFolderTree(50);
    EXPECT_TRUE(db->getMailFolder(50, f));
    EXPECT_FALSE(db->getMailFolder(51, f));
    EXPECT_FALSE(db->getMailFolder(52, f));
}

TEST_F(TamsinLibFolderTest, FolderMailsAndCounts)
{
    for (unsigned i = 0; i < 150; ++i) {
        CMailInfo m = mail(1000 + i, 7, 1700000000 + static_cast<int>(i));
        // Mails 1001 and 1002 get status 0 (unread), the other 148 get 1. Times rise with the id
        // while sizes fall from 150 to 1, so each order has a known first mail. Odd numbers carry
        // an attachment, 75 in all.
        m.iMailStatus = i < 3 ? (i == 0 ? 1 : 0) : 1;
        m.uMailSize = 150 - i;
        m.sAttachName = i % 2 ? "a.txt" : "";
        ASSERT_GT(add(m), 0);
    }
    std::list<CMailInfo> list;
    EXPECT_TRUE(db->getSortMailsByTime(7, list, true));
    // The sorted lists stop at 100 mails, although the folder holds 150. They are cleared between
    // calls so that each size belongs to one query.
    ASSERT_EQ(list.size(), 100u);
    EXPECT_EQ(list.front().uDbMailUid, 1149u);
    list.clear();
    EXPECT_TRUE(db->getSortMailsByTime(7, list, false));
    ASSERT_EQ(list.size(), 100u);
    EXPECT_EQ(list.front().uDbMailUid, 1000u);
    list.clear();
    EXPECT_TRUE(db->getSortMailsBySize(7, list, false));
    EXPECT_EQ(list.front().uMailSize, 1u);
    list.clear();
    EXPECT_TRUE(db->getSortMailsByAttachment(7, list, true));
    // With `true` only mails that have an attachment are listed; 75 is below the limit, so the
    // number is exact.
    EXPECT_EQ(list.size(), 75u);
    list.clear();
    EXPECT_TRUE(db->getSortMailsByReadStatus(7, list, false));
    EXPECT_EQ(list.size(), 100u);
    // Folder 8 has no mails, and an empty result answers false.
    EXPECT_FALSE(db->getSortMailsByTitle(8, list, false));

    EXPECT_EQ(db->getFolderMailTotalNum(7), 150u);
    // `true` counts the unread mails, `false` the read ones.
    EXPECT_EQ(db->getFolderMailNum(7, true), 2u);
    EXPECT_EQ(db->getFolderMailNum(7, false), 148u);
    EXPECT_TRUE(db->isMailInFolder(1000, 7));
    EXPECT_FALSE(db->isMailInFolder(1000, 8));
    std::vector<int> ids;
    EXPECT_TRUE(db->getMailsInFolder(7, ids));
    // These reads are not cut at 100.
    EXPECT_EQ(ids.size(), 150u);
    list.clear();
    EXPECT_TRUE(db->getMailsInFolder(7, list));
    EXPECT_EQ(list.size(), 150u);
}

} // namespace
