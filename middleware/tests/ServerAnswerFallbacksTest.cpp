// Servers that answer out of line: a UID search that finds nothing in a folder whose EXISTS
// count is above zero, and a TRYCREATE put after the text of a refused APPEND.

#include "ImapReceiveFixture.h"

#include "kelvane/MailDesc.h"
#include "transport/imap/ImapCommandReplay.h"

#include "testsupport/HangLimit.h"
#include "testsupport/ScriptedServer.h"

namespace {

using scripted::ScriptedServer;
using scripted::Step;

const char kFallbackGreeting[] = "* OK [CAPABILITY IMAP4rev1] ready\r\n";
const Step kLogin = Step::on("{tag} LOGIN", "{tag} OK done\r\n");
const Step kLogout = Step::on("{tag} LOGOUT", "* BYE\r\n{tag} OK done\r\n");

class ServerAnswerFallbacks : public ImapReceiveFixture {
protected:
    int scriptedAccount(const ScriptedServer &server, const std::string &user = "odd")
    {
        return loopbackAccount(user + "@example.test", server.port(), 0, {{"定时收取", "0"}});
    }

    static size_t count(const std::vector<std::string> &lines, const std::string &command)
    {
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string &line) {
            return line.compare(line.find(' ') + 1, command.size(), command) == 0;
        }));
    }
};

// The search of the whole folder answers nothing, or one UID short, while the folder holds five
// messages: their UIDs come from the listing by message number, and each is stored once.
TEST_F(ServerAnswerFallbacks, AWrongSearchOfAFullFolderListsTheUidsByNumber)
{
    std::string listing, headers;
    for (unsigned n = 1; n <= 5; ++n) {
        const unsigned uid = 40 + 3 * n; // not the message numbers
        const std::string header = "Subject: m" + std::to_string(uid) + "\r\n";
        listing += "* " + std::to_string(n) + " FETCH (UID " + std::to_string(uid) + ")\r\n";
        headers += "* " + std::to_string(n) + " FETCH (UID " + std::to_string(uid) + " RFC822.SIZE 40 FLAGS () "
                   "BODY[HEADER] {" + std::to_string(header.size()) + "}\r\n" + header + ")\r\n";
    }
    const struct {
        const char *user;
        const char *answer;
    } cases[] = {{"nothing", "* SEARCH\r\n"}, {"short", "* SEARCH 46 49 52 55\r\n"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.user);
        const Step noFolder = Step::on("{tag} SELECT", "{tag} NO no such folder\r\n");
        ScriptedServer server(
            kFallbackGreeting,
            {kLogin, Step::on("{tag} LIST", "* LIST () \"/\" INBOX\r\n{tag} OK done\r\n"),
             Step::on("{tag} SELECT INBOX", "* 5 EXISTS\r\n* OK [UIDVALIDITY 7] ok\r\n{tag} OK [READ-WRITE] done\r\n"),
             Step::on("{tag} UID SEARCH UID 1:*", std::string(c.answer) + "{tag} OK done\r\n"),
             Step::on("{tag} FETCH 1:* (UID)", listing + "{tag} OK done\r\n"),
             Step::on("{tag} NOOP", "{tag} OK done\r\n"),
             Step::on("{tag} UID FETCH 43:55 ", headers + "{tag} OK done\r\n"),
             // The account's other folders are not on this server.
             noFolder, noFolder, noFolder, noFolder, kLogout});
        const int id = scriptedAccount(server, c.user);
        EXPECT_EQ(pass(id), 0);
        const int inbox = store->GetAccountSystemFolderID(static_cast<unsigned>(id), FOLDER_TYPE_INBOX);
        EXPECT_EQ(mails(inbox).size(), 5u);
        EXPECT_EQ(uids(inbox), (std::set<std::string>{"43", "46", "49", "52", "55"}));
        TransportWorkers::instance().stopAll(testsupport::kHangLimit);
    }
}

// A message with no header at all (an empty message, which some stores hold) is a mail of the
// folder like the others: stored as a mail without subject or sender, not refused and left out.
TEST_F(ServerAnswerFallbacks, AnEmptyMessageIsStoredWithTheOthers)
{
    std::string headers;
    for (unsigned uid = 1; uid <= 3; ++uid) {
        const std::string header = uid == 2 ? "" : "Subject: m" + std::to_string(uid) + "\r\n";
        headers += "* " + std::to_string(uid) + " FETCH (UID " + std::to_string(uid) + " RFC822.SIZE "
                   + std::to_string(header.size()) + " FLAGS () BODY[HEADER] {" + std::to_string(header.size())
                   + "}\r\n" + header + ")\r\n";
    }
    const Step noFolder = Step::on("{tag} SELECT", "{tag} NO no such folder\r\n");
    ScriptedServer server(
        kFallbackGreeting,
        {kLogin, Step::on("{tag} LIST", "* LIST () \"/\" INBOX\r\n{tag} OK done\r\n"),
         Step::on("{tag} SELECT INBOX", "* 3 EXISTS\r\n* OK [UIDVALIDITY 7] ok\r\n{tag} OK [READ-WRITE] done\r\n"),
         Step::on("{tag} UID SEARCH UID 1:*", "* SEARCH 1 2 3\r\n{tag} OK done\r\n"),
         Step::on("{tag} NOOP", "{tag} OK done\r\n"), Step::on("{tag} UID FETCH 1:3 ", headers + "{tag} OK done\r\n"),
         noFolder, noFolder, noFolder, noFolder, kLogout});
    const int id = scriptedAccount(server, "empty");
    EXPECT_EQ(pass(id), 0);
    const int inbox = store->GetAccountSystemFolderID(static_cast<unsigned>(id), FOLDER_TYPE_INBOX);
    EXPECT_EQ(uids(inbox), (std::set<std::string>{"1", "2", "3"}));
    for (const CMailInfo &mail : mails(inbox)) {
        if (mail.sMailUid == "2")
            EXPECT_EQ(mail.uMailSize, 0u);
        else
            EXPECT_EQ(mail.sSubject, "m" + mail.sMailUid);
    }
    TransportWorkers::instance().stopAll(testsupport::kHangLimit);
}

// A refused APPEND with TRYCREATE after its text: a folder the server's LIST lacks is made and
// the copy appended once; a folder it lists is not made again, and the copy waits.
TEST_F(ServerAnswerFallbacks, ARefusedAppendIntoAnUnlistedFolderCreatesItOnce)
{
    const struct {
        const char *name;
        bool listed;
    } cases[] = {{"unlisted", false}, {"listed", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string drafts = "&g0l6P3ux-"; // 草稿箱 in modified UTF-7
        const std::string quoted = "\"" + drafts + "\"";
        const std::string list = "* LIST () \"/\" INBOX\r\n"
                                 + (c.listed ? "* LIST () \"/\" " + drafts + "\r\n" : std::string())
                                 + "{tag} OK done\r\n";
        std::vector<Step> steps = {kLogin, Step::on("{tag} APPEND " + quoted, "{tag} NO APPEND [TRYCREATE] failed\r\n"),
                                   Step::on("{tag} LIST", list)};
        if (!c.listed) {
            steps.push_back(Step::on("{tag} CREATE " + quoted, "{tag} OK done\r\n"));
            steps.push_back(Step::on("{tag} APPEND " + quoted, "{tag} OK [APPENDUID 7 1] done\r\n"));
        }
        steps.push_back(kLogout);
        ScriptedServer server(kFallbackGreeting, steps);
        const int id = scriptedAccount(server, c.name);
        const int draftsFolder = store->GetAccountSystemFolderID(static_cast<unsigned>(id), FOLDER_TYPE_DRAFTS);
        ASSERT_EQ(store->getImapLocalPath(static_cast<unsigned>(draftsFolder)).toStdString(), drafts);

        MailDesc desc;
        desc.iKind = 1;
        desc.iFolderID = draftsFolder;
        desc.iMode = 1;
        const int draft = store->MailImport(message("a draft"), &desc, nullptr, false);
        ASSERT_GT(draft, 0);
        MAIL_IMAP_COMMAND command;
        command.uType = IMAP_EXECUTE_APPEND;
        command.uAccountID = static_cast<unsigned>(id);
        ASSERT_EQ(store->updateImapCommand({static_cast<unsigned>(draft)}, command), 0);

        MailAccount account;
        ASSERT_EQ(manager->Get(id, account), 0);
        EXPECT_EQ(ReplayImapAppendCommands(account, store), 0);
        const std::vector<std::string> lines = server.received();
        EXPECT_EQ(count(lines, "APPEND"), c.listed ? 1u : 2u);
        EXPECT_EQ(count(lines, "CREATE"), c.listed ? 0u : 1u);
        std::vector<CImapCommand> left;
        store->getImapCommandByAccountID(static_cast<unsigned>(id), IMAP_EXECUTE_APPEND, left);
        EXPECT_EQ(left.size(), c.listed ? 1u : 0u);
    }
}

} // namespace
