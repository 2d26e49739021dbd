// The mail-list engine over a seeded store: sort codes and their storage on
// the folder, grouping orders, ids and lookups, search, hidden mails and
// concurrent reloads.

#include "MailListFixture.h"

#include "store/MailSchema.h"

#include <sqlstore/Database.h>

#include <atomic>
#include <thread>

using Groups = std::vector<std::pair<std::string, std::vector<int>>>;

// Loads one folder of a seeded store into the mail list and checks the groups that come out. Each
// test adds mails, points the engine at a folder with setFolder and load, or with showFolder,
// which takes the folder's stored sort code, and compares list() with the expected groups. Codes
// come in pairs per column, the column times 16, plus 1 for the opposite order. Group ids count
// down from -10 by position, so they change when an earlier group goes. The last tests look at
// shared state: reloads from several threads, and the database index behind text sorting.
class MailListEngine : public MailListFixture {
protected:
    // Asks the store through the engine's query rather than trusting sortCode(), so a code kept
    // only in memory does not pass. The -99 is no code used here, so an answer that was never
    // filled in shows up.
    int storedCode(unsigned folder)
    {
        int code = -99;
        EXPECT_TRUE(engine->query().QueryCurretMailFolderSortType(static_cast<int>(folder), code));
        return code;
    }
};

// The column is the code divided by 16: column 3 gives 48 and 49, column 5 gives 80. A click on a
// new column takes the even code, a second click on the same column the odd one, and each click
// writes the folder's stored code at once.
TEST_F(MailListEngine, HeaderClicksFlipTheOrderAndAreStoredOnTheFolder)
{
    const int li = add(inbox, {"李", "s", 300});
    const int wang1 = add(inbox, {"王", "s", 100});
    const int wang2 = add(inbox, {"王", "s", 200});
    const int zhang = add(inbox, {"张", "s", 400});
    engine->showFolder(static_cast<int>(inbox));
    EXPECT_EQ(engine->sortCode(), 96);  // the inbox's default

    // The inbox stands at 96, which is column 6, so this is a first click on column 3 and gives 3
    // * 16 = 48 and not 49.
    engine->setSort(3);
    EXPECT_EQ(engine->sortCode(), 48);
    EXPECT_EQ(storedCode(inbox), 48);
    // Pinyin order as GBK has it, descending; newest first inside a group.
    EXPECT_EQ(list(), (Groups{{"张", {zhang}}, {"王", {wang2, wang1}}, {"李", {li}}}));
    // The even code of a pair reads as true, the odd one as false. The group names are senders
    // taken from the mails, so they do not count as local names, unlike the size bands.
    EXPECT_TRUE(engine->sortingOrder());
    EXPECT_FALSE(engine->isLocalGroupName());

    engine->setSort(3);
    EXPECT_EQ(engine->sortCode(), 49);
    EXPECT_EQ(storedCode(inbox), 49);
    EXPECT_EQ(list(), (Groups{{"李", {li}}, {"王", {wang2, wang1}}, {"张", {zhang}}}));
    EXPECT_FALSE(engine->sortingOrder());
    EXPECT_EQ(engine->sortingColumn(), 3);

    engine->setSort(5);
    EXPECT_EQ(engine->sortCode(), 80);
    EXPECT_EQ(storedCode(inbox), 80);

    // The folder opens with its stored code next time.
    CMailListEngine other;
    // A second engine has seen none of the clicks, so its 80 has to come from the folder.
    other.showFolder(static_cast<int>(inbox));
    EXPECT_EQ(other.sortCode(), 80);
}

// The odd code of each pair swaps the two groups but not the mails inside them, which stay newest
// first under both codes.
TEST_F(MailListEngine, FixedGroupsKeepTheWindowsOrder)
{
    // The fifth value is the read state: 1 and 3 both count as read, only 0 goes to "Unread". The
    // sixth tells whether the mail has attachments. The stamps 100, 300 and 200 make newest first
    // differ from the order of adding.
    const int readOld = add(inbox, {"a", "s", 100, 0, 1, true});
    const int readNew = add(inbox, {"a", "s", 300, 0, 3, false});
    const int unread = add(inbox, {"a", "s", 200, 0, 0, true});
    engine->setFolder(static_cast<int>(inbox));

    const struct {
        int code;
        Groups expected;
    } cases[] = {
        {0, {{"Read", {readNew, readOld}}, {"Unread", {unread}}}},
        {1, {{"Unread", {unread}}, {"Read", {readNew, readOld}}}},
        {32, {{"With attachments", {unread, readOld}}, {"Without attachments", {readNew}}}},
        {33, {{"Without attachments", {readNew}}, {"With attachments", {unread, readOld}}}},
    };
    for (const auto &c : cases) {
        engine->load(c.code);
        EXPECT_EQ(list(), c.expected) << "code " << c.code;
        EXPECT_EQ(engine->totalMailNumber(), 3);
    }
}

// One read and one unread mail are needed to tell the codes apart: 0 puts "Read" first, 1 would
// put "Unread" first.
TEST_F(MailListEngine, AStoredTwoOpensAsZero)
{
    add(inbox, {"a", "s", 100, 0, 1});
    add(inbox, {"a", "s", 200, 0, 0});
    // Written straight to the store, since a click gives only a multiple of 16 or that plus 1.
    ASSERT_TRUE(store->setFolderSortType(inbox, 2));
    engine->showFolder(static_cast<int>(inbox));
    EXPECT_EQ(engine->sortCode(), 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"Read", "Unread"}));
}

// Both folders hold a mail, so an empty list comes from the code or the kind of folder and not
// from a lack of mails.
TEST_F(MailListEngine, CodesWithoutAQueryAndAccountFoldersListNothing)
{
    add(inbox, {"a", "s", 100});
    add(account, {"a", "s", 100});
    // 128 is kept as the sort code although nothing is listed for it; a reload with it leaves the
    // list empty as well.
    ASSERT_TRUE(store->setFolderSortType(inbox, 128));
    engine->showFolder(static_cast<int>(inbox));
    EXPECT_EQ(engine->sortCode(), 128);
    EXPECT_EQ(engine->groupNumber(), 0);
    EXPECT_EQ(engine->totalMailNumber(), 0);
    engine->reload();
    EXPECT_EQ(engine->groupNumber(), 0);

    // 96 does list mails in an ordinary folder, so here it is the account folder itself that keeps
    // the list empty.
    ASSERT_TRUE(store->setFolderSortType(account, 96));
    engine->showFolder(static_cast<int>(account));
    EXPECT_TRUE(engine->isAccountFolder(static_cast<int>(account)));
    EXPECT_EQ(engine->groupNumber(), 0);
    EXPECT_EQ(engine->totalMailNumber(), 0);

    // A folder that is not in the store keeps the code of the last one.
    engine->showFolder(static_cast<int>(inbox));
    // The inbox was shown again just before, so the code to be kept is its 128 and not the
    // account's 96.
    engine->showFolder(99999);
    EXPECT_EQ(engine->sortCode(), 128);
}

// A group's id is -10 minus its position. With a, b and c listed, b is -11; once a has gone, b is
// -10 and c takes over -11. An id held across a removal can therefore name another group and has
// to be asked for again.
TEST_F(MailListEngine, RemovingAGroupsLastMailMovesTheLaterGroupsUp)
{
    const int a = add(inbox, {"x", "a", 100});
    const int b1 = add(inbox, {"x", "b", 200});
    const int b2 = add(inbox, {"x", "b", 300});
    const int c = add(inbox, {"x", "c", 400});
    engine->setFolder(static_cast<int>(inbox));
    engine->load(81);
    ASSERT_EQ(list(), (Groups{{"a", {a}}, {"b", {b2, b1}}, {"c", {c}}}));
    EXPECT_EQ(engine->group(b1), -11);
    // The older of the two mails, so it stands second in its group: 200 comes after 300.
    EXPECT_EQ(engine->index(b1), 1);

    EXPECT_TRUE(engine->deleteMail(a));
    EXPECT_EQ(list(), (Groups{{"b", {b2, b1}}, {"c", {c}}}));
    EXPECT_EQ(engine->group(c), -11);
    EXPECT_EQ(engine->groupIndex(-11), 1);
    // deleteMail takes the mail out of the groups but leaves the total at 4, so whoever deletes
    // has to call decreaseTotal as well. The false for a mail that is already gone tells the
    // caller that there is nothing to count down.
    EXPECT_EQ(engine->totalMailNumber(), 4);  // the facade lowers it
    engine->decreaseTotal();
    EXPECT_EQ(engine->totalMailNumber(), 3);
    EXPECT_FALSE(engine->deleteMail(a));
    EXPECT_TRUE(engine->deleteMail(b2));
    EXPECT_EQ(list(), (Groups{{"b", {b1}}, {"c", {c}}}));
}

// group and index answer from a map kept beside the groups: after every
// removal (inside a group, a group's last mail, the list's first and last
// mail) each listed mail's place still matches the groups.
TEST_F(MailListEngine, PlacesFollowEveryRemoval)
{
    // 24 mails over five subjects: "a" to "d" get five each, "e" gets four. Stamps rise with i, so
    // each group lists its highest i first.
    std::vector<int> ids;
    for (int i = 0; i < 24; ++i)
        ids.push_back(add(inbox, {"x", std::string(1, char('a' + i % 5)), 100 + i}));
    engine->setFolder(static_cast<int>(inbox));
    engine->load(81);
    ASSERT_EQ(engine->groupNumber(), 5);

    // Walks the groups by position and asks group() and index() for every mail found there, so the
    // two answers are checked against the groups themselves. It returns an assertion result in
    // order to name the mail that is out of place.
    auto placesMatch = [&] {
        for (int g = 0; g < engine->groupNumber(); ++g) {
            const int group = engine->groupAt(g);
            for (int i = 0; i < engine->mailNumber(group); ++i) {
                const int mail = engine->mailAt(group, i);
                if (engine->group(mail) != group || engine->index(mail) != i)
                    return ::testing::AssertionFailure() << "mail " << mail << " at (" << g << ", " << i << ")";
            }
        }
        return ::testing::AssertionSuccess();
    };
    ASSERT_TRUE(placesMatch());
    // Group "a" holds ids 0, 5, 10, 15, 20; "e" ids 4, 9, 14, 19.
    for (int n : {10, 0, 23, 4, 9, 14, 19, 20, 5, 15, 1}) {
        // Group "a" starts as 20, 15, 10, 5, 0, so 10 is taken from its middle and 0 from its end.
        // 23 heads group "d". 19 is the last of "e", the final group, while 15 is the last of "a",
        // the first group, so that removal shifts every later group.
        ASSERT_TRUE(engine->deleteMail(ids[n])) << n;
        EXPECT_EQ(engine->group(ids[n]), -1);
        EXPECT_EQ(engine->index(ids[n]), -1);
        EXPECT_FALSE(engine->deleteMail(ids[n]));
        ASSERT_TRUE(placesMatch()) << "after removing " << n;
    }
    EXPECT_EQ(engine->groupNumber(), 3) << "groups a and e went";
    // ids[2] was still listed up to here, so the -1 shows that clear() empties the map along with
    // the groups.
    engine->clear();
    EXPECT_EQ(engine->group(ids[2]), -1);
}

// Each reader has its own empty answer: 0 for a mail, -1 for a group, a group id or a position, 0
// for a count and false for a name.
TEST_F(MailListEngine, ReadersAnswerEmptyValuesOutsideTheList)
{
    std::vector<int> five;
    for (int i = 0; i < 5; ++i)
        five.push_back(add(inbox, {"a", "one", 100 + i}));
    add(inbox, {"a", "two", 50});
    add(inbox, {"a", "three", 60});
    engine->setFolder(static_cast<int>(inbox));
    engine->load(80);
    ASSERT_EQ(engine->groupNumber(), 3);
    const int g = engine->group(five[0]);
    ASSERT_EQ(engine->mailNumber(g), 5);

    // The group has five mails, so 4 is the last valid index and holds the oldest one, five[0], as
    // newest comes first.
    EXPECT_EQ(engine->mailAt(g, 5), 0);
    EXPECT_EQ(engine->mailAt(g, -1), 0);
    EXPECT_EQ(engine->mailAt(g, 4), five[0]);
    EXPECT_EQ(engine->mailAt(-13, 0), 0);
    // A mail id passed where a group id belongs finds no group, so the answer is 0 here too.
    EXPECT_EQ(engine->mailAt(five[0], 0), 0);
    EXPECT_EQ(engine->groupAt(3), -1);
    EXPECT_EQ(engine->groupAt(-1), -1);
    EXPECT_EQ(engine->groupAt(2), -12);
    // Three groups use -10 to -12. -9 and -13 lie just outside, and 10 catches a test that ignores
    // the sign.
    for (int id : {0, -9, -13, 1, 10})
        EXPECT_FALSE(engine->isGroupID(id)) << id;
    for (int id : {-10, -11, -12})
        EXPECT_TRUE(engine->isGroupID(id)) << id;
    // The name is filled before the call because a failed lookup must leave the caller's string as
    // it was.
    std::string name = "kept";
    EXPECT_FALSE(engine->groupName(-13, name));
    EXPECT_EQ(name, "kept");
    EXPECT_EQ(engine->mailNumber(-13), 0);
    EXPECT_EQ(engine->groupIndex(-13), -1);
    EXPECT_EQ(engine->group(424242), -1);
    EXPECT_EQ(engine->index(424242), -1);

    engine->clear();
    EXPECT_EQ(engine->groupNumber(), 0);
    EXPECT_EQ(engine->totalMailNumber(), 0);
    EXPECT_EQ(engine->mailAt(-10, 0), 0);
    EXPECT_FALSE(engine->isGroupID(-10));
}

TEST_F(MailListEngine, SearchMatchesEveryConditionWithWildcardsAndAnyCase)
{
    const int p1 = add(inbox, {"Alice <alice@a.test>", "Quarterly report", 100});
    const int p2 = add(inbox, {"Bob <bob@b.test>", "Quarterly report", 200});
    const int p3 = add(inbox, {"Alice <alice@a.test>", "Lunch", 300});
    const int p4 = add(inbox, {"张三 <z@c.test>", "会议纪要 Café", 400});
    Mail plain{"x", "nothing", 500};
    plain.plainText = "the body says PROJECT ÉTÉ";
    plain.receiver = "carol@d.test";
    plain.attachName = "plan.PDF|";
    const int p5 = add(inbox, plain);
    engine->setFolder(static_cast<int>(inbox));
    engine->load(96);
    // Flattens the groups and sorts by id, because only the set of matches counts here. It reads
    // the current list, so setSearch and clearSearch must have refreshed it without a call to
    // load.
    auto ids = [&] {
        std::vector<int> out;
        for (const auto &g : list())
            out.insert(out.end(), g.second.begin(), g.second.end());
        std::sort(out.begin(), out.end());
        return out;
    };

    // Conditions are joined with "and": ALICE fits p1 and p3, REPORT fits p1 and p2, which leaves
    // p1. "%" stands for any text and "_" for one character, so L_NCH finds Lunch. An empty text
    // or an unknown scope (9) excludes nothing, and case is ignored for É as well as for plain
    // letters.
    const struct {
        SearchList search;
        std::vector<int> expected;
    } cases[] = {
        {{{"ALICE", SEARCH_SENDER}, {"REPORT", SEARCH_SUBJECT}}, {p1}},
        {{{"QUARTERLY", SEARCH_SUBJECT}, {"BOB", SEARCH_SENDER}}, {p2}},
        {{{"%", SEARCH_SUBJECT}}, {p1, p2, p3, p4, p5}},
        {{{"", SEARCH_SENDER}}, {p1, p2, p3, p4, p5}},
        {{{"L_NCH", SEARCH_SUBJECT}}, {p3}},
        {{{"会议", SEARCH_SUBJECT}}, {p4}},
        {{{"张三", SEARCH_ALL}}, {p4}},
        {{{"CAFÉ", SEARCH_SUBJECT}}, {p4}},
        {{{"café", SEARCH_SUBJECT}}, {p4}},
        {{{"été", SEARCH_ALL}}, {p5}},
        {{{"CAROL", SEARCH_RECEIVER}}, {p5}},
        {{{"pdf", SEARCH_ATTACHMENT}}, {p5}},
        {{{"ALICE", static_cast<SearchScope_e>(9)}}, {p1, p2, p3, p4, p5}},
        {{{"nowhere", SEARCH_ALL}}, {}},
    };
    for (const auto &c : cases) {
        engine->setSearch(c.search);
        EXPECT_EQ(ids(), c.expected) << c.search.front().first;
        // True even for a search that matches every mail: the state follows the search being set,
        // not its results.
        EXPECT_TRUE(engine->query().searching());
    }
    engine->clearSearch();
    EXPECT_EQ(ids(), (std::vector<int>{p1, p2, p3, p4, p5}));
    EXPECT_FALSE(engine->query().searching());
}

TEST_F(MailListEngine, DeletedForGoodAndSubfolderMailsNeverAppear)
{
    const int shown = add(inbox, {"a", "s", 100});
    Mail gone{"a", "s", 200};
    // Only delete flag 2 hides a mail; the one with flag 1 below stays in every list and in the
    // total.
    gone.delFlag = 2;
    add(inbox, gone);
    Mail marked{"a", "s", 300};
    marked.delFlag = 1;
    const int markedId = add(inbox, marked);
    const int sub = store->addMailFolder(inbox, "sub", PROTOCOL_IMAP, FOLDER_TYPE_USER, 96);
    ASSERT_GT(sub, 0);
    add(static_cast<unsigned>(sub), {"a", "s", 400});

    engine->setFolder(static_cast<int>(inbox));
    // Both orders of all seven columns are loaded, so a code whose list let in the hidden mail or
    // the subfolder's mail would fail by its number.
    for (int code : {0, 1, 32, 33, 48, 49, 64, 65, 80, 81, 96, 97, 112, 113}) {
        engine->load(code);
        std::vector<int> all;
        for (const auto &g : list())
            all.insert(all.end(), g.second.begin(), g.second.end());
        std::sort(all.begin(), all.end());
        EXPECT_EQ(all, (std::vector<int>{shown, markedId})) << "code " << code;
        EXPECT_EQ(engine->totalMailNumber(), 2) << "code " << code;
    }
    // An empty text matches every mail, so a search that skipped the folder or flag test would
    // count 3 or 4 here.
    engine->setSearch({{"", SEARCH_ALL}});
    EXPECT_EQ(engine->totalMailNumber(), 2);
}

// All six mails share sender, subject, stamp and size, so each code gives one group and only the
// id can settle the order. It follows the direction inside the group: higher ids first where
// newest comes first, lower ids first for 97 and 112.
TEST_F(MailListEngine, EqualKeysAreOrderedByMailIdSoLoadsRepeat)
{
    std::vector<int> ids;
    for (int i = 0; i < 6; ++i)
        ids.push_back(add(inbox, {"same", "same", 1000, 4096}));
    engine->setFolder(static_cast<int>(inbox));
    const std::vector<int> newestFirst(ids.rbegin(), ids.rend());
    for (int code : {0, 48, 96, 113}) {
        engine->load(code);
        ASSERT_EQ(engine->groupNumber(), 1);
        EXPECT_EQ(list().front().second, newestFirst) << "code " << code;
    }
    for (int code : {97, 112}) {
        engine->load(code);
        EXPECT_EQ(list().front().second, ids) << "code " << code;
    }
}

// Two threads reload with different codes while a third takes the list:
// every list it sees is one load's list, never a mix or a doubled one.
TEST_F(MailListEngine, ConcurrentReloadsNeverMixTheirGroups)
{
    // The two lists must differ in shape: i % 7 gives seven senders, while sizes from 0 to 59 *
    // 30000 = 1770000 fill five size bands.
    for (int i = 0; i < 60; ++i)
        add(inbox, {"sender" + std::to_string(i % 7), "s", 1000 + i, static_cast<std::uint32_t>(i * 30000)});
    engine->setFolder(static_cast<int>(inbox));
    engine->load(48);
    // Copies taken while no other thread runs; the reader later compares every list it gets with
    // these two.
    const std::vector<MailListGroup> bySender = engine->groups();
    engine->load(112);
    const std::vector<MailListGroup> bySize = engine->groups();
    ASSERT_NE(bySender.size(), bySize.size());

    // Ids are compared along with names and mails, so a list whose groups carry another load's ids
    // counts as mixed too.
    auto same = [](const std::vector<MailListGroup> &a, const std::vector<MailListGroup> &b) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].name != b[i].name || a[i].id != b[i].id || a[i].mails != b[i].mails)
                return false;
        return true;
    };
    std::atomic<bool> done{false};
    std::atomic<int> mixed{0};
    std::atomic<int> seen{0};
    std::thread reader([&] {
        while (!done) {
            const auto now = engine->groups();
            // Read in a second call, so it may belong to a later load than the groups above. That
            // does no harm, as both codes list the same 60 mails and any other number is an error.
            const int total = engine->totalMailNumber();
            if (!same(now, bySender) && !same(now, bySize))
                ++mixed;
            if (total != 60)
                ++mixed;
            ++seen;
        }
    });
    // The loads start once the reader looks: on a busy machine it could
    // otherwise be started only after they all ended.
    auto readerLooks = [&] {
        while (seen == 0)
            std::this_thread::yield();
    };
    std::thread a([&] {
        readerLooks();
        for (int i = 0; i < 40; ++i)
            engine->load(48);
    });
    std::thread b([&] {
        readerLooks();
        for (int i = 0; i < 40; ++i)
            engine->load(112);
    });
    a.join();
    b.join();
    // Set only after both loaders ended, so the reader watches all 80 loads. It has to come before
    // reader.join(), which would otherwise never return.
    done = true;
    reader.join();
    EXPECT_EQ(mixed, 0);
    EXPECT_GT(seen, 0);
}

// The text index is made by its preparation (the core's start does it in
// the background), never by a list or a search, which would wait for it;
// the groups and search results are the same with and without it.
TEST_F(MailListEngine, TheTextIndexIsMadeByItsPreparationOnlyAndChangesNoResult)
{
    add(inbox, {"Bob <b@x.test>", "Quarterly report", 100});
    add(inbox, {"Alice <a@x.test>", "Lunch", 200});
    add(inbox, {"Bob <b@x.test>", "Report draft", 300});
    const auto hasIndex = [] {
        auto tx = GetDataBase()->read();
        auto st = tx.query("SELECT 1 FROM sqlite_master WHERE type='index' AND name='CMailInfo_mailList'");
        return st.next();
    };
    engine->setFolder(static_cast<int>(inbox));
    // Runs the kinds of loading that sort or match text: a subject search, then the sender and
    // subject orders. The search is cleared in between so that the two orders list the whole
    // folder.
    const auto results = [&] {
        std::vector<Groups> out;
        engine->setSearch({{"REPORT", SEARCH_SUBJECT}});
        out.push_back(list());
        engine->clearSearch();
        for (int code : {48, 81})
            engine->load(code), out.push_back(list());
        return out;
    };
    // Taken before the preparation, so the index check right after it shows that neither the
    // search nor the lists created one.
    const std::vector<Groups> without = results();
    EXPECT_FALSE(hasIndex());
    ASSERT_TRUE(CDBMailList::PrepareListIndex());
    EXPECT_TRUE(hasIndex());
    EXPECT_TRUE(CDBMailList::PrepareListIndex()) << "a second preparation finds it";
    EXPECT_EQ(results(), without);
    // Guards the comparison above, which two empty results would pass as well.
    ASSERT_EQ(without[0].size(), 1u);
    EXPECT_EQ(without[0][0].second.size(), 2u) << "the search's two mails";
    EXPECT_EQ(without[1].size(), 2u) << "two senders";
}
