// A receive pass that did not finish (its process killed after the first stored block, or its
// connection dropped there) is completed by the next: every server mail ends in the inbox
// once, as new mail, not only in the older-mail count.

#include "ImapReceiveFixture.h"

#include "store/ArrivalSteps.h"
#include "transport/imap/ImapHeaderSync.h"

#include "testsupport/ScriptedServer.h"
#include "testsupport/HangLimit.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using scripted::ScriptedServer;
using scripted::Step;

const char *const kGreeting = "* OK [CAPABILITY IMAP4rev1 UIDPLUS] ready\r\n";

std::string headerOf(unsigned uid)
{
    const std::string header = "Subject: m" + std::to_string(uid) + "\r\n";
    return "* " + std::to_string(uid) + " FETCH (UID " + std::to_string(uid) + " RFC822.SIZE 40 FLAGS () BODY[HEADER] {"
           + std::to_string(header.size()) + "}\r\n" + header + ")\r\n";
}

std::string headersOf(unsigned first, unsigned last)
{
    std::string out;
    for (unsigned uid = first; uid <= last; ++uid)
        out += headerOf(uid);
    return out + "{tag} OK done\r\n";
}

std::string searchOf(unsigned first, unsigned last)
{
    std::string out = "* SEARCH";
    for (unsigned uid = first; uid <= last; ++uid)
        out += " " + std::to_string(uid);
    return out + "\r\n{tag} OK done\r\n";
}

void killAtFirstCommit(ArrivalStep step, size_t)
{
    if (step == ArrivalStep::Committed)
        ::raise(SIGKILL);
}

} // namespace

class ReceivePassResume : public ImapReceiveFixture {
protected:
    void expectEveryUidOnce(int inbox, unsigned count)
    {
        const std::list<CMailInfo> stored = mails(inbox);
        std::set<std::string> expected;
        for (unsigned uid = 1; uid <= count; ++uid)
            expected.insert(std::to_string(uid));
        EXPECT_EQ(stored.size(), size_t(count));
        EXPECT_EQ(uids(inbox), expected);
        size_t unread = 0;
        for (const CMailInfo &mail : stored)
            unread += (mail.iMailStatus & 1) == 0;
        EXPECT_EQ(unread, size_t(count)) << "every mail arrives as new mail";
    }
};

TEST_F(ReceivePassResume, KilledAfterTheFirstBlockTheNextPassStoresTheRest)
{
    const unsigned count = 2500;
    const testservers::Account who = servers.newAccount("resume");
    for (unsigned i = 1; i <= count; ++i)
        servers.addMessage(who, "INBOX", message("m" + std::to_string(i)));
    const int id = addServerAccount(who);

    ASSERT_NO_FATAL_FAILURE(runKilledInChild([&] {
        SetArrivalStepHook(killAtFirstCommit);
        pass(id);
    }));
    const int inbox = folder(who, "/收件箱");
    ASSERT_GT(inbox, 0);
    ASSERT_EQ(mails(inbox).size(), size_t(kHeaderBlock)) << "the newest block only";

    restartManager();
    ASSERT_EQ(pass(id), 0);
    expectEveryUidOnce(inbox, count);
    ASSERT_EQ(pass(id), 0);
    EXPECT_EQ(mails(inbox).size(), size_t(count)) << "nothing stored twice";
    EXPECT_TRUE(TransportWorkers::instance().stopAll(testsupport::kHangLimit));
}

TEST_F(ReceivePassResume, ConnectionDroppedAfterTheFirstBlockTheNextPassStoresTheRest)
{
    const std::string list = "* LIST () \"/\" INBOX\r\n{tag} OK done\r\n";
    const std::string select = "* 2000 EXISTS\r\n* OK [UIDVALIDITY 7] ok\r\n{tag} OK [READ-WRITE] done\r\n";
    ScriptedServer server(
        {scripted::Conversation{kGreeting,
                                {Step::on("{tag} LOGIN", "{tag} OK done\r\n"), Step::on("{tag} LIST", list),
                                 Step::on("{tag} SELECT", select),
                                 Step::on("{tag} UID SEARCH UID 1:*", searchOf(1, 2000)),
                                 Step::on("{tag} NOOP", "{tag} OK done\r\n"),
                                 Step::on("{tag} UID SEARCH UID 1001:2000", searchOf(1001, 2000)),
                                 Step::on("{tag} UID FETCH 1001:2000 ", headersOf(1001, 2000)),
                                 Step::on("{tag} NOOP", "", Step::ReplyThenClose)}},
         scripted::Conversation{kGreeting,
                                {Step::on("{tag} LOGIN", "{tag} OK done\r\n"), Step::on("{tag} LIST", list),
                                 Step::on("{tag} SELECT", select),
                                 Step::on("{tag} UID SEARCH UID 1001:2000", searchOf(1001, 2000)),
                                 Step::on("{tag} UID SEARCH UID 2001:*", searchOf(2000, 2000)),
                                 Step::on("{tag} UID SEARCH UID 1:1000", searchOf(1, 1000)),
                                 Step::on("{tag} NOOP", "{tag} OK done\r\n"),
                                 Step::on("{tag} UID SEARCH UID 1:1000", searchOf(1, 1000)),
                                 Step::on("{tag} UID FETCH 1:1000 ", headersOf(1, 1000)),
                                 // The account's other folders: not on this server, passed over.
                                 Step::on("{tag} SELECT", "{tag} NO no such folder\r\n"),
                                 Step::on("{tag} SELECT", "{tag} NO no such folder\r\n"),
                                 Step::on("{tag} SELECT", "{tag} NO no such folder\r\n"),
                                 Step::on("{tag} SELECT", "{tag} NO no such folder\r\n"),
                                 Step::on("{tag} LOGOUT", "* BYE\r\n{tag} OK done\r\n")}}});
    const int id = addAccount("dropped@example.test", "IMAP",
                              {{"密码", "pw"}, {"收件服务器", "127.0.0.1"},
                               {"收件端口", std::to_string(server.port())}, {"收件SSL", "0"}});
    store->SetImapNumControl(static_cast<unsigned>(id), 0);
    restartManager();
    EXPECT_EQ(pass(id), -1) << "the dropped connection fails the pass";
    const int inbox = store->GetAccountSystemFolderID(static_cast<unsigned>(id), FOLDER_TYPE_INBOX);
    ASSERT_EQ(mails(inbox).size(), size_t(kHeaderBlock)) << [&] {
        std::string lines;
        for (const std::string &line : server.received())
            lines += line.substr(0, 60) + "\n";
        return lines;
    }();

    ASSERT_EQ(pass(id), 0);
    expectEveryUidOnce(inbox, 2000);
    TransportWorkers::instance().stopAll(testsupport::kHangLimit);
}
