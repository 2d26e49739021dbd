/*
 * Tests the mail list's time-group queries, its search conditions and the rows its own insert
 * functions create. A helper class calls the queries and hands back the ids in the order found, so
 * most checks compare both selection and order, newest first. Times are set explicitly, and the
 * day test also switches the time zone, which the fixture puts back afterwards.
 */
#include "TamsinFixture.h"

#include "tamsin/CDBMailList.h"

#include <cstdlib>
#include <ctime>

// Reaches the list's time-group queries, which only the list itself calls.
class CDBMailListTest {
public:
    // `day` may be any moment of the wanted day. A failed query is reported, but the ids are still
    // returned and compared.
    static std::vector<int> byDay(CDBMailList &l, int folder, dbDateTime day)
    {
        std::vector<int> ids;
        EXPECT_TRUE(l.GetTimeGroupByDay(folder, day, ids));
        return ids;
    }
    // Both ends belong to the slot, so equal bounds select the mails of exactly that second.
    static std::vector<int> slot(CDBMailList &l, int folder, dbDateTime from, dbDateTime to)
    {
        std::vector<int> ids;
        EXPECT_TRUE(l.GetTimeGroupByTimesolt(folder, from, to, ids));
        return ids;
    }
    static std::vector<int> upTo(CDBMailList &l, int folder, dbDateTime until)
    {
        std::vector<int> ids;
        EXPECT_TRUE(l.GetTimeGroupByLastTime(folder, until, ids));
        return ids;
    }
};

using tamsintest::TamsinTest;
using T = CDBMailListTest;

namespace {

class TamsinLibMailListTest : public TamsinTest {
protected:
    void TearDown() override
    {
        // Tests that never changed the zone leave the environment alone.
        if (!m_saved)
            return;
        if (m_tz.empty())
            ::unsetenv("TZ");
        else
            ::setenv("TZ", m_tz.c_str(), 1);
        ::tzset();
    }
    void useZone(const char *zone)
    {
        // Only the first call saves the old value; a second one would otherwise store the test's
        // own zone as the one to restore.
        if (!m_saved) {
            if (const char *old = std::getenv("TZ"))
                m_tz = old;
            m_saved = true;
        }
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // Puts the mail in folder 7, which the queries below ask for.
    void addMail(unsigned id, dbDateTime time, const std::string &sender = "", const std::string &subject = "")
    {
        CMailInfo m = mail(id, 7, time.stamp());
        m.sSender = sender;
        m.sSubject = subject;
        ASSERT_EQ(add(m), static_cast<int>(id));
    }

private:
    std::string m_tz;
    bool m_saved = false;
};

TEST_F(TamsinLibMailListTest, OneLocalDayNewestFirst)
{
    for (const char *zone : {"Asia/Shanghai", "UTC"}) {
        SCOPED_TRACE(zone);
        // The fixture has already run this once; the repeat gives the second zone a fresh start,
        // since ids 1 to 5 are added again.
        SetUp();
        // Must come before the fromLocal() calls, which turn wall-clock values into time stamps
        // using the current zone.
        useZone(zone);
        const dbDateTime day = dbDateTime::fromLocal(2024, 3, 10, 12, 0, 0);
        // In Shanghai this moment is 16:01 UTC on March 9, so grouping by UTC days would lose the
        // mail.
        addMail(1, dbDateTime::fromLocal(2024, 3, 10, 0, 1, 0));  // a minute after local midnight
        addMail(2, dbDateTime::fromLocal(2024, 3, 10, 23, 59, 59));
        addMail(3, dbDateTime::fromLocal(2024, 3, 9, 23, 59, 0));
        // The next midnight already belongs to March 11, so the day's upper end is exclusive.
        addMail(4, dbDateTime::fromLocal(2024, 3, 11, 0, 0, 0));
        CMailInfo elsewhere = mail(5, 8, day.stamp());
        ASSERT_EQ(add(elsewhere), 5);
        CDBMailList list;
        EXPECT_EQ(T::byDay(list, 7, day), (std::vector<int>{2, 1}));
    }
}

TEST_F(TamsinLibMailListTest, SlotsAndUpTo)
{
    addMail(1, dbDateTime(1000));
    addMail(2, dbDateTime(2000));
    addMail(3, dbDateTime(3000));
    addMail(4, dbDateTime());  // no time
    CDBMailList list;
    EXPECT_EQ(T::slot(list, 7, dbDateTime(2000), dbDateTime(2000)), (std::vector<int>{2}));
    EXPECT_EQ(T::slot(list, 7, dbDateTime(1000), dbDateTime(3000)), (std::vector<int>{3, 2, 1}));
    // The mail without a time is included and sorts last; mail 3 is later than the limit.
    EXPECT_EQ(T::upTo(list, 7, dbDateTime(2000)), (std::vector<int>{2, 1, 4}));
}

TEST_F(TamsinLibMailListTest, SearchMatchesCaseAndWildcardsLiterally)
{
    addMail(1, dbDateTime(1000), "Alice <a@x.org>", "ABC report");
    addMail(2, dbDateTime(2000), "bob <b@x.org>", "abc 50% off");
    // As wildcards, "50%" and "5_0" would both match "5000", so this subject reveals a search that
    // does not escape them.
    addMail(3, dbDateTime(3000), "alice <a@x.org>", "5000 items");
    // Holds a quote and SQL text, which must be searched as plain characters.
    addMail(4, dbDateTime(4000), "carol", "it's; DROP TABLE CMailInfo");
    CDBMailList list;
    struct Case {
        CDBMailList::SearchList search;
        std::vector<int> ids;
    };
    const Case cases[] = {
        {{{"abc", SEARCH_SUBJECT}}, {2, 1}},
        {{{"alice", SEARCH_SENDER}, {"abc", SEARCH_SUBJECT}}, {1}},  // both must match
        {{{"50%", SEARCH_SUBJECT}}, {2}},                             // "%" is a character
        {{{"5_0", SEARCH_SUBJECT}}, {}},                              // so is "_"
        {{{"B@X", SEARCH_ALL}}, {2}},
        {{{"it's; drop", SEARCH_ALL}}, {4}},
        {{{"x.org", SEARCH_RECEIVER}}, {}},
    };
    for (const Case &c : cases) {
        CDBMailList::SearchList search = c.search;
        list.SetSearchInfo(true, search);
        EXPECT_EQ(T::slot(list, 7, dbDateTime(0), dbDateTime(5000)), c.ids) << c.search.front().first;
    }
    CDBMailList::SearchList ignored{{"nothing", SEARCH_SUBJECT}};
    list.SetSearchInfo(false, ignored);  // clears the conditions
    // All four mails return, so neither the last case's condition nor the one just passed is in
    // force.
    EXPECT_EQ(T::slot(list, 7, dbDateTime(0), dbDateTime(5000)).size(), 4u);
    CMailInfo still;
    EXPECT_TRUE(db->getMail(4u, still));
}

TEST_F(TamsinLibMailListTest, SortTypeAndSelfTestRows)
{
    CDBMailList list;
    // A value the query would not set by itself, so an untouched variable can be recognised.
    MAIL_SORT_TYPE sort = MAIL_SORT_TYPE(42);
    EXPECT_TRUE(list.QueryCurretMailFolderSortType(99, sort));
    EXPECT_EQ(sort, 42);  // missing folder: unchanged

    EXPECT_TRUE(list.insertMailFolder());
    // The second call adds another folder with the same name instead of failing or reusing the
    // first.
    EXPECT_TRUE(list.insertMailFolder());
    std::vector<unsigned> ids;
    ASSERT_TRUE(db->getFolderByName("我的收件箱", ids));
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_TRUE(list.QueryCurretMailFolderSortType(static_cast<int>(ids[0]), sort));
    EXPECT_EQ(sort, 6);
    int type = 0;
    EXPECT_TRUE(list.IsAccount(static_cast<int>(ids[0]), type));
    EXPECT_EQ(type, 10);

    EXPECT_TRUE(list.insertMail());
    std::list<CMailInfo> mails;
    ASSERT_TRUE(db->getAllMails(mails));
    ASSERT_EQ(mails.size(), 5u);
    EXPECT_EQ(mails.back().sSubject, "我的第304封邮件");
    // 6291456 is 6 * 1024 * 1024, a size of 6 MiB.
    EXPECT_EQ(mails.back().uMailSize, 6291456u);
}

// The list takes its database when it is constructed. Made between close and reopen it has none,
// and the later open does not supply it, so the order of these three steps is the point of the
// test.
TEST_F(TamsinLibMailListTest, ListMadeWhileClosedAnswersFalse)
{
    db->closeDataBase();
    CDBMailList list;
    ASSERT_TRUE(db->openDataBase());
    EXPECT_FALSE(list.insertMail());
    MAIL_SORT_TYPE sort{};
    EXPECT_FALSE(list.QueryCurretMailFolderSortType(1, sort));
}

} // namespace
