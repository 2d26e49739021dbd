/*
 * Tests the calendar database through its singleton: the tables of a new file, adding and listing
 * nodes, and closing, reopening and destroying the instance. The fixture opens the database and
 * empties the node table before each test, so its tests do not depend on order. The lifetime test
 * stands outside the fixture, because it deletes the singleton itself.
 */
#include "TamsinFixture.h"

#include <filesystem>

namespace {

// The calls return unsigned, so their negative codes wrap: 4294967296 - 2 is 4294967294.
const unsigned kNone = 4294967294u;    // -2
const unsigned kFailed = 4294967293u;  // -3

class TamsinLibCalendarTest : public ::testing::Test {
protected:
    // getInstance() opens the database by itself when it makes the instance, so the folder is
    // prepared first. The explicit open is still needed, as an earlier test may have left the
    // database closed.
    void SetUp() override
    {
        tamsintest::processFolder();
        cal = CCalendarDB::getInstance();
        ASSERT_TRUE(cal->openDataBase());
        tamsintest::clearTables(GetCalendarDB(), {"CCalendarNode"});
    }

    static CCalendarNode node(unsigned id, const std::string &name)
    {
        CCalendarNode n;
        n.uNodeID = id;
        n.iType = 2;
        n.uParentID = 1;
        n.sName = name;
        n.sAccount = "a@example.org";
        return n;
    }

    CCalendarDB *cal = nullptr;
};

TEST_F(TamsinLibCalendarTest, FreshFileCarriesSixTables)
{
    EXPECT_TRUE(std::filesystem::exists(tamsintest::processFolder().file("CalendarDb.fdb")));
    auto tx = GetCalendarDB()->read();
    // Only the listed names are counted, so further tables in the file would not disturb the
    // result.
    auto st = tx.query("SELECT count(*) FROM sqlite_master WHERE type='table' AND name IN ('CCalendarNode',"
                       "'CCalendarLabel','CCalendarInfo','CCalendarRule','CCalendarLeaderGroup','CCalendarLeaderMember')");
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.get<int>(0), 6);
}

TEST_F(TamsinLibCalendarTest, NotesAddAndList)
{
    // The list starts with an entry that is not in the database, which shows whether a call
    // clears, keeps or extends it. The id 0xFFFFFFFF asks for all nodes.
    std::list<CCalendarNode> out{node(99, "kept")};
    EXPECT_EQ(cal->getCalendarNote(out, 0xFFFFFFFFu), kNone);
    EXPECT_EQ(out.size(), 1u);  // left alone

    for (unsigned id : {3u, 1u, 2u})
        ASSERT_EQ(cal->addCalendarNote(node(id, "n" + std::to_string(id))), 0u);
    EXPECT_EQ(cal->addCalendarNote(node(2, "again")), kFailed);  // duplicate id

    EXPECT_EQ(cal->getCalendarNote(out, 0xFFFFFFFFu), 0u);
    ASSERT_EQ(out.size(), 4u);  // appended after what the list held
    EXPECT_EQ(out.front().sName, "kept");

    std::list<CCalendarNode> one;
    EXPECT_EQ(cal->getCalendarNote(one, 2), 0u);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one.front().sName, "n2");
    EXPECT_EQ(one.front().iType, 2);
    EXPECT_EQ(one.front().sAccount, "a@example.org");
    EXPECT_EQ(cal->getCalendarNote(one, 7), kNone);
}

TEST_F(TamsinLibCalendarTest, CloseFailsCleanlyAndReopenFindsNodes)
{
    ASSERT_EQ(cal->addCalendarNote(node(5, "five")), 0u);
    EXPECT_TRUE(cal->openDataBase());  // already open: true, nothing reopened
    EXPECT_TRUE(cal->isDbOpen());

    // A closed database answers kFailed, not kNone, so callers can tell it from an empty table.
    // The node added before closing must still be there after reopening.
    cal->closeDataBase();
    EXPECT_FALSE(cal->isDbOpen());
    EXPECT_EQ(CCalendarDB::m_spDb, nullptr);
    std::list<CCalendarNode> out;
    EXPECT_EQ(cal->addCalendarNote(node(6, "six")), kFailed);
    EXPECT_EQ(cal->getCalendarNote(out, 0xFFFFFFFFu), kFailed);
    EXPECT_TRUE(out.empty());

    ASSERT_TRUE(cal->openDataBase());
    EXPECT_EQ(CCalendarDB::m_spDb, GetCalendarDB());
    EXPECT_EQ(cal->getCalendarNote(out, 0xFFFFFFFFu), 0u);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out.front().sName, "five");
}

} // namespace

namespace {

TEST(TamsinLibCalendarLifeTest, DestroyedSingletonIsMadeAgain)
{
    tamsintest::processFolder();
    CCalendarDB *first = CCalendarDB::getInstance();
    ASSERT_TRUE(first->isDbOpen());
    // Made while the database is open, so that its state after the delete shows that copies follow
    // the shared database. `first` dangles from the delete on and is not used again.
    CCalendarDB copy(*first);  // copies open nothing and close nothing
    delete first;
    EXPECT_EQ(CCalendarDB::m_spInstance, nullptr);
    EXPECT_FALSE(copy.isDbOpen());  // the database was closed with the singleton

    CCalendarDB *second = CCalendarDB::getInstance();
    EXPECT_TRUE(second->isDbOpen());
    std::list<CCalendarNode> out;
    // The table is not cleared in this test, so both 0 and "no nodes" are accepted; only the
    // failure code is ruled out.
    EXPECT_NE(second->getCalendarNote(out, 0xFFFFFFFFu), 4294967293u);
}

} // namespace
