// POP3 receiving under failure: a receiving process killed at each step of
// storing a message loses nothing and stores nothing twice, even with keep
// days 0; and no password reaches a log or stderr.

#include "Pop3ReceiverFixture.h"

#include "store/ArrivalSteps.h"
#include "transport/pop3/CPop3Reciver.h"
#include "transport/pop3/Pop3DayFiles.h"

#include "testsupport/LogCapture.h"
#include "testsupport/HangLimit.h"

#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string message(int n)
{
    return "From: a@example.test\r\nSubject: crash " + std::to_string(n) + "\r\n\r\nbody " + std::to_string(n)
        + "\r\n";
}

// Where the child kills itself, on the second message it is handed.
enum class Kill { HandedOver, ContentWritten, RecordCommitted, UidRecorded };

Kill g_kill = Kill::HandedOver;
std::atomic<int> g_handed{0};

void popStep(CPop3Reciver::StoreStep step)
{
    if (step == CPop3Reciver::StoreStep::HandedOver && ++g_handed == 2 && g_kill == Kill::HandedOver)
        ::raise(SIGKILL);
    if (step == CPop3Reciver::StoreStep::UidRecorded && g_handed == 2 && g_kill == Kill::UidRecorded)
        ::raise(SIGKILL);
}

void storeStep(ArrivalStep step, size_t)
{
    if (g_handed != 2)
        return;
    if ((step == ArrivalStep::Durable && g_kill == Kill::ContentWritten)
        || (step == ArrivalStep::Committed && g_kill == Kill::RecordCommitted))
        ::raise(SIGKILL);
}

} // namespace

class Pop3ReceiverKills : public Pop3ReceiverFixture {
protected:
    // A receive job of the account in a child process that kills itself at that step on the
    // second message; the store is open again afterwards.
    void receiveKilledAt(int id, Kill kill)
    {
        // Nothing runs yet but this thread: the child starts its own.
        runKilledInChild([&] {
            g_kill = kill;
            SetArrivalStepHook(storeStep);
            CPop3Reciver::setStoreStepHook(popStep);
            start();
            receiver->recv(id, 0);
            std::this_thread::sleep_for(testsupport::kHangLimit);  // until the step's kill
        });
    }
};

class Pop3ReceiverCrash : public Pop3ReceiverKills, public ::testing::WithParamInterface<Kill> {};
class Pop3DayFileRepair : public Pop3ReceiverKills {};

TEST_P(Pop3ReceiverCrash, DeletionNeverPrecedesTheLocalCopy)
{
    const testservers::Account me = servers().newAccount("popcrash");
    for (int i = 1; i <= 3; ++i)
        servers().addMessage(me, "INBOX", message(i));
    const int id = addPopAccount(me, false, 0);

    ASSERT_NO_FATAL_FAILURE(receiveKilledAt(id, GetParam()));

    // The next job and its clean-up.
    start();
    ASSERT_EQ(receiver->recv(id, 0), 0);
    ASSERT_TRUE(bus.waitJobsDone(id, 1));
    ASSERT_TRUE(waitUntil([&] { return receiver->deleteJobs > 0 && receiver->pending(id).empty(); }));

    const std::map<std::string, std::string> stored = storedMails(id);
    EXPECT_EQ(stored.size(), 3u);
    std::set<std::string> texts;
    for (const auto &mail : stored)
        texts.insert(mail.second);
    EXPECT_EQ(texts, (std::set<std::string>{message(1), message(2), message(3)}));
    // A message stored but not yet recorded gets its line from the next job.
    EXPECT_TRUE(servers().messages(me, "INBOX").empty());
}

INSTANTIATE_TEST_SUITE_P(EveryStep, Pop3ReceiverCrash,
                         ::testing::Values(Kill::HandedOver, Kill::ContentWritten, Kill::RecordCommitted,
                                           Kill::UidRecorded),
                         [](const auto &info) {
                             switch (info.param) {
                             case Kill::HandedOver: return "MessageHandedOver";
                             case Kill::ContentWritten: return "ContentFileWritten";
                             case Kill::RecordCommitted: return "RecordCommitted";
                             case Kill::UidRecorded: return "DayFileLineWritten";
                             }
                             return "";
                         });

// Killed after the commit of the second message and before its day-file line: the next job
// writes the line, and once the keep days are 0 the following delete job removes the message
// from the server. The stored copies stay whole.
TEST_F(Pop3DayFileRepair, KilledBeforeTheLineTheNextJobWritesIt)
{
    const testservers::Account me = servers().newAccount("poprepair");
    for (int i = 1; i <= 3; ++i)
        servers().addMessage(me, "INBOX", message(i));
    const int id = addPopAccount(me, false, 5);

    ASSERT_NO_FATAL_FAILURE(receiveKilledAt(id, Kill::RecordCommitted));

    const auto listed = [&] {
        std::vector<std::string> uids;
        for (const std::string &file : pop3days::listDayFiles(dayFolder(id)))
            pop3days::readUids(file, uids);
        return std::set<std::string>(uids.begin(), uids.end());
    };
    std::map<std::string, std::string> stored = storedMails(id);
    ASSERT_EQ(stored.size(), 2u);
    std::set<std::string> storedUids;
    for (const auto &mail : stored)
        storedUids.insert(mail.first);
    EXPECT_EQ(listed().size(), 1u) << "the second message has no line yet";

    start();
    ASSERT_EQ(receiver->recv(id, 0), 0);
    ASSERT_TRUE(bus.waitJobsDone(id, 1));
    stored = storedMails(id);
    ASSERT_EQ(stored.size(), 3u);
    for (const auto &mail : stored)
        storedUids.insert(mail.first);
    EXPECT_EQ(listed(), storedUids) << "every stored message has its line";
    EXPECT_EQ(servers().messages(me, "INBOX").size(), 3u) << "kept 5 days";

    ASSERT_NO_FATAL_FAILURE(changeAccount(id, [&](MailAccount &account) { account.iKeepDays = 0; }));
    ASSERT_EQ(receiver->recv(id, 0), 0);
    ASSERT_TRUE(bus.waitJobsDone(id, 2));
    ASSERT_TRUE(waitUntil([&] { return receiver->deleteJobs > 0 && receiver->pending(id).empty(); }));
    EXPECT_TRUE(servers().messages(me, "INBOX").empty());
    std::set<std::string> texts;
    for (const auto &mail : storedMails(id))
        texts.insert(mail.second);
    EXPECT_EQ(texts, (std::set<std::string>{message(1), message(2), message(3)}));
}

namespace {

std::string filesBelow(const std::string &folder)
{
    std::string all;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (!it->is_regular_file())
            continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        all += text.str();
    }
    return all;
}

} // namespace

TEST_F(Pop3ReceiverFixture, PasswordsReachNoLogAndNoStderr)
{
    const std::string right = "Pw-Marker-Right-5q8Z";
    const std::string wrong = "Pw-Marker-Wrong-3k7Y";
    const testservers::Account me = servers().newAccount("popsecret", right);
    servers().addMessage(me, "INBOX", message(1));
    testsupport::LogCapture log;
    ::testing::internal::CaptureStderr();
    const int id = addPopAccount(me, false, 0, {{"密码", wrong}});
    start();
    ASSERT_EQ(receiver->recv(id, 0), 0);
    ASSERT_TRUE(bus.waitFor([](const Pop3Bus::Event &e) { return e.type == kNotifyLogin; }));
    ASSERT_NO_FATAL_FAILURE(changeAccount(id, [&](MailAccount &account) { account.sPassword = right; }));
    ASSERT_EQ(receiver->recv(id, 0), 0);
    ASSERT_TRUE(bus.waitJobsDone(id, 1));
    ASSERT_TRUE(waitUntil([&] { return receiver->deleteJobs > 0 && receiver->pending(id).empty(); }));
    receiver.reset();
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(storedMails(id).size(), 1u);
    const std::string logged = log.text();
    EXPECT_NE(logged.find("CPop3Reciver"), std::string::npos) << "the receiver's log was not captured";
    const char *serversFolder = std::getenv("ORVANA_TEST_SERVERS");
    const std::string serverLogs = serversFolder ? filesBelow(std::string(serversFolder) + "/log") : std::string();
    for (const std::string &secret : {right, wrong}) {
        EXPECT_EQ(logged.find(secret), std::string::npos) << secret;
        EXPECT_EQ(err.find(secret), std::string::npos) << secret;
        EXPECT_EQ(serverLogs.find(secret), std::string::npos) << secret;
    }
}
