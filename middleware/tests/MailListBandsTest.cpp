// Date and size bands of the mail list: band names and edges for a "now" on
// every weekday, the orders of codes 96/97 and 112/113, and the mails at
// band edges and outside the old bands (future dates, stamps below -1).

#include "MailListFixture.h"

#include "mail/imaillist/MailListBands.h"

#include <algorithm>

using Names = std::vector<std::string>;

class MailListBands : public MailListFixture {
protected:
    // A user folder of its own with one mail in the middle of every band
    // that exists for `now` (three hours after its start; the open bands a
    // day inside their edge).
    unsigned seedEveryBand(const std::string &name)
    {
        const int folder = store->addMailFolder(inbox, name, PROTOCOL_IMAP, FOLDER_TYPE_USER, 96);
        EXPECT_GT(folder, 0);
        for (const auto &band : MailListDateBands(now)) {
            const bool lowestOpen = band.from < INT32_MIN;
            std::int64_t stamp = lowestOpen ? band.to - 86400 : band.from + 3 * 3600;
            if (band.to - band.from < 3 * 3600 + 1 && !lowestOpen)
                stamp = band.from;
            addAt(static_cast<unsigned>(folder), stamp);
        }
        return static_cast<unsigned>(folder);
    }

    static Names bandNames(std::int64_t at)
    {
        Names out;
        for (const auto &band : MailListDateBands(at))
            out.push_back(band.name);
        return out;
    }
};

TEST_F(MailListBands, EveryWeekdayHasItsDayBandsAndNinetySevenIsTheExactReverse)
{
    const Names older = {"Last week", "This month", "Last month", "Earlier"};
    // 16 to 22 March 2026, Monday to Sunday; last week began in March.
    const struct {
        int day;
        Names days;
    } cases[] = {
        {16, {"Today"}},
        {17, {"Today", "Yesterday"}},
        {18, {"Today", "Yesterday", "Monday"}},
        {19, {"Today", "Yesterday", "Tuesday", "Monday"}},
        {20, {"Today", "Yesterday", "Wednesday", "Tuesday", "Monday"}},
        {21, {"Today", "Yesterday", "Thursday", "Wednesday", "Tuesday", "Monday"}},
        {22, {"Today", "Yesterday", "Friday", "Thursday", "Wednesday", "Tuesday", "Monday"}},
    };
    for (const auto &c : cases) {
        now = LocalStamp(2026, 3, c.day, 15, 30);
        Names expected = c.days;
        expected.insert(expected.end(), older.begin(), older.end());
        EXPECT_EQ(bandNames(now), expected) << "day " << c.day;

        engine->setFolder(static_cast<int>(seedEveryBand("w" + std::to_string(c.day))));
        engine->load(96);
        EXPECT_EQ(names(), expected) << "day " << c.day;
        engine->load(97);
        Names reversed(expected.rbegin(), expected.rend());
        EXPECT_EQ(names(), reversed) << "day " << c.day;
        EXPECT_EQ(engine->query().timeGroupOrder(), 1);
    }
}

TEST_F(MailListBands, BandEdgesAreLocalMidnightsAndMonthsRollOver)
{
    const std::int64_t open = INT64_MIN;
    const std::int64_t future = INT64_MAX;
    using Band = std::tuple<std::string, std::int64_t, std::int64_t>;
    auto bands = [](std::int64_t at) {
        std::vector<Band> out;
        for (const auto &b : MailListDateBands(at))
            out.emplace_back(b.name, b.from, b.to);
        return out;
    };

    // A Monday whose last week began in the month before: no "This month".
    EXPECT_EQ(bands(LocalStamp(2026, 3, 2, 9)),
              (std::vector<Band>{{"Today", LocalStamp(2026, 3, 2), future},
                                 {"Last week", LocalStamp(2026, 2, 23), LocalStamp(2026, 3, 2)},
                                 {"Last month", LocalStamp(2026, 2, 1), LocalStamp(2026, 2, 23)},
                                 {"Earlier", open, LocalStamp(2026, 2, 1)}}));
    // January: "Last month" is December of the year before.
    EXPECT_EQ(bands(LocalStamp(2026, 1, 19, 9)),
              (std::vector<Band>{{"Today", LocalStamp(2026, 1, 19), future},
                                 {"Last week", LocalStamp(2026, 1, 12), LocalStamp(2026, 1, 19)},
                                 {"This month", LocalStamp(2026, 1, 1), LocalStamp(2026, 1, 12)},
                                 {"Last month", LocalStamp(2025, 12, 1), LocalStamp(2026, 1, 1)},
                                 {"Earlier", open, LocalStamp(2025, 12, 1)}}));
    // The week after the change to summer time (29 March): its Sunday is 23
    // hours long, and every edge is still a local midnight.
    const auto dst = bands(LocalStamp(2026, 4, 1, 0, 30));
    ASSERT_EQ(dst.size(), 6u);
    EXPECT_EQ(dst[2], (Band{"Monday", LocalStamp(2026, 3, 30), LocalStamp(2026, 3, 31)}));
    EXPECT_EQ(dst[3], (Band{"Last week", LocalStamp(2026, 3, 23), LocalStamp(2026, 3, 30)}));
    EXPECT_EQ(std::get<2>(dst[3]) - std::get<1>(dst[3]), 7 * 86400 - 3600);
    EXPECT_EQ(dst[4], (Band{"Last month", LocalStamp(2026, 3, 1), LocalStamp(2026, 3, 23)}));
}

TEST_F(MailListBands, EveryMailLandsInExactlyOneBand)
{
    now = LocalStamp(2026, 3, 18, 12);  // a Wednesday; Monday the 16th, last week from the 9th
    engine->setFolder(static_cast<int>(inbox));
    const int future = addAt(inbox, LocalStamp(2026, 3, 30));        // clock skew, a date after today
    const int mondayEdge = addAt(inbox, LocalStamp(2026, 3, 16));    // this week's Monday 00:00
    const int lastWeekEdge = addAt(inbox, LocalStamp(2026, 3, 9));   // last week's Monday 00:00
    const int monthEdge = addAt(inbox, LocalStamp(2026, 3, 1));      // this month's first midnight
    const int prevEdge = addAt(inbox, LocalStamp(2026, 2, 1));       // last month's first midnight
    // (The store dates a mail without a date, stamp -1, at its arrival.)
    const int beforeNull = addAt(inbox, -86400 * 365);
    const int justBelowNull = addAt(inbox, -2);

    engine->load(96);
    using Groups = std::vector<std::pair<std::string, std::vector<int>>>;
    EXPECT_EQ(list(), (Groups{{"Today", {future}},
                              {"Monday", {mondayEdge}},
                              {"Last week", {lastWeekEdge}},
                              {"This month", {monthEdge}},
                              {"Last month", {prevEdge}},
                              {"Earlier", {justBelowNull, beforeNull}}}));
    EXPECT_EQ(engine->totalMailNumber(), 7);

    engine->load(97);
    EXPECT_EQ(list(), (Groups{{"Earlier", {beforeNull, justBelowNull}},
                              {"Last month", {prevEdge}},
                              {"This month", {monthEdge}},
                              {"Last week", {lastWeekEdge}},
                              {"Monday", {mondayEdge}},
                              {"Today", {future}}}));
    EXPECT_EQ(engine->totalMailNumber(), 7);
}

TEST_F(MailListBands, SizeBandsHaveTheirEdgesAndOrders)
{
    const struct {
        std::int32_t size;
        int band;
    } edges[] = {{0, 0}, {25599, 0}, {25600, 1}, {102399, 1}, {102400, 2}, {511999, 2}, {512000, 3},
                 {1048575, 3}, {1048576, 4}, {5242880, 4}, {5242881, 5}, {-1, 0}};
    for (const auto &e : edges)
        EXPECT_EQ(MailListSizeBand(e.size), e.band) << e.size;

    engine->setFolder(static_cast<int>(inbox));
    const int tinyNew = addAt(inbox, 900, 25599);
    const int tinyOld = addAt(inbox, 100, 10);
    const int small = addAt(inbox, 200, 25600);
    const int medium = addAt(inbox, 300, 102400);
    const int veryLargeOld = addAt(inbox, 400, 5242880);
    const int veryLargeNew = addAt(inbox, 500, 1048576);
    const int huge = addAt(inbox, 600, 5242881);
    using Groups = std::vector<std::pair<std::string, std::vector<int>>>;

    engine->load(112);  // largest band first; inside a band smallest first
    EXPECT_EQ(list(), (Groups{{"Huge (>5M)", {huge}},
                              {"Very large (1M - 5M)", {veryLargeNew, veryLargeOld}},
                              {"Medium (100K - 500K)", {medium}},
                              {"Small (25K - 100K)", {small}},
                              {"Tiny (<25K)", {tinyOld, tinyNew}}}));
    engine->load(113);  // smallest band first; inside a band newest first
    EXPECT_EQ(list(), (Groups{{"Tiny (<25K)", {tinyNew, tinyOld}},
                              {"Small (25K - 100K)", {small}},
                              {"Medium (100K - 500K)", {medium}},
                              {"Very large (1M - 5M)", {veryLargeNew, veryLargeOld}},
                              {"Huge (>5M)", {huge}}}));
    EXPECT_TRUE(engine->isLocalGroupName());
}

TEST_F(MailListBands, AnEmptyFolderHasNoBands)
{
    now = LocalStamp(2026, 3, 22, 12);
    engine->setFolder(static_cast<int>(inbox));
    for (int code : {96, 97, 112, 113}) {
        engine->load(code);
        EXPECT_EQ(engine->groupNumber(), 0) << code;
    }
}
