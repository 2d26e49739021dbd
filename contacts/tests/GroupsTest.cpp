/*
 * Checks contact groups, which are rows of the contact table with type 2 and therefore share their
 * ids with ordinary contacts. Membership lies in CGroupMemberRltTb as pairs of group and member
 * id, with ContactRef pointing to the contact when there is one. The calls that add members differ
 * in how they treat repeats and unknown ids, so they cannot be exchanged freely. The same holds
 * for the two ways of deleting a group.
 */
#include "ABFixture.h"

TEST_F(ABFixture, AddGroupInfoResults)
{
    addContact("Friends");
    CContactInfoTb group;
    group.ContactName = "Friends";
    group.ContactType = 2;
    std::list<CContactInfoTb> none;
    // The group name must be free among all contacts, not only among groups. On a refusal nothing
    // is stored and the id stays 0.
    EXPECT_EQ(ab->AddGroupInfo(group, none), 2); // a contact already has the name
    EXPECT_EQ(group.ContactID, 0);

    group.ContactName = "同事";
    CContactInfoTb member;
    member.ContactName = "王五";
    member.ContactMailAddress = "ww@example.org";
    std::list<CContactInfoTb> members{member};
    EXPECT_EQ(ab->AddGroupInfo(group, members), 0);
    ASSERT_GT(group.ContactID, 0);
    EXPECT_EQ(group.ContactShortPinyin, "TS");
    // The group is stored before its members, and the new ids are written back into the caller's
    // list.
    EXPECT_GT(members.front().ContactID, group.ContactID);
    // Members are stored as contacts but not linked to the group.
    unsigned count = 9;
    EXPECT_TRUE(ab->QueryGroupAllContact(static_cast<unsigned>(group.ContactID), count));
    EXPECT_EQ(count, 0u);
}

TEST_F(ABFixture, MembershipAddedOnce)
{
    unsigned group = 0;
    ab->AddEmptyContact(group, 2);
    unsigned contact = static_cast<unsigned>(addContact("a", "a@example.org"));
    int added = 0;
    EXPECT_TRUE(ab->addContactToGroup(group, contact, added));
    EXPECT_EQ(added, 1);
    // Cleared because the first call left 1 here, which would hide whether the repeat was counted.
    added = 0;
    EXPECT_TRUE(ab->addContactToGroup(group, contact, added));
    EXPECT_EQ(added, 0);
    unsigned missing = 9999;
    // An unknown contact is not an error: the call returns true, and only the zero in added shows
    // that nothing was stored.
    EXPECT_TRUE(ab->addContactToGroup(group, missing, added));
    EXPECT_EQ(added, 0);
    unsigned count = 0;
    EXPECT_TRUE(ab->QueryGroupAllContact(group, count));
    EXPECT_EQ(count, 1u);

    QList<unsigned> groups;
    EXPECT_TRUE(ab->getParentGroupId(static_cast<int>(contact), groups));
    EXPECT_EQ(groups, QList<unsigned>({group}));
    groups.clear();
    EXPECT_TRUE(ab->getParentGroupId(9999, groups));
    EXPECT_TRUE(groups.isEmpty());
}

TEST_F(ABFixture, AddContactToGroupForms)
{
    unsigned group = 0;
    ab->AddEmptyContact(group, 2);
    const int stored = addContact("stored", "s@example.org");

    // This form stores a row even for the unknown 9999, with a NULL ContactRef, where
    // addContactToGroup would leave it out.
    std::list<unsigned> ids{static_cast<unsigned>(stored), 9999u};
    EXPECT_TRUE(ab->AddContactToGroup(group, ids));
    EXPECT_EQ(scalar("SELECT count(*) FROM CGroupMemberRltTb WHERE GroupMemberID=9999 AND ContactRef IS NULL"), 1);
    EXPECT_EQ(scalar("SELECT ContactRef FROM CGroupMemberRltTb WHERE GroupMemberID=?", stored), stored);

    // A record that is not stored yet becomes a contact first.
    CContactInfoTb fresh;
    fresh.ContactName = "fresh";
    EXPECT_TRUE(ab->AddContactToGroup(group, fresh));
    ASSERT_GT(fresh.ContactID, stored);
    EXPECT_EQ(scalar("SELECT ContactRef FROM CGroupMemberRltTb WHERE GroupMemberID=?", fresh.ContactID),
              fresh.ContactID);

    unsigned other = 0;
    ab->AddEmptyContact(other, 2);
    EXPECT_TRUE(ab->AddContactToGroup(std::list<unsigned>{group, other}, std::list<CContactInfoTb>{fresh}));
    // One row from the call above and two from this one: the pair with the first group is stored a
    // second time, so this form does not check for repeats.
    EXPECT_EQ(scalar("SELECT count(*) FROM CGroupMemberRltTb WHERE GroupMemberID=?", fresh.ContactID), 3);
}

TEST_F(ABFixture, GroupFolderListKeepsRepeats)
{
    unsigned contact = static_cast<unsigned>(addContact("a"));
    unsigned folder = 0;
    ab->CreateNewFloder(folder);
    EXPECT_TRUE(ab->addContactToGroupFolder(folder, contact));
    EXPECT_TRUE(ab->addContactToGroupFolder(folder, contact));
    unsigned missingFolder = 9999;
    EXPECT_TRUE(ab->addContactToGroupFolder(missingFolder, contact));
    const int f = static_cast<int>(folder);
    // The list takes whatever it is given, in order: the folder twice and then an id without a
    // row. Code that reads it must expect both.
    EXPECT_EQ(deptIds(static_cast<int>(contact)), std::vector<int>({f, f, 9999}));
    // The reference stays at the real folder, since 9999 has no row to point to.
    EXPECT_EQ(scalar("SELECT folderRef FROM CContactInfoTb WHERE ContactID=?", contact), f);
}

TEST_F(ABFixture, DeletingGroupsAndContacts)
{
    unsigned group = 0;
    ab->AddEmptyContact(group, 2);
    unsigned a = static_cast<unsigned>(addContact("a", "a@example.org"));
    unsigned b = static_cast<unsigned>(addContact("b", "b@example.org"));
    int added = 0;
    ab->addContactToGroup(group, a, added);
    ab->addContactToGroup(group, b, added);
    // The entry has the form of a mail recipient, and its address leads to the contact that gets
    // the often-used row.
    std::vector<std::string> to{"a <a@example.org>"};
    ab->UpdateOftenContact({}, to);

    // Deleting a contact takes its memberships and often-used row with it.
    EXPECT_TRUE(ab->DeleteGroupInfo(a));
    EXPECT_EQ(scalar("SELECT count(*) FROM CGroupMemberRltTb WHERE GroupMemberID=?", a), 0);
    EXPECT_EQ(scalar("SELECT count(*) FROM COftenContactTb"), 0);

    // DeleteGroupInfo of a group leaves its membership rows; DeleteGroupContact removes them.
    unsigned group2 = 0;
    ab->AddEmptyContact(group2, 2);
    ab->addContactToGroup(group2, b, added);
    EXPECT_TRUE(ab->DeleteGroupInfo(group));
    // The one row left is the membership of b; that of a went when the contact was deleted.
    EXPECT_EQ(scalar("SELECT count(*) FROM CGroupMemberRltTb WHERE GroupID=?", group), 1);
    EXPECT_TRUE(ab->DeleteGroupContact(group2));
    EXPECT_EQ(scalar("SELECT count(*) FROM CGroupMemberRltTb WHERE GroupID=?", group2), 0);
    // DeleteGroupContact removes the group itself as well as its memberships.
    EXPECT_EQ(scalar("SELECT count(*) FROM CContactInfoTb WHERE ContactID=?", group2), 0);
}

TEST_F(ABFixture, GroupNamesOfAContact)
{
    unsigned contact = static_cast<unsigned>(addContact("a"));
    QList<QString> names;
    int added = 0;
    for (const char *name : {"朋友", "Team"}) {
        unsigned group = 0;
        ab->AddEmptyContact(group, 2);
        int g = static_cast<int>(group);
        std::string value = name;
        // The setter takes the id and the value by reference, so both need variables of their own.
        ab->SetContactInfoByID(g, eSetContactName, value);
        ab->addContactToGroup(group, contact, added);
    }
    EXPECT_TRUE(ab->getContactAllGroupName(static_cast<int>(contact), names));
    // The names come in the order in which the contact joined the groups.
    EXPECT_EQ(names, QList<QString>({QStringLiteral("朋友"), QStringLiteral("Team")}));

    // Removing a membership takes the name out.
    unsigned first = static_cast<unsigned>(scalar("SELECT ContactID FROM CContactInfoTb WHERE ContactName='朋友'"));
    EXPECT_TRUE(ab->DeleteGroupRelation(first, contact));
    names.clear();
    EXPECT_TRUE(ab->getContactAllGroupName(static_cast<int>(contact), names));
    EXPECT_EQ(names, QList<QString>({QStringLiteral("Team")}));
}
