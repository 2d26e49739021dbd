// A server that reads a bounded UID search as message numbers (GNU Mailutils does), on an
// inbox whose UIDs have a gap: the receive passes, the folder refresh and the replay of
// queued commands keep every mail once, with the server's flags.

#include "NumberingServerFixture.h"

#include "transport/imap/CReadImapThreadMgr.h"

#include "testsupport/HangLimit.h"

#include <map>

namespace {

const char kTrash[] = "&XfJSIJZk-";   // 已删除, the account's deleted folder
const char kJunk[] = "&V4NXPpCuTvY-"; // 垃圾邮件, its spam folder

std::string Subject(uint32_t uid)
{
    return "m" + std::to_string(uid);
}

// The inbox holds UIDs 2 to 6 and 10 to 12, numbered 1 to 8: the newest three are above
// the count. 3, 6 and 11 are read, 4 starred.
std::map<std::string, std::vector<NumberingImapServer::Message>> Folders()
{
    std::vector<NumberingImapServer::Message> inbox;
    for (uint32_t uid : {2, 3, 4, 5, 6, 10, 11, 12}) {
        NumberingImapServer::Message m;
        m.uid = uid;
        m.text = "From: a@example.test\r\nTo: b@example.test\r\nSubject: " + Subject(uid) + "\r\n\r\nbody\r\n";
        m.seen = uid == 3 || uid == 6 || uid == 11;
        m.flagged = uid == 4;
        inbox.push_back(m);
    }
    return {{"INBOX", inbox}, {kTrash, {}}, {kJunk, {}}, {"Archive", {}}};
}

class BoundedSearchFallbacks : public NumberingServerFixture {
protected:
    BoundedSearchFallbacks() : NumberingServerFixture(Folders(), "numbering@example.test") {}

    // How many times each subject is stored in the account's folders.
    std::map<std::string, int> storedSubjects()
    {
        std::vector<unsigned> folders;
        store->GetAllFoldersInAccount(static_cast<unsigned>(id), folders);
        std::map<std::string, int> out;
        for (unsigned f : folders)
            for (const CMailInfo &mail : mails(static_cast<int>(f)))
                ++out[mail.sSubject];
        return out;
    }

    std::vector<std::string> serverSubjects(const std::string &folder)
    {
        std::vector<std::string> out;
        for (const NumberingImapServer::Message &m : server.messages(folder))
            out.push_back(m.text.substr(m.text.find("Subject: ") + 9, m.text.find("\r\n\r\n") - m.text.find("Subject: ") - 9));
        return out;
    }

    size_t sent(const std::string &command)
    {
        const std::vector<std::string> lines = server.received();
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string &line) {
            return line.compare(line.find(' ') + 1, command.size(), command) == 0;
        }));
    }

};

// Every later pass asks which stored mails the server still holds; the shifted answer
// misses the lowest UID, which stays stored. A refresh after the server's flags changed
// gives every mail the server's read and star state.
TEST_F(BoundedSearchFallbacks, TenPassesAndARefreshKeepEveryMailWithTheServersFlags)
{
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NO_FATAL_FAILURE(receive());
        EXPECT_EQ(uids(inbox), (std::set<std::string>{"2", "3", "4", "5", "6", "10", "11", "12"}));
    }
    EXPECT_GE(sent("UID FETCH 2:12 (UID FLAGS)"), 1u) << "the range is listed once its search is belied";

    server.setFlags("INBOX", 2, true, true);
    server.setFlags("INBOX", 3, false, false);
    server.setFlags("INBOX", 12, true, false);
    WorkerStop stop;
    RefreshImapFolder(static_cast<unsigned>(inbox), stop);
    EXPECT_EQ(uids(inbox).size(), 8u);
    for (const NumberingImapServer::Message &m : server.messages("INBOX")) {
        SCOPED_TRACE(m.uid);
        const unsigned mail = mailOf(inbox, m.uid);
        ASSERT_GT(mail, 0u);
        EXPECT_EQ(store->isRead(mail), m.seen);
        EXPECT_EQ(store->isStar(mail), m.flagged);
    }
}

// Delete, spam and move of the three newest mails, whose UIDs are above the message count:
// each reaches the server once, and no pass brings a mail back a second time.
TEST_F(BoundedSearchFallbacks, DeleteSpamAndMoveOfTheNewestMailsReachTheServerOnce)
{
    ASSERT_NO_FATAL_FAILURE(receive());
    int archive = 0;
    std::vector<unsigned> folders;
    store->GetAllFoldersInAccount(static_cast<unsigned>(id), folders);
    for (unsigned f : folders)
        if (store->getImapLocalPath(f).toStdString() == "Archive")
            archive = static_cast<int>(f);
    ASSERT_GT(archive, 0);

    attachList();
    EXPECT_EQ(list->del({int(mailOf(inbox, 12))}), 0);
    EXPECT_EQ(list->spam({int(mailOf(inbox, 11))}), 0);
    list->move({int(mailOf(inbox, 10))}, archive);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NO_FATAL_FAILURE(receive());
    }
    EXPECT_EQ(serverSubjects("INBOX"), (std::vector<std::string>{"m2", "m3", "m4", "m5", "m6"}));
    EXPECT_EQ(serverSubjects(kTrash), std::vector<std::string>{"m12"});
    EXPECT_EQ(serverSubjects(kJunk), std::vector<std::string>{"m11"});
    EXPECT_EQ(serverSubjects("Archive"), std::vector<std::string>{"m10"});
    EXPECT_EQ(sent("UID COPY"), 3u);
    std::map<std::string, int> expected;
    for (uint32_t uid : {2, 3, 4, 5, 6, 10, 11, 12})
        expected[Subject(uid)] = 1;
    EXPECT_EQ(storedSubjects(), expected);
    std::vector<CImapCommand> left;
    for (IMAP_MAIL_EXECUTE_TYPE type : {IMAP_EXECUTE_MOVE, IMAP_EXECUTE_DELETE})
        store->getImapCommandByAccountID(static_cast<unsigned>(id), type, left);
    EXPECT_TRUE(left.empty());
}

// A queued delete whose mail another client removed from the server meanwhile: the command
// is dropped, the person is told by a failed work item of the account, and the mail is not
// brought back.
TEST_F(BoundedSearchFallbacks, AReplayWhoseMailIsGoneIsDroppedAndTold)
{
    ASSERT_NO_FATAL_FAILURE(receive());
    attachList();
    EXPECT_EQ(list->del({int(mailOf(inbox, 12))}), 0);
    server.remove("INBOX", 12);
    ASSERT_NO_FATAL_FAILURE(receive());
    ASSERT_NO_FATAL_FAILURE(receive());

    std::vector<CImapCommand> left;
    store->getImapCommandByAccountID(static_cast<unsigned>(id), IMAP_EXECUTE_MOVE, left);
    EXPECT_TRUE(left.empty());
    EXPECT_EQ(sent("UID COPY"), 0u);
    EXPECT_LE(storedSubjects()["m12"], 1) << "never held twice";
    EXPECT_EQ(mailOf(inbox, 12), 0u);
    int told = 0;
    for (const auto &created : bus.of(kNotifyWorkItem, kWorkCreated)) {
        QSharedPointer<WorkInfo> item = WorkInfoAt(created.number);
        if (item && item->getDescription() == "Changes not made on the server, as the mail is no longer there: 1") {
            ++told;
            EXPECT_EQ(item->status, kWorkFailed);
        }
    }
    EXPECT_EQ(told, 1);
}

} // namespace
