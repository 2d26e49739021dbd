/*
 * Checks local folders: their place in the tree, renaming, deleting, moving contacts between them,
 * and finding a card by address. A contact's folders are an ordered list, read here with deptIds,
 * and the contact row also has a folderRef to a single folder. Moves and deletions must keep both
 * in step. Folder 1 is the default folder that takes in contacts whose folder is deleted. Several
 * calls take their arguments by reference, which is why ids are first copied into unsigned
 * variables.
 */
#include "ABFixture.h"

class Folders : public ABFixture {
protected:
    // A contact without a folder has NULL in the column, which is read as 0 here.
    int folderRef(int contact)
    {
        return static_cast<int>(scalar("SELECT ifnull(folderRef, 0) FROM CContactInfoTb WHERE ContactID=?", contact));
    }
};

TEST_F(Folders, NewFoldersAndRoots)
{
    const int a = newFolder("A");
    const int b = newFolder("B");
    EXPECT_NE(a, b);
    int accountFolder = 0;
    int exists = 0;
    ab->addAccountInfo("acc", 1, accountFolder, exists);
    const int organisation = static_cast<int>(scalar("SELECT id FROM CFolderInfoTb WHERE folderType=3"));

    // The root is 0 for local folders and 100 for an account folder or anything below it. Asking
    // for 0 itself gives -1, and an id without a row counts as local.
    struct Case {
        int folder;
        int root;
    } const cases[] = {{0, -1}, {a, 0}, {1, 0}, {accountFolder, 100}, {organisation, 100}, {9999, 0}};
    for (const Case &c : cases) {
        int root = 55;
        EXPECT_TRUE(ab->getRootFolderId(c.folder, root));
        EXPECT_EQ(root, c.root) << c.folder;
    }

    // Walking up ends at the first account node, at the top of a local
    // branch, or at an id without a row.
    int root = 55;
    // The walking form reports an account branch as -1, where getRootFolderId gives 100 for the
    // same folder.
    EXPECT_TRUE(ab->getRootFolderIdSubfun(organisation, root));
    EXPECT_EQ(root, -1);
    root = 55;
    EXPECT_TRUE(ab->getRootFolderIdSubfun(a, root));
    EXPECT_EQ(root, 0);
    // A loop of parents ends instead of running forever.
    {
        auto tx = db().write();
        // Makes a the child of b and b the child of a, so the walk has no top to arrive at. Only
        // its return is checked afterwards, not the root.
        tx.exec("UPDATE CFolderInfoTb SET parentAutoid=?1 WHERE id=?2", b, a);
        tx.exec("UPDATE CFolderInfoTb SET parentAutoid=?1 WHERE id=?2", a, b);
        tx.commit();
    }
    EXPECT_TRUE(ab->getRootFolderIdSubfun(a, root));

    QVector<int> all;
    // A and B are now each other's parent and no longer at the top, so only the default folder is
    // listed.
    EXPECT_TRUE(ab->getAllFolderid(all, 1));
    EXPECT_EQ(all, QVector<int>({1}));
}

TEST_F(Folders, FolderFieldsAndRenames)
{
    const int folder = newFolder("Work");
    std::string name;
    EXPECT_TRUE(ab->GetFolderNameByID(folder, name));
    EXPECT_EQ(name, "Work");
    CFolderInfoTb change;
    change.id = folder;
    change.folderName = "Office";
    change.SortType = 5;
    EXPECT_EQ(ab->AlterFloderInfo(change), 0);
    change.id = 9999;
    // 0 means changed and 1 means that no folder has the id.
    EXPECT_EQ(ab->AlterFloderInfo(change), 1);
    EXPECT_TRUE(ab->SetFolderSortType(folder, 3));
    EXPECT_TRUE(ab->SetFolderShowType(folder, -2));
    // Packs both fields into one number: 3 * 100 - 2 = 298. It also shows that the new name was
    // stored and that the later sort type 3 replaced the 5.
    EXPECT_EQ(scalar("SELECT SortType * 100 + ShowType FROM CFolderInfoTb WHERE folderName='Office'"), 298);

    int type = 7;
    // An unknown folder overwrites the preset 7 with type 0 and still counts as success.
    EXPECT_TRUE(ab->getABFolderType(9999, type));
    EXPECT_EQ(type, 0);
}

TEST_F(Folders, DeleteMovesContactsToDefaultFolder)
{
    const int gone = newFolder("gone");
    const int other = newFolder("other");
    const int onlyHere = addContact("only", "", gone);
    const int twoFolders = addContact("two", "", other);
    unsigned f = static_cast<unsigned>(gone);
    unsigned c = static_cast<unsigned>(twoFolders);
    ab->addContactToGroupFolder(f, c);
    unsigned book = 3;
    ab->AddGroupFolderRlt(static_cast<int>(book), f);

    // The second argument decides about the contacts: 0 moves them to the default folder, 1
    // deletes them.
    EXPECT_TRUE(ab->DeleteGroupFolderByID(f, 0));
    EXPECT_EQ(deptIds(onlyHere), std::vector<int>({1}));
    // The list was other, gone. The deleted folder is taken out and the default folder is added at
    // the end, although the contact still had another folder.
    EXPECT_EQ(deptIds(twoFolders), std::vector<int>({other, 1}));
    EXPECT_EQ(folderRef(twoFolders), 1);
    EXPECT_EQ(scalar("SELECT count(*) FROM CFolderInfoTb WHERE id=?", gone), 0);
    EXPECT_EQ(scalar("SELECT count(*) FROM CAddressBookRltTb"), 0);
}

TEST_F(Folders, DeleteWithContactsRemovesThemEverywhere)
{
    const int gone = newFolder("gone");
    const int other = newFolder("other");
    const int contact = addContact("two", "", other);
    unsigned f = static_cast<unsigned>(gone);
    unsigned c = static_cast<unsigned>(contact);
    ab->addContactToGroupFolder(f, c);
    // The contact goes even though it is also in the other folder, and its folder list goes with
    // it.
    EXPECT_TRUE(ab->DeleteGroupFolderByID(f, 1));
    EXPECT_EQ(scalar("SELECT count(*) FROM CContactInfoTb"), 0);
    EXPECT_EQ(scalar("SELECT count(*) FROM CContactInfoTb_dept_id"), 0);
}

// Without the default folder there is nowhere to put the contacts: nothing
// is deleted. The default folder itself is never deleted.
TEST_F(Folders, DeleteFailsWithoutChangesWhenDefaultFolderIsMissing)
{
    const int folder = newFolder("kept");
    const int contact = addContact("c", "", folder);
    unsigned one = 1;
    EXPECT_FALSE(ab->DeleteGroupFolderByID(one, 0));
    EXPECT_EQ(scalar("SELECT count(*) FROM CFolderInfoTb WHERE id=1"), 1);

    {
        auto tx = db().write();
        // Raw SQL is needed here because DeleteGroupFolderByID refuses folder 1, as checked just
        // above.
        tx.exec("DELETE FROM CFolderInfoTb WHERE id=1");
        tx.commit();
    }
    unsigned f = static_cast<unsigned>(folder);
    EXPECT_FALSE(ab->DeleteGroupFolderByID(f, 0));
    EXPECT_EQ(scalar("SELECT count(*) FROM CFolderInfoTb WHERE id=?", folder), 1);
    // The refusal has to come before any change, or the contact would be left in no folder.
    EXPECT_EQ(deptIds(contact), std::vector<int>({folder}));

    // The next start puts the default folder back under its id.
    restart();
    std::string name;
    EXPECT_TRUE(ab->GetFolderNameByID(1, name));
    EXPECT_EQ(name, "未分组");
}

TEST_F(Folders, MovingContacts)
{
    const int from = newFolder("from");
    const int to = newFolder("to");
    const int a = addContact("a", "", from);
    const int b = addContact("b", "", from);
    const int elsewhere = addContact("c", "", to);

    // Only the first id is in the source folder. The second contact is elsewhere and the third
    // does not exist; both are skipped without making the call fail.
    QList<int> ids{a, elsewhere, 9999};
    EXPECT_TRUE(ab->moveContact(to, ids, from));
    EXPECT_EQ(deptIds(a), std::vector<int>({to}));
    EXPECT_EQ(folderRef(a), to);
    EXPECT_EQ(deptIds(b), std::vector<int>({from}));
    EXPECT_EQ(deptIds(elsewhere), std::vector<int>({to}));

    EXPECT_TRUE(ab->moveAllFolderContact(to, from));
    EXPECT_EQ(deptIds(b), std::vector<int>({to}));

    // Moving a folder onto itself puts its id last.
    unsigned f = static_cast<unsigned>(from);
    unsigned c = static_cast<unsigned>(b);
    ab->addContactToGroupFolder(f, c);
    // The list is to, from before the call. The id is taken out and added again at the end, which
    // gives from, to.
    EXPECT_TRUE(ab->moveAllFolderContact(to, to));
    EXPECT_EQ(deptIds(b), std::vector<int>({from, to}));

    // A target of 0 and a source of -1 are refused, while an unknown positive target succeeds and
    // does nothing.
    EXPECT_FALSE(ab->moveAllFolderContact(0, to));
    EXPECT_FALSE(ab->moveContact(to, ids, -1));
    EXPECT_TRUE(ab->moveAllFolderContact(9999, to)); // no such target: nothing moves
    EXPECT_EQ(deptIds(b), std::vector<int>({from, to}));
}

TEST_F(Folders, AddressBookRelationsHoldLargeFolderIds)
{
    unsigned folder = 40000; // beyond 16 bits
    {
        auto tx = db().write();
        tx.exec("INSERT INTO CFolderInfoTb(id, folderName, folderType) VALUES(?, 'big', 0)", folder);
        tx.commit();
    }
    unsigned missing = 9999;
    // All three calls succeed, but only one relation is stored: the repeat adds no second row and
    // a folder without a row is left out.
    EXPECT_TRUE(ab->AddGroupFolderRlt(7, folder));
    EXPECT_TRUE(ab->AddGroupFolderRlt(7, folder));
    EXPECT_TRUE(ab->AddGroupFolderRlt(7, missing));
    unsigned book = 7;
    unsigned index = 0;
    unsigned found = 0;
    EXPECT_TRUE(ab->GetGroupFolderIDByIndex(book, index, found));
    EXPECT_EQ(found, 40000u);
    index = 1;
    EXPECT_TRUE(ab->GetGroupFolderIDByIndex(book, index, found));
    // Past the last relation the call stores -1 in an unsigned variable, so it has to be cast back
    // before comparing.
    EXPECT_EQ(static_cast<int>(found), -1);
}

TEST_F(Folders, FolderMembers)
{
    const int folder = newFolder("m");
    const int stored = addContact("张三", "zs@example.org");
    CContactInfoTb record;
    record.ContactID = stored;
    record.ContactName = "李四";
    EXPECT_EQ(ab->AddNewContactToFloder(static_cast<unsigned>(folder), record), 0);
    EXPECT_EQ(record.ContactShortPinyin, ""); // stored contact: the record is left alone
    CContactInfoTb loose;
    loose.ContactID = 8888;
    loose.ContactName = "李四";
    // No contact has the id 8888, so the record itself is filled in: its initials are worked out
    // from the name.
    EXPECT_EQ(ab->AddNewContactToFloder(static_cast<unsigned>(folder), loose), 0);
    EXPECT_EQ(loose.ContactShortPinyin, "LS");

    int parent = 0;
    EXPECT_TRUE(ab->getFolderidByMemberid(stored, parent));
    EXPECT_EQ(parent, folder);
    EXPECT_TRUE(ab->getFolderidByMemberid(777, parent));
    EXPECT_EQ(parent, -1);
    unsigned p = 5;
    // The two parent lookups treat a miss differently: getFolderidByMemberid writes -1, this one
    // keeps the 5.
    EXPECT_TRUE(ab->getParentFolderId(777u, p));
    EXPECT_EQ(p, 5u);

    std::list<CContactInfoTb> search;
    EXPECT_TRUE(ab->SearchContact(static_cast<unsigned>(folder), "Z", search));
    ASSERT_EQ(search.size(), 1u);
    // The stored name is still there, so adding the contact to the folder did not copy the
    // record's other name over it.
    EXPECT_EQ(search.front().ContactName, "张三");

    // Only the link to the folder is removed.
    EXPECT_TRUE(ab->deleteFolderMember(static_cast<unsigned>(folder), static_cast<unsigned>(stored)));
    EXPECT_TRUE(ab->getFolderidByMemberid(stored, parent));
    EXPECT_EQ(parent, -1);

    CContactInfoTb member;
    member.ContactName = "new";
    EXPECT_TRUE(ab->AddMemberToFolder(static_cast<unsigned>(folder), member));
    EXPECT_GT(member.ContactID, stored);
    CContactInfoTb nowhere;
    // Without the folder no contact is created either, and the id stays 0 although the call
    // returns true. Callers have to look at the id.
    EXPECT_TRUE(ab->AddMemberToFolder(9999u, nowhere));
    EXPECT_EQ(nowhere.ContactID, 0);
}

TEST_F(Folders, CardLookups)
{
    int contact = addContact("Ann", "Ann@Example.org");
    std::string third = "ann3@example.org";
    ab->SetContactInfoByID(contact, eSetMailAddress3, third);
    const int user = addUser("Corp", "corp@example.org", "C");

    // Starts as true so that the false below must come from the call. No address matches exactly,
    // because the stored one has capitals.
    bool editable = true;
    EXPECT_TRUE(ab->getEnableEditByEmail("ann@example.org", editable));
    EXPECT_FALSE(editable); // letter case counts
    EXPECT_TRUE(ab->getEnableEditByEmail("ann3@example.org", editable));
    EXPECT_TRUE(editable);
    EXPECT_TRUE(ab->getEnableEditByEmail("corp@example.org", editable));
    EXPECT_FALSE(editable);

    int id = -1;
    // Tells which table the id belongs to: 1 for a corporate user, 0 for a local contact. The id
    // means nothing without it, since the two are numbered separately.
    int corporate = -1;
    EXPECT_TRUE(ab->getContacidByAccountName_EmailAdd("any", "corp@example.org", id, corporate));
    EXPECT_EQ(id, user);
    EXPECT_EQ(corporate, 1);
    EXPECT_TRUE(ab->getContacidByAccountName_EmailAdd("any", "ann3@example.org", id, corporate));
    EXPECT_EQ(id, contact);
    EXPECT_EQ(corporate, 0);
    // Unlike most lookups here, this one returns false on a miss, and it leaves the id as it was.
    id = -1;
    EXPECT_FALSE(ab->getContacidByAccountName_EmailAdd("any", "nobody@example.org", id, corporate));
    EXPECT_EQ(id, -1);

    const int folder = newFolder("Clients");
    unsigned f = static_cast<unsigned>(folder);
    unsigned c = static_cast<unsigned>(contact);
    ab->addContactToGroupFolder(f, c);
    std::string name;
    int local = 0;
    EXPECT_TRUE(ab->getRosterFolderNameById(contact, name, local));
    EXPECT_EQ(name, "Clients");
}
