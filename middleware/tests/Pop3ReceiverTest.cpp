// POP3 receiving into the store against the loopback Dovecot (POP3 with STLS
// and POP3S): whole messages into the inbox, the UIDs into today's day file,
// the notifications and work-item texts of a job, the store's refusal, the
// accounts kept in step with the account manager, and deletion on the server
// after the keep days.

#include "Pop3ReceiverFixture.h"

#include "transport/pop3/Pop3DayFiles.h"

#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

std::string message(const std::string &subject)
{
    return "From: Ann <ann@example.test>\r\nTo: bob@example.test\r\nSubject: " + subject
        + "\r\nDate: Mon, 6 Mar 2023 10:00:00 +0000\r\n\r\nThe text of " + subject + ".\r\n.a dot line\r\n";
}

std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        EXPECT_FALSE(line.empty() || line.back() != '\r') << "a line without CR LF";
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        out.push_back(line);
    }
    return out;
}

std::vector<QString> descriptions(const std::vector<Pop3Bus::Event> &events, int workId)
{
    std::vector<QString> out;
    for (const auto &e : events)
        if (e.type == kNotifyWorkItem && e.number == workId && (out.empty() || out.back() != e.description))
            out.push_back(e.description);
    return out;
}

} // namespace

class Pop3ReceiverJob : public Pop3ReceiverFixture, public ::testing::WithParamInterface<bool> {};

// Every message once into the inbox, filtered once, announced, its UID in
// today's day file; the second job takes only the new message.
TEST_P(Pop3ReceiverJob, StoresEveryMessageInTheInboxOnce)
{
    const testservers::Account me = servers().newAccount("popjob");
    for (int i = 1; i <= 3; ++i)
        servers().addMessage(me, "INBOX", message("m" + std::to_string(i)));
    const int id = addPopAccount(me, GetParam(), 30);
    const int inbox = store->GetAccountSystemFolderID(static_cast<unsigned>(id), FOLDER_TYPE_INBOX);
    start();

    ASSERT_EQ(receiver->recv(id, 0), 0);
    ASSERT_TRUE(bus.waitJobsDone(id, 1));
    std::map<std::string, std::string> stored = storedMails(id);
    ASSERT_EQ(stored.size(), 3u);
    std::set<std::string> texts;
    for (const auto &mail : stored)
        texts.insert(mail.second);
    EXPECT_EQ(texts, (std::set<std::string>{message("m1"), message("m2"), message("m3")}));
    std::vector<int> inInbox;
    ASSERT_TRUE(store->getMailsInFolder(static_cast<unsigned>(inbox), inInbox));
    EXPECT_EQ(inInbox.size(), 3u);
    EXPECT_EQ(filters.calls.size(), 3u);

    // Today's file by the fixed UTC clock, one line per stored UID.
    const std::string day = dayFolder(id) + "/2014 3 5";
    std::vector<std::string> recorded = lines(readFile(day));
    EXPECT_EQ(std::set<std::string>(recorded.begin(), recorded.end()).size(), 3u);
    for (const std::string &uid : recorded)
        EXPECT_EQ(stored.count(uid), 1u) << uid;

    // What the job posted: its item, the phases' texts, one (8,0) per mail.
    const std::vector<Pop3Bus::Event> events = bus.events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().type, kNotifyWorkItem);
    EXPECT_EQ(events.front().code, kWorkCreated);
    const int work = events.front().number;
    EXPECT_EQ(events.front().description, QStringLiteral("Waiting for the start of the task, please wait..."));
    const std::vector<QString> texts9 = descriptions(events, work);
    const std::vector<QString> expected = {
        QStringLiteral("Waiting for the start of the task, please wait..."), QStringLiteral("Downloading the list of mails, please wait..."),
        QStringLiteral("Reading the list of mails, please wait..."), QStringLiteral("The list of mails is read"),
        QStringLiteral("Receiving mail, please wait..."), QStringLiteral("Mail received")};
    EXPECT_EQ(texts9, expected);
    EXPECT_EQ(bus.of(kNotifyWorkItem, kWorkChanged).back().status, 0);
    const auto added = bus.of(kNotifySync, kSyncChanged);
    ASSERT_EQ(added.size(), 3u);
    for (const auto &e : added) {
        EXPECT_EQ(e.number, inbox);
        EXPECT_GT(e.mailId, 0);
    }
    EXPECT_EQ(bus.of(kNotifyMail, kPop3Online).size(), 1u);
    // Counts: the older mails (none), one lowering per message, the rest (none).
    const auto counts = bus.of(kNotifyUnsync, kUnsyncCountChanged);
    ASSERT_EQ(counts.size(), 5u);
    for (const auto &e : counts) {
        EXPECT_EQ(e.count.accountId, id);
        EXPECT_EQ(e.count.eventNumber, work);
        EXPECT_EQ(e.count.folderId, -1);
    }
    EXPECT_EQ(counts.front().count.count, 0);
    EXPECT_EQ(counts[1].count.count, -1);
    EXPECT_EQ(counts.back().count.count, 0);
    // The end: the count, the item, then the account's (15,33).
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[events.size() - 3].type, kNotifyUnsync);
    EXPECT_EQ(events[events.size() - 2].type, kNotifyWorkItem);
    EXPECT_EQ(events.back().type, kNotifyStored);
    EXPECT_EQ(events.back().code, kAccountMailStored);

    // Stored UIDs are skipped.
    servers().addMessage(me, "INBOX", message("m4"));
    ASSERT_EQ(receiver->recv(id, 0), 0);
    ASSERT_TRUE(bus.waitJobsDone(id, 2));
    stored = storedMails(id);
    EXPECT_EQ(stored.size(), 4u);
    EXPECT_EQ(filters.calls.size(), 4u);
    EXPECT_EQ(lines(readFile(day)).size(), 4u);
    EXPECT_EQ(servers().messages(me, "INBOX").size(), 4u); // nothing deleted within the keep days
    if (!GetParam()) {
        EXPECT_TRUE(servers().loggedInOverTls(me, "pop3"));
    }
}

INSTANTIATE_TEST_SUITE_P(PlainAndTls, Pop3ReceiverJob, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "Pop3s" : "Pop3Stls"; });

// A message the store refuses stays on the server, its UID in no day file,
// even with keep days 0; once the store takes it, it is stored and deleted.
TEST_F(Pop3ReceiverFixture, ARefusedMessageStaysOnTheServer)
{
    const testservers::Account me = servers().newAccount("poprefused");
    servers().addMessage(me, "INBOX", message("kept"));
    const int id = addPopAccount(me, false, 0);
    start();
    // No content file can be written: the store refuses every whole message.
    fs::remove_all(m_dir.path() + "/storage");
    std::ofstream(m_dir.path() + "/storage").put('x');

    ASSERT_EQ(receiver->recv(id, 0), 0);
    ASSERT_TRUE(bus.waitJobsDone(id, 1));
    EXPECT_TRUE(storedMails(id).empty());
    EXPECT_TRUE(bus.of(kNotifySync, kSyncChanged).empty());
    EXPECT_EQ(bus.of(kNotifyWorkItem, kWorkChanged).back().description,
              QStringLiteral("Mail received, 1 not received yet"));
    for (const std::string &file : pop3days::listDayFiles(dayFolder(id)))
        EXPECT_EQ(fs::file_size(file), 0u) << file;
    EXPECT_EQ(receiver->deleteJobs, 0);
    EXPECT_EQ(servers().messages(me, "INBOX").size(), 1u);

    fs::remove(m_dir.path() + "/storage");
    ASSERT_EQ(receiver->recv(id, 0), 0);
    ASSERT_TRUE(bus.waitJobsDone(id, 2));
    const auto stored = storedMails(id);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.begin()->second, message("kept"));
    ASSERT_TRUE(waitUntil([&] { return pop3days::listDayFiles(dayFolder(id)).empty(); }));
    EXPECT_TRUE(servers().messages(me, "INBOX").empty());
}

// Keep days after a job: -1 deletes the day files and nothing on the
// server; 0 deletes everything received; 3 over five days deletes the UIDs of
// the two oldest days and removes those files only.
TEST_F(Pop3ReceiverFixture, KeepDaysDecideWhatLeavesTheServer)
{
    const testservers::Account keepAll = servers().newAccount("popforever");
    const testservers::Account none = servers().newAccount("popnone");
    const testservers::Account three = servers().newAccount("popthree");
    const int keepAllId = addPopAccount(keepAll, false, -1);
    const int noneId = addPopAccount(none, true, 0);
    const int threeId = addPopAccount(three, false, 30);
    servers().addMessage(keepAll, "INBOX", message("f1"));
    servers().addMessage(none, "INBOX", message("n1"));
    servers().addMessage(none, "INBOX", message("n2"));
    start();

    ASSERT_EQ(receiver->recv(keepAllId, 0), 0);
    ASSERT_EQ(receiver->recv(noneId, 0), 0);
    ASSERT_TRUE(bus.waitJobsDone(keepAllId, 1));
    ASSERT_TRUE(bus.waitJobsDone(noneId, 1));
    EXPECT_TRUE(waitUntil([&] { return pop3days::listDayFiles(dayFolder(keepAllId)).empty(); }));
    EXPECT_EQ(servers().messages(keepAll, "INBOX").size(), 1u);
    ASSERT_TRUE(waitUntil([&] { return pop3days::listDayFiles(dayFolder(noneId)).empty(); }));
    EXPECT_TRUE(servers().messages(none, "INBOX").empty());
    EXPECT_EQ(storedMails(noneId).size(), 2u);

    // One message a day for five days, kept; then keep days 3.
    for (int day = 1; day <= 5; ++day) {
        receiver->clock = utcTime(2014, 3, day);
        servers().addMessage(three, "INBOX", message("t" + std::to_string(day)));
        ASSERT_EQ(receiver->recv(threeId, 0), 0);
        ASSERT_TRUE(bus.waitJobsDone(threeId, static_cast<size_t>(day)));
    }
    std::vector<std::string> days = pop3days::listDayFiles(dayFolder(threeId));
    ASSERT_EQ(days.size(), 5u);
    ASSERT_NO_FATAL_FAILURE(changeAccount(threeId, [&](MailAccount &account) { account.iKeepDays = 3; }));
    ASSERT_EQ(receiver->recv(threeId, 0), 0);
    ASSERT_TRUE(bus.waitJobsDone(threeId, 6));
    const std::vector<std::string> kept = {days[2], days[3], days[4]};
    ASSERT_TRUE(waitUntil([&] { return pop3days::listDayFiles(dayFolder(threeId)) == kept; }));
    EXPECT_EQ(servers().messages(three, "INBOX").size(), 3u);
    EXPECT_EQ(storedMails(threeId).size(), 5u);
    for (const auto &left : servers().messages(three, "INBOX"))
        EXPECT_TRUE(left.data.find("t1") == std::string::npos && left.data.find("t2") == std::string::npos);
}

// A changed server, port, password or SSL flag reaches the library through
// update; a synchronisation alone keeps the settings of accounts it holds.
TEST_F(Pop3ReceiverFixture, UpdateAppliesChangedSettings)
{
    const testservers::Account me = servers().newAccount("popupdate");
    servers().addMessage(me, "INBOX", message("u1"));
    // A server nothing listens on (Dovecot listens on 127.0.0.1 only).
    const int id = addPopAccount(me, false, 30, {{"密码", "wrong-password"}, {"收件服务器", "127.0.0.2"}});
    start();

    ASSERT_EQ(receiver->recv(id, 0), 0);
    ASSERT_TRUE(bus.waitFor([](const Pop3Bus::Event &e) { return e.type == kNotifyWorkItem && e.status == 2; }));
    EXPECT_EQ(bus.of(kNotifyWorkItem, kWorkChanged).back().description, QStringLiteral("The server closed the connection"));

    // The right server, still the wrong password: refused login.
    MailAccount account;
    ASSERT_EQ(manager->Get(id, account), 0);
    account.sRecServer = servers().tlsName();
    ASSERT_EQ(manager->ModifyAccount(id, account), 0);
    ASSERT_EQ(manager->Save(), 0);
    bus.clear();
    ASSERT_EQ(receiver->recv(id, 0), 0);
    ASSERT_TRUE(bus.waitFor([](const Pop3Bus::Event &e) { return e.type == kNotifyWorkItem && e.status == 2; }));
    const auto refused = bus.of(kNotifyLogin, kLoginRejected);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].login.accountId, id);
    EXPECT_EQ(refused[0].login.code, 5);
    EXPECT_EQ(refused[0].login.text, QStringLiteral("The user does not exist or the password is wrong"));

    // A record changed without a save, then a synchronisation: nothing applied.
    account.sPassword = me.password;
    ASSERT_EQ(manager->ModifyAccount(id, account), 0);
    receiver->flush();
    bus.clear();
    ASSERT_EQ(receiver->recv(id, 0), 0);
    ASSERT_TRUE(bus.waitFor([](const Pop3Bus::Event &e) { return e.type == kNotifyWorkItem && e.status == 2; }));
    EXPECT_EQ(bus.of(kNotifyLogin, kLoginRejected).size(), 1u);

    // The right password over POP3S: port and SSL flag change together (either
    // alone would fail).
    account.bRecSSL = true;
    account.iRecPort = servers().pop3sPort();
    ASSERT_EQ(manager->ModifyAccount(id, account), 0);
    ASSERT_EQ(manager->Save(), 0);
    ASSERT_EQ(receiver->recv(id, 0), 0);
    ASSERT_TRUE(bus.waitJobsDone(id, 1));
    EXPECT_EQ(storedMails(id).size(), 1u);
}

// The synchronisation: POP3 accounts enter the library once, IMAP accounts
// get their automatic timer instead, and accounts removed from the account
// manager all leave in one pass.
TEST_F(Pop3ReceiverFixture, SynchronisationFollowsTheAccountManager)
{
    std::vector<int> pops;
    for (const char *hint : {"popsync1", "popsync2", "popsync3"})
        pops.push_back(addPopAccount(servers().newAccount(hint), false, 30));
    const int imap = store->addAccountFolder("imapsync@example.test", PROTOCOL_IMAP);
    configureAccount("imapsync@example.test", "IMAP", imap, {{"定时收取间隔", "7"}});
    start();

    auto timerCalls = [&](int id) {
        int n = 0;
        for (const auto &call : manager->timers->intervals)
            n += call.first == id;
        return n;
    };
    EXPECT_EQ(timerCalls(imap), 1);
    for (int pop : pops)
        EXPECT_EQ(timerCalls(pop), 0);
    EXPECT_EQ(manager->timers->intervals.front().second, 7);
    EXPECT_EQ(receiver->recv(imap, 0), -1);
    EXPECT_TRUE(bus.events().empty()); // no work item for an account it does not hold
    receiver->flush();
    EXPECT_EQ(timerCalls(imap), 2);

    ASSERT_EQ(manager->Delete(pops[0]), 0);
    ASSERT_EQ(manager->Delete(pops[2]), 0);
    receiver->flush();
    EXPECT_EQ(receiver->list(pops[0], 5), -1);
    EXPECT_EQ(receiver->list(pops[2], 5), -1);
    EXPECT_EQ(receiver->recv(pops[1], 0), 0);
    ASSERT_TRUE(bus.waitJobsDone(pops[1], 1));
}
