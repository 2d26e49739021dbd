// An IMAP receive's work item as the task list reads it, against the loopback Dovecot: a pass
// that receives, one refused at login, one whose server is not there and one stopped each end
// with the text of their own state, and no reader meets a status beside another state's text.

#include "ImapReceiveFixture.h"
#include "TaskItemWatch.h"

namespace taskitemimap {

class TaskItemTextAndStatusImap : public ImapReceiveFixture {
protected:
    // The last item's last notified text and status.
    TaskItemWatch::Pair end(const TaskItemWatch &watch)
    {
        const QSharedPointer<WorkInfo> item = lastWork();
        if (!item)
            return {QString(), -1};
        const std::vector<TaskItemWatch::Pair> seen = watch.notified(item->workId);
        return seen.empty() ? TaskItemWatch::Pair(QString(), -1) : seen.back();
    }
};

TEST_F(TaskItemTextAndStatusImap, EveryEndCarriesItsOwnText)
{
    TaskItemWatch watch;
    const testservers::Account who = servers.newAccount("itemtext");
    const int id = accountWithInbox(who, 3);
    EXPECT_EQ(pass(id), 0);
    EXPECT_EQ(end(watch), TaskItemWatch::Pair("", kWorkDone));

    const int refused = addServerAccount(servers.newAccount("itemtextpw"), "wrong");
    EXPECT_EQ(pass(refused), -1);
    EXPECT_EQ(end(watch), TaskItemWatch::Pair("Password Error!Please change your password", kWorkFailed));

    const int nowhere = addAccount("nowhere@example.test", "IMAP", unreachable());
    store->SetImapNumControl(static_cast<unsigned>(nowhere), 0);
    restartManager();
    EXPECT_EQ(pass(nowhere), -1);
    EXPECT_EQ(end(watch),
              TaskItemWatch::Pair("Receiving failed: please check your settings and the network", kWorkFailed));

    // Stopped (the core's stop, a removed account): it ends failed, not still receiving.
    servers.addMessage(who, "INBOX", message("m4"));
    WorkerStop stop;
    stop.stop();
    EXPECT_EQ(ImapReceivePass(id, stop), -1);
    EXPECT_EQ(end(watch),
              TaskItemWatch::Pair("Receiving failed: please check your settings and the network", kWorkFailed));

    ASSERT_TRUE(TransportWorkers::instance().waitIdle(testsupport::kHangLimit));
    watch.stop();
    EXPECT_EQ(watch.mixed(), std::vector<std::string>());
    EXPECT_GT(watch.readPairs(), 0u);
}

} // namespace taskitemimap
