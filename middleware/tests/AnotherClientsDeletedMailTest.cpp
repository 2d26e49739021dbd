// On a server without UIDPLUS (Dovecot telling the account no extension, as GNU Mailutils'
// imap4d tells none) an EXPUNGE removes every message marked deleted in the folder. Another
// client has marked one (it may still undelete it): after each of this client's deletes and
// moves, carried out by the receive pass, that message is still on the server. This client's
// own messages stay marked, out of sight here, and go at the first pass after which no other
// message carries the mark; nobody is told of a failure meanwhile.

#include "ImapReceiveFixture.h"
#include "MailListFacadeFixture.h"

#include "kelvane/NotifyCodes.h"

#include "testsupport/HangLimit.h"

namespace {

class AnotherClientsDeletedMailStays : public ImapReceiveFixture {
protected:
    void SetUp() override
    {
        ImapReceiveFixture::SetUp();
        who = servers.newAccount("noplus", {}, false, "IMAP4rev1");
        servers.addMessage(who, "Other", message("o1"));
        servers.addMessage(who, "Other", message("o2"));
        id = accountWithInbox(who, 6);
        ASSERT_NO_FATAL_FAILURE(receive());
        inbox = folder(who, "/收件箱");
        other = folder(who, "/Other");
        ASSERT_GT(inbox, 0);
        ASSERT_GT(other, 0);
        engine = std::make_unique<CMailListEngine>();
        list = std::make_unique<TestMailList>(engine.get(), 100);
        // The other client marks m2 and o2 deleted and expunges nothing.
        ASSERT_NO_FATAL_FAILURE(othersMark(true));
    }

    void TearDown() override
    {
        list.reset();
        engine.reset();
        ImapReceiveFixture::TearDown();
    }

    void receive()
    {
        ASSERT_EQ(pass(id), 0);
        ASSERT_TRUE(TransportWorkers::instance().waitIdle(testsupport::kHangLimit));
    }

    // The other client's mark on m2 (UID 2 of the inbox) and o2 (UID 2 of Other), set or cleared.
    void othersMark(bool on)
    {
        auto imap = client(who);
        for (const char *name : {"INBOX", "Other"}) {
            ASSERT_TRUE(imap->SelectMailbox(name)) << imap->lastErrorText();
            ASSERT_TRUE(imap->SetFlag(2, "DELETED", on ? 1 : 0)) << imap->lastErrorText();
        }
        imap->Logout();
    }

    // The subjects of the server folder's messages, "+" after those marked deleted.
    std::vector<std::string> onServer(const std::string &name)
    {
        std::vector<std::string> out = serverSubjects(who, name);
        const auto messages = servers.messages(who, name);
        for (size_t i = 0; i < out.size() && i < messages.size(); ++i)
            if (hasFlag(messages[i], "\\Deleted"))
                out[i] += "+";
        return out;
    }

    // The descriptions of the failed work items posted since the last call.
    std::vector<std::string> failures()
    {
        std::vector<std::string> out;
        for (const auto &created : bus.of(kNotifyWorkItem, kWorkCreated)) {
            QSharedPointer<WorkInfo> item = WorkInfoAt(created.number);
            if (item && item->status == kWorkFailed)
                out.push_back(item->getDescription().toStdString());
        }
        bus.clear();
        return out;
    }

    testservers::Account who;
    int id = 0;
    int inbox = 0;
    int other = 0;
    std::unique_ptr<CMailListEngine> engine;
    std::unique_ptr<TestMailList> list;
};

TEST_F(AnotherClientsDeletedMailStays, AfterEachDeleteAndMoveOfThisClient)
{
    const int trash = store->GetAccountSystemFolderID(static_cast<unsigned>(id), FOLDER_TYPE_DELETED);
    ASSERT_GT(trash, 0);
    bus.clear();
    const struct {
        const char *name;
        std::function<void()> change;
        std::vector<std::string> inbox, other; // on the server after the pass
        std::set<std::string> shownInbox;      // the inbox's mails here
    } steps[] = {
        {"a delete: the mail moves to the deleted folder",
         [&] { EXPECT_EQ(list->del({int(mailOf(inbox, 3))}), 0); },
         {"m1", "m2+", "m3+", "m4", "m5", "m6"}, {"o1", "o2+"}, {"1", "2", "4", "5", "6"}},
        {"a delete for good", [&] { list->completelyDelete({int(mailOf(inbox, 4))}); },
         {"m1", "m2+", "m3+", "m4+", "m5", "m6"}, {"o1", "o2+"}, {"1", "2", "5", "6"}},
        {"a move of the newest mail to another folder", [&] { list->move({int(mailOf(inbox, 6))}, other); },
         {"m1", "m2+", "m3+", "m4+", "m5", "m6+"}, {"o1", "o2+", "m6"}, {"1", "2", "5"}},
        {"a mail of the other folder saved again, its older copy replaced",
         [&] {
             const unsigned o1 = mailOf(other, 1);
             ASSERT_EQ(store->writeMailContent(o1, message("o1 edited")), 0);
             MAIL_IMAP_COMMAND replace;
             replace.uType = IMAP_EXECUTE_REPLACE;
             replace.uAccountID = static_cast<unsigned>(id);
             ASSERT_EQ(store->updateImapCommand({o1}, replace), 0);
         },
         {"m1", "m2+", "m3+", "m4+", "m5", "m6+"}, {"o1+", "o2+", "m6", "o1 edited"}, {"1", "2", "5"}},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_NO_FATAL_FAILURE(step.change());
        ASSERT_NO_FATAL_FAILURE(receive());
        EXPECT_EQ(onServer("INBOX"), step.inbox);
        EXPECT_EQ(onServer("Other"), step.other);
        EXPECT_EQ(uids(inbox), step.shownInbox) << "this client's marked mails stay out of sight";
        EXPECT_EQ(failures(), std::vector<std::string>());
    }
    // The account's deleted folder, made on the server by the first move into it.
    EXPECT_EQ(serverSubjects(who, "已删除"), std::vector<std::string>{"m3"});
    EXPECT_EQ(uids(trash).size(), 1u);
    EXPECT_EQ(uids(other).size(), 3u) << "o1 edited, o2 and m6";

    // The other client takes its marks back: the next pass removes this client's messages.
    ASSERT_NO_FATAL_FAILURE(othersMark(false));
    ASSERT_NO_FATAL_FAILURE(receive());
    EXPECT_EQ(onServer("INBOX"), (std::vector<std::string>{"m1", "m2", "m5"}));
    EXPECT_EQ(onServer("Other"), (std::vector<std::string>{"o2", "m6", "o1 edited"}));
    EXPECT_EQ(uids(inbox), (std::set<std::string>{"1", "2", "5"}));
    std::vector<CImapCommand> queued;
    for (IMAP_MAIL_EXECUTE_TYPE type : {IMAP_EXECUTE_MOVE, IMAP_EXECUTE_DELETE, IMAP_EXECUTE_REPLACE})
        store->getImapCommandByAccountID(static_cast<unsigned>(id), type, queued);
    EXPECT_TRUE(queued.empty());
    EXPECT_EQ(failures(), std::vector<std::string>());
}

} // namespace
