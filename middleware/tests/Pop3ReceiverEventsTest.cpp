// What one POP3 account's handler does with each report of the pop3 library:
// the exception codes, the receive types, the statistics rendezvous, the
// delete job's report and the answer which UIDs are stored.

#include "Pop3ReceiverFixture.h"

#include "transport/pop3/CPop3Reciver.h"
#include "transport/pop3/CPop3StatEvent.h"
#include "transport/pop3/Pop3DayFiles.h"


#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The work item's status at the moment (0,18) is posted.
struct StatusAtLogin {
    int workId = -1;
    int status = -1;
};

void statusAtLogin(int code, void *, void *context)
{
    auto *seen = static_cast<StatusAtLogin *>(context);
    if (code == kLoginRejected)
        seen->status = WorkInfoAt(seen->workId)->status;
}

} // namespace

class Pop3ReceiverEvents : public Pop3ReceiverFixture {
protected:
    void SetUp() override
    {
        Pop3ReceiverFixture::SetUp();
        id = addPopAccount(servers().newAccount("popevents"), false, 30);
        start();
        receiver->holdDeletes = true;
        handler = std::make_unique<CPop3Reciver>(receiver.get(), id);
    }

    // A work item as a receive job starts with.
    int newItem()
    {
        const int work = NewWorkInfo(id, "package", 0, 0);
        WorkInfoAt(work)->setDescription("before");
        return work;
    }

    long report(int work, int type, const void *data, long size)
    {
        return handler->Email_receive_callback(work, type, const_cast<void *>(data), size, std::string());
    }

    std::vector<std::string> order()
    {
        std::vector<std::string> out;
        for (const auto &e : bus.events())
            out.push_back(std::to_string(e.type) + "," + std::to_string(e.code));
        return out;
    }

    int id = 0;
    std::unique_ptr<CPop3Reciver> handler;
};

TEST_F(Pop3ReceiverEvents, ExceptionCodesTable)
{
    struct Case {
        int code;
        int status;
        const char *text;
    };
    const Case cases[] = {
        {LNK_ERROR, 2, "The server closed the connection"},   {VERITIFY_URL, 2, "Wrong server address"},
        {VERITIFY_USC, 2, "The server address does not match the mail address"}, {VERITIFY_USCA, 2, "The user does not exist or the password is wrong"},
        {LOGOUT_FAILD, 2, "Logging out failed: please check the network connection"}, {REVC_FAILD_TOTAL, 2, "Reading the list of mails failed"},
        {CANCEL_OK, 0, "Cancelled"},            {REVC_INTRGRITY, 1, "before"},
        {DEL_FAILD, 1, "before"},                       {99, 1, "before"},
    };
    StatusAtLogin seen;
    AddNotify(kNotifyLogin, statusAtLogin, &seen);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        for (const bool notify : {false, true}) {
            const int work = newItem();
            seen.workId = work;
            bus.clear();
            handler->m_bNotify = notify;
            handler->Email_excption_callback(work, c.code, "server text");
            const QSharedPointer<WorkInfo> item = WorkInfoAt(work);
            if (!notify) {
                // With the flag clear only the item's change is posted.
                EXPECT_EQ(order(), (std::vector<std::string>{"9,37"}));
                EXPECT_EQ(item->status, 1);
                EXPECT_EQ(item->getDescription(), "before");
                continue;
            }
            EXPECT_EQ(item->status, c.status);
            EXPECT_EQ(item->getDescription(), QString::fromUtf8(c.text));
            if (c.code == VERITIFY_USCA) {
                EXPECT_EQ(order(), (std::vector<std::string>{"0,18", "9,37"}));
                EXPECT_EQ(seen.status, 1) << "(0,18) comes before the item fails";
                const auto login = bus.of(kNotifyLogin, kLoginRejected).at(0).login;
                EXPECT_EQ(login.accountId, id);
                EXPECT_EQ(login.code, 5);
                EXPECT_EQ(login.text, QStringLiteral("The user does not exist or the password is wrong"));
            } else {
                EXPECT_EQ(order(), (std::vector<std::string>{"9,37"}));
            }
            EXPECT_EQ(bus.events().back().number, work);
        }
    }
    DeleteNotify(statusAtLogin, &seen);

    // A job without item (the library's own) still posts; nothing breaks.
    bus.clear();
    handler->m_bNotify = true;
    handler->Email_excption_callback(-1, LNK_ERROR, "x");
    EXPECT_EQ(order(), (std::vector<std::string>{"9,37"}));
}

TEST_F(Pop3ReceiverEvents, ReceiveTypesTable)
{
    handler->m_bNotify = true;
    const int work = newItem();

    // Type 2: the older count; with size 0 the list is read.
    const int32_t older = 4;
    EXPECT_EQ(report(work, RECV_UNRECEIVED, &older, 0), 0);
    EXPECT_EQ(order(), (std::vector<std::string>{"10,30", "9,37"}));
    EXPECT_EQ(bus.events()[0].count.count, 4);
    EXPECT_EQ(bus.events()[0].count.eventNumber, work);
    EXPECT_EQ(bus.events()[0].count.folderId, -1);
    EXPECT_EQ(WorkInfoAt(work)->getDescription(), QStringLiteral("The list of mails is read"));
    bus.clear();
    EXPECT_EQ(report(work, RECV_UNRECEIVED, &older, 3), 3);
    EXPECT_EQ(order(), (std::vector<std::string>{"10,30"}));
    bus.clear();
    handler->m_bNotify = false;
    report(work, RECV_UNRECEIVED, &older, 0);
    EXPECT_TRUE(order().empty());
    handler->m_bNotify = true;

    // Type 3: the phase's text; another phase keeps it.
    const struct {
        int32_t phase;
        const char *text;
    } phases[] = {{0, "Downloading the list of mails, please wait..."}, {1, "Reading the list of mails, please wait..."},
                  {2, "Receiving mail, please wait..."}, {7, "Receiving mail, please wait..."}};
    for (const auto &p : phases) {
        bus.clear();
        report(work, RECV_PHASE, &p.phase, sizeof p.phase);
        EXPECT_EQ(WorkInfoAt(work)->getDescription(), QString::fromUtf8(p.text));
        EXPECT_EQ(order(), (std::vector<std::string>{"9,37"}));
    }

    // Type 4 of a count job: the count record only.
    bus.clear();
    const int32_t remaining = 2;
    report(work, RECV_DONE, &remaining, -1);
    EXPECT_EQ(order(), (std::vector<std::string>{"10,30"}));
    EXPECT_EQ(bus.events()[0].count.count, 2);
    // Type 4 of a receive job: the count, the item, the account, today's file.
    bus.clear();
    report(work, RECV_DONE, &remaining, 1);
    EXPECT_EQ(order(), (std::vector<std::string>{"10,30", "9,37", "15,33"}));
    EXPECT_EQ(bus.events()[2].number, id);
    EXPECT_EQ(WorkInfoAt(work)->status, 0);
    EXPECT_EQ(WorkInfoAt(work)->getDescription(), QStringLiteral("Mail received, 2 not received yet"));
    EXPECT_TRUE(fs::exists(dayFolder(id) + "/2014 3 5"));

    // Types 3 and 4 of an account deleted meanwhile do nothing.
    CPop3Reciver gone(receiver.get(), 9999);
    gone.m_bNotify = true;
    bus.clear();
    const int32_t phase = 2;
    gone.Email_receive_callback(work, RECV_PHASE, const_cast<int32_t *>(&phase), 4, "");
    gone.Email_receive_callback(work, RECV_DONE, const_cast<int32_t *>(&remaining), 1, "");
    EXPECT_TRUE(order().empty());
    EXPECT_FALSE(fs::exists(dayFolder(9999)));

    // Types 7 and 8 answer the statistics rendezvous; a list is read only
    // as far as its stated count; a failed statistics job wakes it with nothing.
    CPop3StatEvent *stat = CPop3StatEvent::instance();
    stat->reset();
    const uint32_t words[2] = {0x10, 0x1};
    report(-1, RECV_STAT, words, 3);
    ASSERT_TRUE(stat->wait(std::chrono::milliseconds(0)));
    EXPECT_EQ(stat->count(), 3);
    EXPECT_EQ(stat->size(), 0x100000010ull);
    stat->reset();
    EXPECT_FALSE(stat->wait(std::chrono::milliseconds(10)));
    const uint64_t entries[6] = {1, 100, 2, 250, 3, uint64_t(1) << 62};
    report(-1, RECV_LIST, entries, 2);
    ASSERT_TRUE(stat->wait(std::chrono::milliseconds(0)));
    EXPECT_EQ(stat->count(), 2);
    EXPECT_EQ(stat->size(), 350u);
    stat->reset();
    handler->m_bNotify = false;
    handler->Email_excption_callback(-1, STAT_FAILD, "no answer");
    ASSERT_TRUE(stat->wait(std::chrono::milliseconds(0)));
    EXPECT_EQ(stat->count(), 0);
    EXPECT_EQ(stat->size(), 0u);
    stat->reset();
}

// The delete job's report removes the pending days and writes the UIDs it
// hands back into the oldest path; a second account's report leaves them.
TEST_F(Pop3ReceiverEvents, DeleteReportGoesToItsOwnAccountsDays)
{
    ASSERT_NO_FATAL_FAILURE(changeAccount(id, [&](MailAccount &account) { account.iKeepDays = 3; }));
    const std::string folder = receiver->mailListPath(id);
    std::vector<std::string> days;
    for (int day = 1; day <= 5; ++day) {
        receiver->clock = utcTime(2014, 3, day);
        ASSERT_TRUE(receiver->recordReceivedUid(id, "u" + std::to_string(day)));
        days.push_back(folder + "/" + pop3days::dayFileName(receiver->clock));
    }
    receiver->cleanUpMailList(id);
    EXPECT_EQ(receiver->deleteJobs, 1);
    EXPECT_EQ(receiver->pending(id), (std::vector<std::string>{days[0], days[1]}));

    CPop3Reciver other(receiver.get(), id + 1000);
    std::list<std::string> none;
    other.Email_receive_callback(-1, RECV_DELETED, &none, 0, "");
    EXPECT_EQ(pop3days::listDayFiles(folder), days);

    std::list<std::string> back = {"u2"};
    report(-1, RECV_DELETED, &back, 1);
    EXPECT_EQ(pop3days::listDayFiles(folder), (std::vector<std::string>{days[0], days[2], days[3], days[4]}));
    EXPECT_EQ(readFile(days[0]), "u2\r\n");
    EXPECT_TRUE(receiver->pending(id).empty());
}

// The answer which UIDs are stored leaves out a record without content.
TEST_F(Pop3ReceiverEvents, SearchLeavesOutRecordsWithoutContent)
{
    const int inbox = store->GetAccountSystemFolderID(static_cast<unsigned>(id), FOLDER_TYPE_INBOX);
    for (const char *uid : {"whole", "bare"}) {
        MailDesc desc;
        desc.iFolderID = inbox;
        desc.sUID = uid;
        const std::string text = std::string("Subject: ") + uid + "\r\n\r\nbody\r\n";
        desc.iSize = static_cast<int>(text.size());
        ASSERT_GT(store->addNewMail(text, &desc), 0);
    }
    int bare = 0;
    ASSERT_EQ(store->getTamsinid(static_cast<unsigned>(inbox), "bare", bare), 0);
    std::string path;
    ASSERT_TRUE(store->getMailSavaPath(static_cast<unsigned>(bare), path));
    fs::remove(path);
    std::list<std::string> uids;
    handler->Email_search_callback(uids);
    EXPECT_EQ(uids, std::list<std::string>{"whole"});
}

// Storing: a message without an inbox, or refused by the store, is not
// answered with its size and leaves no UID behind.
TEST_F(Pop3ReceiverEvents, StoringAnswersTheSizeOnlyWhenStored)
{
    const std::string text = "Subject: s\r\n\r\nbody\r\n";
    std::string bytes = text;
    const long size = static_cast<long>(bytes.size());
    EXPECT_EQ(handler->Email_receive_callback(-1, RECV_MAIL, &bytes[0], size, "ok-1"), size);
    EXPECT_EQ(bus.of(kNotifySync, kSyncChanged).size(), 1u);
    EXPECT_EQ(readFile(dayFolder(id) + "/2014 3 5"), "ok-1\r\n");

    CPop3Reciver noInbox(receiver.get(), 9999);
    EXPECT_NE(noInbox.Email_receive_callback(-1, RECV_MAIL, &bytes[0], size, "x-1"), size);
    fs::remove_all(m_dir.path() + "/storage");
    std::ofstream(m_dir.path() + "/storage").put('x');
    EXPECT_NE(handler->Email_receive_callback(-1, RECV_MAIL, &bytes[0], size, "x-2"), size);
    EXPECT_EQ(readFile(dayFolder(id) + "/2014 3 5"), "ok-1\r\n");
    EXPECT_EQ(bus.of(kNotifySync, kSyncChanged).size(), 1u);
}
