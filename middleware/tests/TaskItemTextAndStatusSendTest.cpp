// A send's work item as the task list reads it, against the loopback SMTP sink: a mail sent,
// one refused, one stopped while queued and one stopped while its transfer runs each end
// with the text of their own state, and no reader meets a status beside another state's text.

#include "SendFixture.h"
#include "TaskItemWatch.h"

#include "kelvane/IWork.h"

namespace taskitemsend {

class TaskItemTextAndStatusSend : public SendFixture {
protected:
    // The item's last notified text and status.
    TaskItemWatch::Pair endOf(const TaskItemWatch &watch, int mailId)
    {
        const std::vector<int> items = worksOf(mailId);
        if (items.empty())
            return {QString(), -1};
        const std::vector<TaskItemWatch::Pair> seen = watch.notified(items.back());
        return seen.empty() ? TaskItemWatch::Pair(QString(), -1) : seen.back();
    }
};

TEST_F(TaskItemTextAndStatusSend, EveryEndCarriesItsOwnText)
{
    TaskItemWatch watch;
    const Sender me = newSender(false);

    const int sent = newDraft(me, {"a@example.test"});
    ASSERT_EQ(sender->send(static_cast<int>(me.id), sent, QString(), 0), 0);
    finish({sent});

    const Sender closed = newSender(false, "closed");
    services.accounts[static_cast<int>(closed.id)].iSendPort = closedPort();
    const int refused = newDraft(closed, {"b@example.test"});
    ASSERT_EQ(sender->send(static_cast<int>(closed.id), refused, QString(), 0), 0);
    finish({refused});

    // Stopped from the task list while queued behind another.
    const int first = newDraft(me, {"c@example.test"});
    const int queued = newDraft(me, {"d@example.test"});
    services.holdNextLookup();
    ASSERT_EQ(sender->send(static_cast<int>(me.id), first, QString(), 0), 0);
    services.waitHeld();
    ASSERT_EQ(sender->send(static_cast<int>(me.id), queued, QString(), 0), 0);
    IWork::instance()->stop(worksOf(queued).back(), false);
    services.release();
    finish({first, queued});

    // Stopped from the task list while its transfer runs (large enough to be running).
    const std::string path = writeFile("big.bin", std::string(8 * 1024 * 1024, 'q'));
    const int running = newDraft(me, {"e@example.test"}, {}, {}, "big", "<p>big</p>", {QString::fromStdString(path)});
    const int lookups = services.lookups;
    ASSERT_EQ(sender->send(static_cast<int>(me.id), running, QString(), 0), 0);
    ASSERT_TRUE(testsupport::pollUntil([&] { return services.lookups > lookups; }));
    IWork::instance()->stop(worksOf(running).back(), false);
    finish({running});

    watch.stop();
    EXPECT_EQ(endOf(watch, sent), TaskItemWatch::Pair("mail send success", kWorkDone));
    EXPECT_EQ(endOf(watch, refused), TaskItemWatch::Pair("mail send error", kWorkFailed));
    // Only a batch's last item ends it: the first keeps its running text and status.
    EXPECT_EQ(endOf(watch, first), TaskItemWatch::Pair("Sending mail 1 of 1", kWorkRunning));
    EXPECT_EQ(endOf(watch, queued), TaskItemWatch::Pair("You canceled the task.", kWorkCancelled));
    EXPECT_EQ(endOf(watch, running), TaskItemWatch::Pair("You canceled the task.", kWorkCancelled));
    EXPECT_EQ(watch.mixed(), std::vector<std::string>());
    EXPECT_GT(watch.readPairs(), 0u);
}

} // namespace taskitemsend
