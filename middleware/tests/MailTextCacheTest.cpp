// The cache of rendered bodies: direct-mapped slots, and put/get from
// several threads at once (run under ASan and TSan builds).

#include "MailFacadeFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST(MailTextCacheSlots, IdsMapToTheirSlotAndAPutOverwritesTheSlot)
{
    TestTextCache cache;
    EXPECT_EQ(CMailTextCache::slotOf(1234), 34u);
    EXPECT_EQ(CMailTextCache::slotOf(-1), 95u);

    cache.put(1234, "UTF-8", "<p>1234</p>");
    cache.put(-1, "GBK", "<p>minus</p>");
    CMailTextCache::Slot slot;
    ASSERT_TRUE(cache.get(1234, slot));
    EXPECT_EQ(slot.html, QByteArray("<p>1234</p>"));
    EXPECT_EQ(slot.charset, "UTF-8");
    ASSERT_TRUE(cache.get(-1, slot));
    EXPECT_EQ(slot.charset, "GBK");

    // 34 shares the slot of 1234: a put of 34 drops 1234.
    cache.put(34, "", "<p>34</p>");
    EXPECT_FALSE(cache.get(1234, slot));
    ASSERT_TRUE(cache.get(34, slot));
    EXPECT_EQ(slot.html, QByteArray("<p>34</p>"));
    EXPECT_EQ(slot.charset, "");
}

TEST(MailTextCacheSlots, FreshSlotsHoldMailZeroOnly)
{
    TestTextCache cache;
    CMailTextCache::Slot slot;
    slot.charset = "untouched";
    EXPECT_FALSE(cache.get(100, slot));
    EXPECT_EQ(slot.charset, "untouched");
    ASSERT_TRUE(cache.get(0, slot));
    EXPECT_TRUE(slot.html.isEmpty());
    EXPECT_TRUE(slot.charset.isEmpty());
}

// Body threads put while the GUI reads: every read sees a whole slot, the
// html and charset of one put, never a mix.
TEST(MailTextCacheThreads, ConcurrentPutAndGetSeeWholeSlots)
{
    TestTextCache cache;
    std::atomic<bool> mixed{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&cache, t] {
            for (int i = 0; i < 2000; ++i) {
                const int id = (i % 7) * 100 + 5;  // all in slot 5
                const QByteArray html = QByteArray::number(id) + QByteArray(64 + t * 32, 'x');
                cache.put(id, QString::number(id), html);
            }
        });
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&cache, &mixed] {
            for (int i = 0; i < 2000; ++i) {
                const int id = (i % 7) * 100 + 5;
                CMailTextCache::Slot slot;
                if (!cache.get(id, slot))
                    continue;
                if (slot.mailId != id || slot.charset != QString::number(id) ||
                    !slot.html.startsWith(QByteArray::number(id)))
                    mixed = true;
            }
        });
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_FALSE(mixed);
}
