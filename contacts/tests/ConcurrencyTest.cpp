/*
 * Runs two writers and one reader against the same operator at once, then checks that the counts
 * add up, both before and after a restart. The threads report failures through an atomic flag, and
 * the main thread asserts on it once they are joined.
 */
#include "ABFixture.h"

#include <atomic>
#include <thread>

// The core's threads use the one operator at once: each call runs on its own
// connection and sees whole operations only.
TEST_F(ABFixture, TwoThreadsAddAndSearchAtOnce)
{
    constexpr int kPerThread = 150;
    std::atomic<bool> failed{false};
    std::atomic<int> searches{0};

    auto writer = [&](const std::string &prefix) {
        for (int i = 0; i < kPerThread; ++i) {
            CContactInfoTb c;
            c.ContactName = prefix + std::to_string(i);
            // Prefix and number make each address distinct, because AddLocalContact skips a
            // contact whose address exactly one row already has.
            c.ContactMailAddress = prefix + std::to_string(i) + "@example.org";
            c.dept_id = {1};
            if (!ab->AddLocalContact(c) || c.ContactID <= 0)
                failed = true;
        }
    };
    std::atomic<bool> writing{true};
    auto reader = [&] {
        size_t last = 0;
        while (writing) {
            std::list<CContactInfoTb> found;
            std::vector<unsigned> ids;
            QList<QString> groups;
            if (!ab->SearchContact("example", found) || !ab->getFolderRosterIdByNameSort(1, "", ids, groups))
                failed = true;
            if (found.size() < last) // contacts never disappear
                failed = true;
            last = found.size();
            ++searches;
        }
    };

    std::thread r(reader);
    std::thread w1(writer, "张");
    std::thread w2(writer, "li");
    w1.join();
    w2.join();
    // Cleared only after both writers are joined, so the reader searches during the whole write
    // phase and then leaves its loop; joining the reader before this would never return.
    writing = false;
    r.join();

    EXPECT_FALSE(failed);
    EXPECT_GT(searches.load(), 0);
    unsigned count = 0;
    EXPECT_TRUE(ab->GetAllLocalContact(count));
    EXPECT_EQ(count, 2u * kPerThread);
    std::vector<unsigned> ids;
    QList<QString> groups;
    EXPECT_TRUE(ab->getFolderRosterIdByNameSort(1, "", ids, groups));
    EXPECT_EQ(ids.size(), 2u * kPerThread);

    restart();
    EXPECT_TRUE(ab->GetAllLocalContact(count));
    EXPECT_EQ(count, 2u * kPerThread);
}
