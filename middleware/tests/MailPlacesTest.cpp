// The mail list's places by id, in both of their forms: ids close together
// (one table indexed by id) and ids far apart (a table sorted by id).

#include "mail/imaillist/MailPlaces.h"

#include <gtest/gtest.h>

namespace {

// Numbers the groups as the engine does, from the count before each is added: the first gets -10,
// the second -11.
std::vector<MailListGroup> PlaceGroups(const std::vector<std::vector<int>> &ids)
{
    std::vector<MailListGroup> groups;
    for (const auto &mails : ids) {
        MailListGroup g;
        g.id = -(10 + static_cast<int>(groups.size()));
        g.mails = mails;
        groups.push_back(g);
    }
    return groups;
}

} // namespace

TEST(MailPlaces, FindsEveryMailsFirstPlaceAndForgetsErasedOnes)
{
    const struct {
        const char *name;
        std::vector<std::vector<int>> groups;
        int absent;
    } cases[] = {
        {"ids close together", {{7, 5, 9}, {6, 8}}, 4},
        {"ids far apart", {{2000000000, 3}, {1000000, 17}}, 18},
        {"one mail", {{42}}, 41},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MailPlaces places;
        // The groups are a temporary that dies with this statement, so the lookups below work only
        // if build() keeps what it needs itself.
        places.build(PlaceGroups(c.groups));
        for (std::size_t g = 0; g < c.groups.size(); ++g)
            for (std::size_t i = 0; i < c.groups[g].size(); ++i) {
                const MailPlace *place = places.find(c.groups[g][i]);
                ASSERT_NE(place, nullptr) << c.groups[g][i];
                EXPECT_EQ(place->group, static_cast<int>(g));
                EXPECT_EQ(place->position, static_cast<int>(i));
            }
        EXPECT_EQ(places.find(c.absent), nullptr);
        // Probes below and above the stored ids; an index computed from the lowest id must be
        // checked against the table's bounds here.
        EXPECT_EQ(places.find(-1), nullptr);
        EXPECT_EQ(places.find(2147483647), nullptr);

        const int gone = c.groups[0][0];
        // Writes through the returned pointer: find() must hand out the stored entry, not a copy,
        // for the 9 to be seen again below.
        places.find(c.groups.back().back())->position = 9;  // kept as the engine changes it
        places.erase(gone);
        // Erasing an id that is already gone must do nothing.
        places.erase(gone);
        EXPECT_EQ(places.find(gone), nullptr);
        if (c.groups[0].size() > 1) {
            EXPECT_NE(places.find(c.groups[0][1]), nullptr);
        }
        // With a single mail, 42 is both the first and the last id, so the changed entry was the
        // one erased.
        if (c.groups.back().back() != gone) {
            EXPECT_EQ(places.find(c.groups.back().back())->position, 9);
        }
        places.clear();
        EXPECT_EQ(places.find(c.groups.back().back()), nullptr);
    }
}

TEST(MailPlaces, AMailListedTwiceKeepsItsFirstPlace)
{
    // The second group mirrors the first: 4 stands at group 0, position 1 and again at group 1,
    // position 0, and the earlier must win. The wide gap in the other set covers the sorted form.
    for (const auto &ids : {std::vector<std::vector<int>>{{3, 4}, {4, 3}},
                            std::vector<std::vector<int>>{{5, 900000000}, {900000000, 5}}}) {
        MailPlaces places;
        places.build(PlaceGroups(ids));
        EXPECT_EQ(places.find(ids[0][1])->group, 0);
        EXPECT_EQ(places.find(ids[0][1])->position, 1);
    }
}
