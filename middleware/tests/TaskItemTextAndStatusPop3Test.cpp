// A POP3 receive's work item as the task list reads it, against the loopback Dovecot: a job
// that receives, one refused at login and one cancelled each end with the text of their own
// state, and no reader meets a status beside another state's text.

#include "Pop3ReceiverFixture.h"
#include "TaskItemWatch.h"

#include <condition_variable>
#include <mutex>

namespace taskitempop3 {

std::string message(const std::string &subject)
{
    return "From: Ann <ann@example.test>\r\nTo: bob@example.test\r\nSubject: " + subject + "\r\n\r\nThe text.\r\n";
}

// Holds the account's thread in the filter of the next mail until released, so that a job
// queued behind the one storing it is still waiting when it is cancelled.
class HeldFilter : public FakeFilterRule {
public:
    int FilterWithSingleMail(int &folderId, unsigned mailId, const std::string &sender, const std::string &receiver,
                             const std::string &subject, unsigned size) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_held = true;
        m_changed.notify_all();
        m_changed.wait_for(lock, testsupport::kHangLimit, [this] { return m_released; });
        lock.unlock();
        return FakeFilterRule::FilterWithSingleMail(folderId, mailId, sender, receiver, subject, size);
    }
    bool waitHeld()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, testsupport::kHangLimit, [this] { return m_held; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_released = false;
};

class TaskItemTextAndStatusPop3 : public Pop3ReceiverFixture {
protected:
    // The job's item, started now; its number.
    int receive(int accountId)
    {
        const size_t before = bus.of(kNotifyWorkItem, kWorkCreated).size();
        EXPECT_EQ(receiver->recv(accountId, 0), 0);
        const auto created = bus.of(kNotifyWorkItem, kWorkCreated);
        return created.size() > before ? created.back().number : -1;
    }
    bool ended(int workId)
    {
        return waitUntil([&] { return WorkInfoAt(workId) && WorkInfoAt(workId)->status != kWorkRunning; });
    }
    static TaskItemWatch::Pair end(const TaskItemWatch &watch, int workId)
    {
        const std::vector<TaskItemWatch::Pair> seen = watch.notified(workId);
        return seen.empty() ? TaskItemWatch::Pair(QString(), -1) : seen.back();
    }
};

TEST_F(TaskItemTextAndStatusPop3, EveryEndCarriesItsOwnText)
{
    TaskItemWatch watch;
    const testservers::Account me = servers().newAccount("poptext");
    servers().addMessage(me, "INBOX", message("m1"));
    const int id = addPopAccount(me, false, 30);
    testservers::Account wrong = servers().newAccount("poptextpw");
    wrong.password += "-wrong";
    const int refusedAccount = addPopAccount(wrong, false, 30);
    start();

    const int received = receive(id);
    ASSERT_TRUE(bus.waitJobsDone(id, 1));
    ASSERT_TRUE(ended(received));

    const int refused = receive(refusedAccount);
    ASSERT_TRUE(ended(refused));

    // A job cancelled while it waits behind one that is storing a mail.
    servers().addMessage(me, "INBOX", message("m2"));
    {
        HeldFilter held;
        const int storing = receive(id);
        ASSERT_TRUE(held.waitHeld());
        const int cancelled = receive(id);
        receiver->cancel(id, cancelled);
        held.release();
        ASSERT_TRUE(bus.waitJobsDone(id, 2));
        ASSERT_TRUE(ended(storing));
        ASSERT_TRUE(ended(cancelled));
        EXPECT_EQ(end(watch, storing), TaskItemWatch::Pair("Mail received", kWorkDone));
        // The pop3 library's "cancelled" report ends the item as done, with its own text.
        EXPECT_EQ(end(watch, cancelled), TaskItemWatch::Pair("Cancelled", kWorkDone));
    }

    watch.stop();
    EXPECT_EQ(end(watch, received), TaskItemWatch::Pair("Mail received", kWorkDone));
    const TaskItemWatch::Pair refusal = end(watch, refused);
    EXPECT_EQ(refusal.second, kWorkFailed);
    EXPECT_FALSE(refusal.first.isEmpty());
    EXPECT_EQ(watch.mixed(), std::vector<std::string>());
    EXPECT_GT(watch.readPairs(), 0u);
}

} // namespace taskitempop3
