// The filter rules run by hand over an IMAP folder: what a rule moves or
// deletes in the store is moved or deleted on the loopback Dovecot too, so
// the next receive pass does not bring it back; a mail a rule could not move
// is told to the caller.

#include "ImapReceiveFixture.h"
#include "MailListFacadeFixture.h"

#include "kelvane/IFilterRule.h"
#include "transport/imap/ImapCommandReplay.h"

#include "testsupport/HangLimit.h"

#include <algorithm>
#include <future>

namespace {

class FilterRuleServer : public ImapReceiveFixture {
protected:
    void TearDown() override
    {
        list.reset();
        engine.reset();
        ImapReceiveFixture::TearDown();
    }

    // A rule of the account for mails whose subject holds `subject`: moved
    // to `folder`, or deleted for good when `folder` is 0.
    static FilterRuleData rule(int account, const char *subject, int folder)
    {
        FilterRuleData r;
        r.accountId = account;
        r.name = QString::fromLatin1(subject);
        r.enableSubject = true;
        r.subjectRule = QString::fromLatin1(subject);
        r.resultType = folder ? 0 : 1;
        r.moveFolderId = folder;
        return r;
    }

    // Also of mails whose server UID is not known yet.
    std::vector<std::string> localSubjects(int folderId)
    {
        std::vector<int> ids;
        store->getMailsInFolder(static_cast<unsigned>(folderId), ids);
        std::vector<std::string> out;
        for (int id : ids) {
            CMailInfo mail;
            store->getMail(static_cast<unsigned>(id), mail);
            out.push_back(mail.sSubject);
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    std::unique_ptr<CMailListEngine> engine;
    std::unique_ptr<TestMailList> list;
};

TEST_F(FilterRuleServer, ARunByHandMovesAndDeletesOnTheServerAndTellsWhatStayed)
{
    const testservers::Account who = servers.newAccount("rulesrun");
    servers.createFolder(who, "Trash", true);
    for (const char *subject : {"invoice 1", "kept", "junk offer", "lost report"})
        servers.addMessage(who, "INBOX", message(subject));
    const int id = addServerAccount(who);
    ASSERT_EQ(pass(id), 0);
    ASSERT_TRUE(TransportWorkers::instance().waitIdle(testsupport::kHangLimit));
    const int inbox = store->GetAccountSystemFolderID(static_cast<unsigned>(id), FOLDER_TYPE_INBOX);
    const int deleted = store->GetAccountSystemFolderID(static_cast<unsigned>(id), FOLDER_TYPE_DELETED);
    ASSERT_GT(inbox, 0);
    ASSERT_GT(deleted, 0);
    const unsigned lost = mailOf(inbox, 4);
    ASSERT_GT(lost, 0u);
    engine = std::make_unique<CMailListEngine>();
    list = std::make_unique<TestMailList>(engine.get(), 100);

    // 99999: a folder deleted after its rule was saved.
    IFilterRule *rules = IFilterRule::getInstance();
    ASSERT_EQ(rules->save(id, {rule(id, "invoice", deleted), rule(id, "junk", 0), rule(id, "lost", 99999)}), 0);
    std::promise<std::vector<int>> told;
    ASSERT_EQ(rules->exec(inbox, [&](const std::vector<int> &stayed) { told.set_value(stayed); }), 0);
    std::future<std::vector<int>> result = told.get_future();
    ASSERT_EQ(result.wait_for(testsupport::kHangLimit), std::future_status::ready);
    EXPECT_EQ(result.get(), std::vector<int>{static_cast<int>(lost)});
    EXPECT_EQ(localSubjects(inbox), (std::vector<std::string>{"kept", "lost report"}));
    EXPECT_EQ(localSubjects(deleted), std::vector<std::string>{"invoice 1"});

    EXPECT_EQ(ReplayImapServerCommands(record(id), store), 0);
    std::vector<std::string> serverInbox = serverSubjects(who, "INBOX");
    std::sort(serverInbox.begin(), serverInbox.end());
    EXPECT_EQ(serverInbox, (std::vector<std::string>{"kept", "lost report"}));
    EXPECT_EQ(serverSubjects(who, store->getImapLocalPath(static_cast<unsigned>(deleted)).toStdString()),
              std::vector<std::string>{"invoice 1"});

    // The next pass keeps them where the rules put them.
    ASSERT_EQ(pass(id), 0);
    ASSERT_TRUE(TransportWorkers::instance().waitIdle(testsupport::kHangLimit));
    EXPECT_EQ(localSubjects(inbox), (std::vector<std::string>{"kept", "lost report"}));
    EXPECT_EQ(localSubjects(deleted), std::vector<std::string>{"invoice 1"});
}

} // namespace
