/*
 * Exercises the shared table of work items: creation, lookup by id, stopping, and updates from
 * several threads. NewWorkInfo with arguments stores an item that WorkInfoAt then finds, while the
 * form without arguments only hands out an id. Items stay in the table from one test to the next,
 * so the tests work from ids and counts read at run time.
 */
#include "base/WorkInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <set>
#include <thread>
#include <utility>
#include <vector>

TEST(WorkInfoTest, ItemsAreNumberedInCreationOrderAndKeepTheirFields)
{
    // The count before creation is also the next id: with 3 items present, the new ones get 3 and
    // 4 and the count becomes 5.
    const int before = WorkInfoTotalNumber();
    const int a = NewWorkInfo(7, QStringLiteral("package"), 0, 0);
    const int b = NewWorkInfo(9, QStringLiteral("byte"), 1, 55);
    EXPECT_EQ(a, before);
    EXPECT_EQ(b, before + 1);
    EXPECT_EQ(WorkInfoTotalNumber(), before + 2);
    EXPECT_EQ(WorkInfoTotalNumberWithAccount(), WorkInfoTotalNumber());

    auto item = WorkInfoAt(b);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->workId, b);
    EXPECT_EQ(item->folderId, 9);
    EXPECT_EQ(item->kind, 1);
    EXPECT_EQ(item->mailId, 55);
    EXPECT_EQ(item->unit, QStringLiteral("byte"));
    EXPECT_EQ(item->status, 1);
    EXPECT_EQ(item->accountId, -1);

    item->setDescription(QStringLiteral("正在收取邮件"));
    // A second lookup must reach the same object, not a copy taken at creation.
    EXPECT_EQ(WorkInfoAt(b)->getDescription(), QStringLiteral("正在收取邮件"));
}

TEST(WorkInfoTest, UnknownIdsGiveNullAndStopFails)
{
    EXPECT_FALSE(WorkInfoAt(-1));
    // Ids start at 0, so the count itself is one past the last valid id.
    EXPECT_FALSE(WorkInfoAt(WorkInfoTotalNumber()));
    EXPECT_FALSE(WorkInfoAt(134217727));
    EXPECT_FALSE(StopWorkInfoByWorkID(-1));
    const int eventId = NewWorkInfo();
    EXPECT_FALSE(WorkInfoAt(eventId));
    EXPECT_NE(NewWorkInfo(), eventId);
}

TEST(WorkInfoTest, StopSetsTheFlagTheJobPolls)
{
    const int id = NewWorkInfo(1, QStringLiteral("package"), 0, 0);
    EXPECT_FALSE(WorkInfoAt(id)->isStop());
    EXPECT_TRUE(StopWorkInfoByWorkID(id));
    EXPECT_TRUE(WorkInfoAt(id)->isStop());
}

TEST(WorkInfoTest, ConcurrentCreationGivesDistinctIds)
{
    // Sized before the threads start, so each thread appends only to its own vector and no lock is
    // needed.
    std::vector<std::vector<int>> ids(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 250; ++i) {
                const int id = NewWorkInfo(t, QStringLiteral("package"), 0, 0);
                ids[t].push_back(id);
                WorkInfoAt(id)->done++;
            }
        });
    for (auto &th : threads)
        th.join();
    std::set<int> all;
    for (const auto &v : ids)
        all.insert(v.begin(), v.end());
    // 4 threads times 250 items; an id given out twice would shrink the set.
    EXPECT_EQ(all.size(), 1000u);
    for (int id : all)
        EXPECT_EQ(WorkInfoAt(id)->done, 1);
}

// An item's text and status are set together: a reader of both, on another thread, only
// ever meets a pair as it was set, whatever the writer does meanwhile; a change asked only
// from one status leaves an item in another as it was.
TEST(TaskItemTextAndStatus, AReaderMeetsOnlyThePairsSetTogether)
{
    const int id = NewWorkInfo(3, QStringLiteral("package"), 0, 0);
    const QSharedPointer<WorkInfo> item = WorkInfoAt(id);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->textAndStatus(), std::make_pair(QString(), 1));
    const std::pair<QString, int> states[] = {{QStringLiteral("running"), 1},
                                              {QStringLiteral("failed"), 2},
                                              {QStringLiteral("cancelled"), 3},
                                              {QStringLiteral("done"), 0}};
    std::atomic<bool> writing{true};
    // Only the reader touches this set until it is joined, so it needs no lock.
    std::set<std::pair<QString, int>> met;
    std::thread reader([&] {
        while (writing)
            met.insert(item->textAndStatus());
    });
    for (int round = 0; round < 20000; ++round) {
        // Each text belongs to one status, so a torn read such as "failed" with 3 matches no
        // entry.
        const auto &[text, status] = states[round % 4];
        item->setTextAndStatus(text, status);
    }
    writing = false;
    reader.join();
    // The reader may have sampled the item before the first write; erasing an absent pair does
    // nothing.
    met.erase(std::make_pair(QString(), 1));
    for (const auto &pair : met)
        EXPECT_NE(std::find(std::begin(states), std::end(states), pair), std::end(states))
            << pair.first.toStdString() << " with " << pair.second;

    // The loop ends on round 19999, which leaves "done" with 0, so the item is put back to 1 for
    // the conditional change.
    item->setTextAndStatus(QStringLiteral("running"), 1);
    EXPECT_TRUE(item->setTextAndStatusFrom(1, QStringLiteral("cancelled"), 3));
    EXPECT_EQ(item->textAndStatus(), std::make_pair(QStringLiteral("cancelled"), 3));
    // The item is now at 3, not 1, so the text must stay "cancelled" even though the requested
    // status equals the current one.
    EXPECT_FALSE(item->setTextAndStatusFrom(1, QStringLiteral("stopped"), 3));
    EXPECT_EQ(item->textAndStatus(), std::make_pair(QStringLiteral("cancelled"), 3));
    EXPECT_EQ(item->status, 3);
    EXPECT_EQ(item->getDescription(), QStringLiteral("cancelled"));
}
