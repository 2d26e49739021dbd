// Delete and spam find the account's deleted, spam and inbox folders by their type: after a
// server's marked Trash and Junk took the place of the system folders (the loopback Dovecot
// marks them), and on a server without marks, the mail moves in the store and on the server.

#include "ImapReceiveFixture.h"
#include "MailListFacadeFixture.h"

#include "transport/imap/ImapCommandReplay.h"

#include "testsupport/HangLimit.h"
#include "testsupport/ScriptedServer.h"

namespace {


// Adds a mail list and its engine to the receiving fixture. A test first sets up its account in id
// and its mails, then calls attachList, gives commands through the list, and replays them to the
// server.
class MarkedFolderCommands : public ImapReceiveFixture {
protected:
    void TearDown() override
    {
        // The list holds a raw pointer to the engine, so it goes first; both go before the base
        // fixture tears down its part.
        list.reset();
        engine.reset();
        ImapReceiveFixture::TearDown();
    }

    void attachList()
    {
        engine = std::make_unique<CMailListEngine>();
        list = std::make_unique<TestMailList>(engine.get(), 100);
    }

    // Looks the folder up by type at each call, so it follows a marked folder that has taken the
    // system folder's place.
    int system(FOLDER_TYPE type) { return store->GetAccountSystemFolderID(static_cast<unsigned>(id), type); }

    // Gives -1 when the store's lookup reports an error, so a missing mail shows up as a failed
    // comparison.
    int folderOf(unsigned mailId)
    {
        unsigned f = 0;
        return store->getFolderId(mailId, f) == 0 ? static_cast<int>(f) : -1;
    }

    // Set only by the test that uses a real server account; the scripted one needs just the id.
    testservers::Account who;
    int id = 0;
    std::unique_ptr<CMailListEngine> engine;
    std::unique_ptr<TestMailList> list;
};

TEST_F(MarkedFolderCommands, DeleteAndSpamReachTheServersMarkedTrashAndJunk)
{
    who = servers.newAccount("marked");
    for (const char *name : {"Trash", "Junk"})
        servers.createFolder(who, name, true);
    // The order matters: mailOf(inbox, 1) and mailOf(inbox, 2) below must find "to delete" and "to
    // spam". The third mail shows that the commands leave others alone.
    for (const char *subject : {"to delete", "to spam", "kept"})
        servers.addMessage(who, "INBOX", message(subject));
    id = addServerAccount(who);
    ASSERT_EQ(pass(id), 0);
    // Work handed to the transport workers may still run after the pass returns, so the test waits
    // before it looks at the store.
    ASSERT_TRUE(TransportWorkers::instance().waitIdle(testsupport::kHangLimit));
    const int inbox = system(FOLDER_TYPE_INBOX);
    // Checks that the marked folders really became the system folders; otherwise the moves below
    // would prove nothing about marks.
    ASSERT_EQ(store->getImapLocalPath(static_cast<unsigned>(system(FOLDER_TYPE_DELETED))).toStdString(), "Trash");
    ASSERT_EQ(store->getImapLocalPath(static_cast<unsigned>(system(FOLDER_TYPE_SPAM))).toStdString(), "Junk");
    const unsigned toDelete = mailOf(inbox, 1);
    const unsigned toSpam = mailOf(inbox, 2);
    ASSERT_GT(toDelete, 0u);
    ASSERT_GT(toSpam, 0u);

    attachList();
    EXPECT_EQ(list->del({int(toDelete)}), 0);
    EXPECT_EQ(list->spam({int(toSpam)}), 0);
    // The store shows the move at once, before anything is replayed to the server.
    EXPECT_EQ(folderOf(toDelete), system(FOLDER_TYPE_DELETED));
    EXPECT_EQ(folderOf(toSpam), system(FOLDER_TYPE_SPAM));

    const MailAccount a = record(id);
    // Carries the moves queued by del and spam to the server; only after this can its folders be
    // compared.
    EXPECT_EQ(ReplayImapServerCommands(a, store), 0);
    EXPECT_EQ(serverSubjects(who, "INBOX"), std::vector<std::string>{"kept"});
    EXPECT_EQ(serverSubjects(who, "Trash"), std::vector<std::string>{"to delete"});
    EXPECT_EQ(serverSubjects(who, "Junk"), std::vector<std::string>{"to spam"});

    // The next pass brings the server's copies in; spam on a mail of the marked Junk sends it
    // back to the inbox.
    ASSERT_EQ(pass(id), 0);
    ASSERT_TRUE(TransportWorkers::instance().waitIdle(testsupport::kHangLimit));
    // The mail is taken from a fresh listing, not from toSpam, because the pass has brought in the
    // server's copy. A size of one also shows that the moved mail and that copy do not both stay.
    std::list<CMailInfo> junk = mails(system(FOLDER_TYPE_SPAM));
    ASSERT_EQ(junk.size(), 1u);
    EXPECT_EQ(list->spam({int(junk.front().uDbMailUid)}), 0);
    EXPECT_EQ(folderOf(junk.front().uDbMailUid), inbox);
    EXPECT_EQ(ReplayImapServerCommands(a, store), 0);
    EXPECT_TRUE(serverSubjects(who, "Junk").empty());
    std::vector<std::string> back = serverSubjects(who, "INBOX");
    // Sorted because the mail that came back may stand after "kept"; only the content of the inbox
    // is checked.
    std::sort(back.begin(), back.end());
    EXPECT_EQ(back, (std::vector<std::string>{"kept", "to spam"}));
}

// A server without marks keeps the system folders' own names; the commands name them.
TEST_F(MarkedFolderCommands, WithoutMarksTheSystemFoldersKeepTheirNamesOnTheServer)
{
    using scripted::ScriptedServer;
    using scripted::Step;
    // One session moves both mails, each by the same round: check the UID, copy, mark deleted,
    // search, expunge. The COPY steps stop before the target folder, whose name is checked
    // afterwards in the received lines.
    ScriptedServer server("* OK [CAPABILITY IMAP4rev1] ready\r\n",
                          {Step::on("{tag} LOGIN", "{tag} OK done\r\n"),
                           Step::on("{tag} SELECT INBOX", "* 2 EXISTS\r\n* OK [UIDVALIDITY 7] ok\r\n{tag} OK [READ-WRITE] done\r\n"),
                           Step::on("{tag} UID FETCH 7 (UID)", "* 1 FETCH (UID 7)\r\n{tag} OK done\r\n"),
                           Step::on("{tag} UID COPY 7 ", "{tag} OK done\r\n"),
                           Step::on("{tag} UID STORE 7 +FLAGS", "* 1 FETCH (UID 7 FLAGS (\\Deleted))\r\n{tag} OK done\r\n"),
                           // No UIDPLUS: an EXPUNGE only where no other message is marked deleted.
                           Step::on("{tag} UID SEARCH DELETED", "* SEARCH 7\r\n{tag} OK done\r\n"),
                           Step::on("{tag} EXPUNGE", "* 1 EXPUNGE\r\n{tag} OK done\r\n"),
                           Step::on("{tag} UID FETCH 8 (UID)", "* 1 FETCH (UID 8)\r\n{tag} OK done\r\n"),
                           Step::on("{tag} UID COPY 8 ", "{tag} OK done\r\n"),
                           Step::on("{tag} UID STORE 8 +FLAGS", "* 1 FETCH (UID 8 FLAGS (\\Deleted))\r\n{tag} OK done\r\n"),
                           Step::on("{tag} UID SEARCH DELETED", "* SEARCH 8\r\n{tag} OK done\r\n"),
                           Step::on("{tag} EXPUNGE", "* 1 EXPUNGE\r\n{tag} OK done\r\n"),
                           Step::on("{tag} LOGOUT", "* BYE\r\n{tag} OK done\r\n")});
    id = loopbackAccount("plain@example.test", server.port(), std::nullopt, {{"定时收取", "0"}});
    const int inbox = system(FOLDER_TYPE_INBOX);
    // Puts a mail record straight into the store, with no receiving pass. The UIDs must be those
    // the script answers for, 7 and 8. EXPECT is used because ASSERT cannot leave a lambda that
    // returns a value.
    auto stored = [&](const char *uid) {
        CMailInfo m;
        m.uFolderID = m.uLastFolderID = static_cast<unsigned>(inbox);
        m.uAccountFolderID = static_cast<unsigned>(id);
        m.sMailUid = uid;
        m.cMailTime = sqlstore::DateTime(1000);
        const int mail = db->addMail(m);
        EXPECT_GT(mail, 0);
        return unsigned(mail);
    };
    const unsigned toDelete = stored("7");
    const unsigned toSpam = stored("8");

    attachList();
    EXPECT_EQ(list->del({int(toDelete)}), 0);
    EXPECT_EQ(list->spam({int(toSpam)}), 0);
    EXPECT_EQ(folderOf(toDelete), system(FOLDER_TYPE_DELETED));
    EXPECT_EQ(folderOf(toSpam), system(FOLDER_TYPE_SPAM));
    EXPECT_EQ(ReplayImapServerCommands(record(id), store), 0);

    // The copies go to the folders' own names ("已删除", "垃圾邮件" in modified UTF-7), quoted.
    const std::vector<std::string> lines = server.received();
    // Searches inside each line, since a command comes after a tag that the test does not know.
    auto sent = [&](const std::string &command) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string &line) { return line.find(command) != std::string::npos; });
    };
    // The quotes on both sides are part of the match, so the whole folder name must agree.
    EXPECT_TRUE(sent("UID COPY 7 \"&XfJSIJZk-\"")) << "to " << store->getImapLocalPath(static_cast<unsigned>(system(FOLDER_TYPE_DELETED))).toStdString();
    EXPECT_TRUE(sent("UID COPY 8 \"&V4NXPpCuTvY-\"")) << "to " << store->getImapLocalPath(static_cast<unsigned>(system(FOLDER_TYPE_SPAM))).toStdString();
}

} // namespace
