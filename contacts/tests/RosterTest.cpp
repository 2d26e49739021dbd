/*
 * Checks the lists a contact window is built from: contacts of a folder in a chosen order,
 * narrowed by letter or keyword, the letters to offer beside them, and counts and single rows by
 * position. The sorted-list calls share one signature, so the LIST macro wraps each in a lambda
 * and hands it to the fixture's list(), which checks for success and returns the ids. Names with
 * Chinese characters are matched through their pinyin keys, so 张三 is found under Z. Calls ending
 * in _net or _Net do the same for corporate users and departments.
 */
#include "ABFixture.h"

#include <functional>
#include <set>

namespace {

// For comparisons in which the order of the letters does not matter.
std::set<QString> asSet(const QList<QString> &list)
{
    return std::set<QString>(list.begin(), list.end());
}

// The fixture hands out int ids while the sorted lists return unsigned ones; this converts the
// expected values.
std::vector<unsigned> ids(std::initializer_list<int> list)
{
    std::vector<unsigned> out;
    for (int id : list)
        out.push_back(static_cast<unsigned>(id));
    return out;
}

} // namespace

// One of the sorted-list operations of the operator, by name.
#define LIST(operation, ...)                                                                                    \
    list([this](const int &f, const std::string &l, std::vector<unsigned> &i,                                  \
                QList<QString> &g) { return ab->operation(f, l, i, g); },                                      \
         __VA_ARGS__)

class Roster : public ABFixture {
protected:
    using SortedList =
        std::function<bool(const int &, const std::string &, std::vector<unsigned> &, QList<QString> &)>;

    // Runs one sorted-list operation and returns its ids. The operation needs a letter list to
    // write to, so a local one stands in when the caller passes none.
    std::vector<unsigned> list(SortedList operation, int folder, const std::string &letter,
                               QList<QString> *groups = nullptr)
    {
        std::vector<unsigned> out;
        QList<QString> scratch;
        if (!groups)
            groups = &scratch;
        EXPECT_TRUE(operation(folder, letter, out, *groups));
        return out;
    }

    // Created on first use, then shared by the whole test.
    int folder()
    {
        if (!m_folder)
            m_folder = newFolder();
        return m_folder;
    }

    int m_folder = 0;
};

TEST_F(Roster, LetterGroupsOfAFolder)
{
    const int z = addContact("Zoe", "", folder());
    const int a = addContact("adam", "", folder());
    const int none = addContact("", "", folder());
    addContact("Elsewhere");

    QList<QString> groups{"stale"};
    std::vector<unsigned> all = LIST(getFolderRosterIdByNameSort, folder(), "", &groups);
    // Capital letters come before small ones in byte order, so Zoe precedes adam, and the empty
    // name comes before both.
    EXPECT_EQ(all, ids({none, z, a})); // by name in GB18030 byte order
    // The stale entry is gone, so the list is replaced and not extended. adam is filed under a
    // capital A, and the contact without a name adds an empty letter.
    EXPECT_EQ(asSet(groups), std::set<QString>({"ALL", "Z", "A", ""}));

    EXPECT_EQ(LIST(getFolderRosterIdByNameSort, folder(), "other"), ids({none}));
    EXPECT_EQ(LIST(getFolderRosterIdByNameSort, folder(), "A"), ids({a}));

    // This argument picks the kind of folder: 0 for a local one, 1 for a corporate department.
    int local = 0;
    QList<QString> enabled;
    EXPECT_TRUE(ab->getFolderEnabledChargroup(folder(), enabled, local));
    EXPECT_EQ(asSet(enabled), asSet(groups));

    // An empty folder leaves the caller's letter list alone.
    unsigned empty = 0;
    ab->CreateNewFloder(empty);
    groups = {"kept"};
    EXPECT_TRUE(LIST(getFolderRosterIdByEmailSort, static_cast<int>(empty), "", &groups).empty());
    EXPECT_EQ(groups, QList<QString>({"kept"}));
}

TEST_F(Roster, SortOrders)
{
    int zhang = addContact("张三", "c@example.org", folder());
    int li = addContact("李四", "a@example.org", folder());
    int ah = addContact("阿明", "b@example.org", folder());
    std::string phone = "2";
    ab->SetContactInfoByID(zhang, eSetPhoneNum, phone);
    phone = "3";
    ab->SetContactInfoByID(li, eSetPhoneNum, phone);
    phone = "1";
    ab->SetContactInfoByID(ah, eSetPhoneNum, phone);

    // In GB18030 these three characters follow the order of their pinyin, A, L, Z. The addresses
    // and phone numbers were chosen so that each sort gives a different order.
    EXPECT_EQ(LIST(getFolderRosterIdByNameSort, folder(), ""), ids({ah, li, zhang}));
    EXPECT_EQ(LIST(getFolderRosterIdByEmailSort, folder(), ""), ids({li, ah, zhang}));
    EXPECT_EQ(LIST(getFolderRosterIdByPhoneSort, folder(), ""), ids({ah, zhang, li}));

    // Folder 0 is every contact of no account.
    EXPECT_EQ(LIST(getFolderRosterIdByNameSort, 0, "").size(), 3u);

    // The folder sort matches the first letter only; the others any name or
    // initials starting with the letter.
    const int second = addContact("Lily", "", folder());
    // Both contacts share a folder, so the folder sort does not separate them by name and 李四,
    // added first, leads. By name, the ASCII letters of Lily come before the bytes of 李.
    EXPECT_EQ(LIST(getFolderRosterIdByFolderSort, folder(), "L"), ids({li, second}));
    EXPECT_EQ(LIST(getFolderRosterIdByNameSort, folder(), "L"), ids({second, li}));
    // 李四 has the initials LS, while Lily starts with L but not with LS.
    EXPECT_EQ(LIST(getFolderRosterIdByNameSort, folder(), "LS"), ids({li}));
    EXPECT_TRUE(LIST(getFolderRosterIdByFolderSort, folder(), "LS").empty());

    EXPECT_TRUE(ab->getEnableByChar_Local(folder(), "L"));
    EXPECT_FALSE(ab->getEnableByChar_Local(folder(), "Q"));
    // Each contact here has a letter from A to Z, so there is nothing to show under "other".
    EXPECT_FALSE(ab->getEnableByChar_Local(folder(), "other"));
}

TEST_F(Roster, FolderSortGoesByFolderName)
{
    unsigned b = 0;
    unsigned a = 0;
    // B is made first and gets the first contact, named x. Sorting by folder id, contact id or
    // contact name would all put inB first; sorting by folder name alone puts inA first.
    ab->CreateNewFloder(b);
    ab->CreateNewFloder(a);
    std::string name = "B";
    ab->SetFolderNameByID(static_cast<int>(b), name);
    name = "A";
    ab->SetFolderNameByID(static_cast<int>(a), name);
    const int inB = addContact("x", "", static_cast<int>(b));
    const int inA = addContact("y", "", static_cast<int>(a));
    EXPECT_EQ(LIST(getFolderRosterIdByFolderSort, 0, ""), ids({inA, inB}));
}

TEST_F(Roster, PerLetterMapAndPrevious)
{
    const int a1 = addContact("Anna", "", folder());
    const int b1 = addContact("Bert", "", folder());
    const int a2 = addContact("Axel", "", folder()); // name order: Anna, Axel, Bert
    const int c1 = addContact("Cora", "", folder());

    std::map<e_roster_show, std::vector<int>> map;
    // Left at its defaults, the condition sorts by name, ascending.
    tagQueryCdt byName;
    EXPECT_TRUE(ab->getFolderRosteridByfirstName(folder(), byName, map));
    EXPECT_EQ(map[eRosterAll], std::vector<int>({a1, a2, b1, c1}));
    EXPECT_EQ(map[eRosterA], std::vector<int>({a1, a2}));
    // The values follow the alphabet, so 3 is the slot for C.
    EXPECT_EQ(map[static_cast<e_roster_show>(3)], std::vector<int>({c1}));

    map.clear();
    tagQueryCdt unsorted;
    unsorted.sortKind = 2;
    EXPECT_TRUE(ab->getFolderRosteridByfirstName(folder(), unsorted, map));
    // Just the number is checked, since this sort kind is not tied to an order here.
    EXPECT_EQ(map[eRosterAll].size(), 4u);

    unsigned f = static_cast<unsigned>(folder());
    // -7 is no contact's id, so finding it afterwards shows that the call wrote nothing.
    int previous = -7;
    int inBucket = -7;
    int contact = a1;
    EXPECT_TRUE(ab->getContactPrevBycontactid(f, contact, previous, inBucket, eRosterA, byName));
    EXPECT_EQ(previous, -7); // the first has none
    contact = c1;
    EXPECT_TRUE(ab->getContactPrevBycontactid(f, contact, previous, inBucket, eRosterA, byName));
    // In the full order Anna, Axel, Bert, Cora the one before Cora is Bert. Within the A bucket
    // the nearest one before her is Axel, although Cora herself is not in that bucket.
    EXPECT_EQ(previous, b1);
    EXPECT_EQ(inBucket, a2);
}

TEST_F(Roster, KeywordSearch)
{
    int zhang = addContact("张三", "zs@example.org", folder());
    int li = addContact("李四", "ls@example.org", folder());
    addContact("Other", "zs@elsewhere.org");
    std::string phone = "13800001111";
    ab->SetContactInfoByID(li, eSetPhoneNum2, phone);

    // Searches one folder, or the whole book for 0, with a given sort kind and direction. The
    // keywords below are in capitals, yet they match addresses stored in small letters.
    auto search = [&](int f, const std::string &text, int kind = 0, bool ascending = true) {
        unsigned folderId = static_cast<unsigned>(f);
        tagQueryCdt condition;
        condition.text = text;
        condition.sortKind = kind;
        condition.ascending = ascending;
        std::vector<int> found;
        EXPECT_TRUE(ab->getContactIDByGroupFolderIndex_search(folderId, condition, found));
        return found;
    };
    EXPECT_EQ(search(folder(), "ZS"), std::vector<int>({zhang}));      // initials
    EXPECT_EQ(search(folder(), "ZHANG"), std::vector<int>({zhang}));   // full pinyin
    EXPECT_EQ(search(folder(), "HANG"), std::vector<int>());           // pinyin only from the start
    EXPECT_EQ(search(folder(), "EXAMPLE"), std::vector<int>({li, zhang}));
    // The number is stored in the second phone field, so the search covers more than the first.
    EXPECT_EQ(search(folder(), "138"), std::vector<int>({li}));
    EXPECT_EQ(search(folder(), "EXAMPLE", 3, false), std::vector<int>({zhang, li})); // e-mail, descending
    // Two addresses begin with zs@, one of them belonging to a contact outside the folder.
    EXPECT_EQ(search(0, "ZS@").size(), 2u);                                         // the whole book
}

TEST_F(Roster, NarrowByLetterKeepsOrder)
{
    const int zhang = addContact("张三");
    const int zoe = addContact("Zoe");
    const int li = addContact("李四");
    std::vector<int> out;
    // The unknown id 9999 and 李四 drop out. What remains keeps the order of the input, where
    // sorting by name or id would behave differently.
    EXPECT_TRUE(ab->QueryChar_Local(ids({zoe, li, 9999, zhang}), "Z", out));
    EXPECT_EQ(out, std::vector<int>({zoe, zhang}));
}

TEST_F(Roster, CorporateForms)
{
    const int dept = 50;
    const int wang = addUser("王五", "ww@corp.example", "WW", {7, dept});
    const int an = addUser("安", "an@corp.example", "A", {7, dept});
    // The key "9" is no letter, so this user belongs under "other".
    const int odd = addUser("9号", "nine@corp.example", "9", {7});

    QList<QString> groups;
    // Department 50 holds two of the three users; an@ sorts before ww@.
    EXPECT_EQ(LIST(getFolderRosterIdByEmailSort_net, dept, "", &groups), ids({an, wang}));
    EXPECT_EQ(asSet(groups), std::set<QString>({"ALL", "A", "W"}));
    EXPECT_EQ(LIST(getFolderRosterIdByNameSort_net, 7, "other"), ids({odd}));
    EXPECT_EQ(LIST(getFolderRosterIdByNameSort_net, 7, "W"), ids({wang}));
    EXPECT_EQ(LIST(getFolderRosterIdByPhoneSort_net, 7, "").size(), 3u);
    EXPECT_EQ(LIST(getFolderRosterIdByFolderSort_net, 0, ""), ids({wang, an, odd})); // no account: all
    EXPECT_EQ(LIST(getFolderRosterIdByFolderSort_net, 0, "W"), ids({wang}));

    int corporate = 1;
    QList<QString> enabled;
    EXPECT_TRUE(ab->getFolderEnabledChargroup(7, enabled, corporate));
    // Where a query takes "other", the letter list shows 其他.
    EXPECT_EQ(asSet(enabled), std::set<QString>({"ALL", "A", "W", "其他"}));

    unsigned folderId = 7;
    tagQueryCdt condition;
    condition.text = "CORP";
    std::vector<int> found;
    EXPECT_TRUE(ab->getContactIDByGroupFolderIndex_search_net(folderId, condition, found));
    EXPECT_EQ(found.size(), 3u);

    std::vector<int> narrowed;
    EXPECT_TRUE(ab->QueryChar_Net(ids({wang, an, odd}), "W", narrowed));
    EXPECT_EQ(narrowed, std::vector<int>({wang}));
    EXPECT_TRUE(ab->getEnableByChar_Net(dept, "A"));
    EXPECT_FALSE(ab->getEnableByChar_Net(dept, "other"));
}

TEST_F(Roster, GroupAndFolderMemberCounts)
{
    unsigned group = 0;
    ab->AddEmptyContact(group, 2);
    // A group can itself be a member of a group. It also has no name and no address, which the
    // counts below make use of.
    unsigned inner = 0;
    ab->AddEmptyContact(inner, 2);
    unsigned a = static_cast<unsigned>(addContact("Anna", "anna@example.org"));
    unsigned b = static_cast<unsigned>(addContact("张三", "zs@example.org"));
    int added = 0;
    for (unsigned member : {a, b, inner})
        ab->addContactToGroup(group, member, added);

    unsigned count = 0;
    EXPECT_TRUE(ab->getContactCountByGroup(group, count, true));
    EXPECT_EQ(count, 3u);
    // With false, members that are groups are left out: 3 becomes 2.
    EXPECT_TRUE(ab->getContactCountByGroup(group, count, false));
    EXPECT_EQ(count, 2u);
    std::vector<int> members;
    EXPECT_TRUE(ab->getContactidByGroupid(group, members));
    EXPECT_EQ(members.size(), 3u);
    unsigned index = 1;
    unsigned at = 0;
    EXPECT_TRUE(ab->getContactIDByGroupIndex(group, index, at));
    // Positions start at 0, so index 1 is the second member added.
    EXPECT_EQ(at, b);

    const unsigned folderId = static_cast<unsigned>(folder());
    // Filling in the ids is enough; the records' other fields stay at their defaults. This call
    // reports success as 0, unlike the calls that return true.
    std::list<CContactInfoTb> records(3);
    records.front().ContactID = static_cast<int>(a);
    std::next(records.begin())->ContactID = static_cast<int>(b);
    records.back().ContactID = static_cast<int>(inner);
    EXPECT_EQ(ab->AddNewContactToFloder(folderId, records), 0);

    unsigned f = folderId;
    struct Case {
        const char *letter;
        bool all;
        unsigned count;
    } const cases[] = {{"", true, 3}, {"", false, 2}, {"Z", true, 1}, {"other", true, 1}, {"A", true, 1}};
    for (const Case &c : cases) {
        EXPECT_TRUE(ab->getContactCountByGroupFolder(f, count, c.letter, c.all));
        EXPECT_EQ(count, c.count) << c.letter << c.all;
    }
    EXPECT_TRUE(ab->getContactCountByGroupFolder_Search(f, count, "EXAMPLE", true));
    // The inner group has no address and so does not match, although groups are included.
    EXPECT_EQ(count, 2u);

    tagQueryCdt byName;
    int row = 0;
    unsigned member = 0;
    EXPECT_TRUE(ab->getContactIDByGroupFolderIndex(f, row, member, byName));
    EXPECT_EQ(member, inner); // empty name first
    // Reversing the order turns row 0 from the unnamed group into 张三, the last by name.
    byName.ascending = false;
    EXPECT_TRUE(ab->getContactIDByGroupFolderIndex(f, row, member, byName));
    EXPECT_EQ(member, b);
    byName.text = "ZS";
    row = 0;
    member = 0;
    EXPECT_TRUE(ab->getContactIDByGroupFolderIndex_search(f, row, member, byName));
    EXPECT_EQ(member, b);
    row = 5;
    EXPECT_TRUE(ab->getContactIDByGroupFolderIndex_search(f, row, member, byName));
    EXPECT_EQ(member, b); // nothing at that row: unchanged
}

// Keywords and letters of any length are used whole, never cut to a buffer.
TEST_F(Roster, LongKeywordsAreUsedWhole)
{
    const std::string name = std::string(3000, 'A') + "Z";
    const int match = addContact(name, "long@example.org", folder());
    // Differs from the other name in its last character alone. A keyword cut anywhere before its
    // end would match both contacts, and the checks below would find 2 in place of 1.
    const int near = addContact(std::string(3000, 'A') + "B", "", folder());
    unsigned f = static_cast<unsigned>(folder());
    tagQueryCdt condition;
    condition.text = name;

    std::vector<int> found;
    EXPECT_TRUE(ab->getContactIDByGroupFolderIndex_search(f, condition, found));
    EXPECT_EQ(found, std::vector<int>({match}));
    // The letter argument takes a text of any length and matches names that start with it.
    EXPECT_EQ(LIST(getFolderRosterIdByNameSort, folder(), name), ids({match}));
    std::list<CContactInfoTb> hits;
    EXPECT_TRUE(ab->SearchContact(name, hits));
    EXPECT_EQ(hits.size(), 1u);

    std::list<CContactInfoTb> members(2);
    members.front().ContactID = match;
    members.back().ContactID = near;
    ASSERT_EQ(ab->AddNewContactToFloder(f, members), 0);
    unsigned count = 0;
    EXPECT_TRUE(ab->getContactCountByGroupFolder(f, count, name, true));
    EXPECT_EQ(count, 1u);
    EXPECT_TRUE(ab->getContactCountByGroupFolder_Search(f, count, name, true));
    EXPECT_EQ(count, 1u);
    int row = 0;
    unsigned member = 0;
    EXPECT_TRUE(ab->getContactIDByGroupFolderIndex(f, row, member, condition));
    EXPECT_EQ(member, static_cast<unsigned>(match));
}

TEST_F(Roster, LetterBarStartsWithAllAndEndsWithOther)
{
    // Added out of order, with one name whose first character is no letter, so the expected bar
    // cannot come from the order of insertion.
    for (const char *name : {"Zoe", "Anna", "9号", "Bob", "李四"})
        addContact(name, "", folder());
    const QList<QString> bar{"ALL", "A", "B", "L", "Z", "其他"};

    QList<QString> groups;
    LIST(getFolderRosterIdByNameSort, folder(), "", &groups);
    EXPECT_EQ(groups, bar);
    // The same list is passed again and holds the bar once, so the call replaces its content.
    LIST(getFolderRosterIdByEmailSort, folder(), "", &groups);
    EXPECT_EQ(groups, bar);

    int local = 0;
    QList<QString> enabled;
    EXPECT_TRUE(ab->getFolderEnabledChargroup(folder(), enabled, local));
    // The call that fetches the letters alone gives the same bar in the same order as the sorted
    // lists.
    EXPECT_EQ(enabled, bar);
}
