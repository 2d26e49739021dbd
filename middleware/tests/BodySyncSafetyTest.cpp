// A full body sync killed at random points: whatever the moment, every body
// the store holds is whole and has its attachment rows, no mail or
// attachment row is there twice, and the next sync completes the rest.

#include "ImapReceiveFixture.h"

#include "base/ProgramFolder.h"

#include "kelvane/MailAccount.h"
#include "store/CTamsin.h"
#include "store/MailContentFile.h"
#include "transport/imap/ImapBodyBatch.h"
#include "transport/imap/ImapHeaderSync.h"
#include "testsupport/HangLimit.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <map>
#include <random>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Every third message has an attachment; sizes vary so that batches differ.
std::string bodyMessage(unsigned n)
{
    std::string text = "From: a@example.test\r\nTo: b@example.test\r\nSubject: body " + std::to_string(n) + "\r\n";
    const std::string filler(200 + (n * 379) % 6000, static_cast<char>('a' + n % 26));
    if (n % 3 != 0)
        return text + "\r\n" + filler + "\r\n";
    return text + "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n"
           "Content-Type: text/plain\r\n\r\n" + filler + "\r\n--b\r\nContent-Type: application/octet-stream\r\n"
           "Content-Disposition: attachment; filename=\"part" + std::to_string(n) + ".bin\"\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\nAAECAwQFBgcICQ==\r\n--b--\r\n";
}

// The account of the sync, handed to the child process in its environment.
const char kChildDir[] = "ORVANA_BODYSYNC_DIR";
const char kChildAccount[] = "ORVANA_BODYSYNC_ACCOUNT";  // "<id> <port> <login> <password>"
// Written by the child in that folder once it is logged in and starts to sync.
const char kChildStarted[] = "sync-started";

} // namespace

// What the child process runs: every missing body of the account, synced
// over a connection of its own in the store of the folder it is given. A
// process of its own rather than a fork, so no lock another thread of the
// test held at the fork can stop it.
TEST(BodySyncSafetyChild, SyncsTheMissingBodies)
{
    const char *dir = std::getenv(kChildDir);
    const char *given = std::getenv(kChildAccount);
    if (!dir || !given)
        GTEST_SKIP() << "started by BodySyncSafety only";
    ASSERT_EQ(::chdir(dir), 0);
    SetProgramFolder(dir);
    ASSERT_TRUE(CTamsin::getInstance()->openDataBase());
    MailAccount account;
    std::istringstream in(given);
    in >> account.iID >> account.iRecPort >> account.sAccount >> account.sPassword;
    account.sRecServer = "127.0.0.1";
    account.bRecSSL = false;
    std::vector<unsigned> missing;
    CCMIStorage::getInstance()->getOnlyDownLoadHead(static_cast<unsigned>(account.iID), missing);
    CcxSocketImap imap;
    ASSERT_EQ(OpenImapSession(imap, account), 0);
    unsigned selected = 0;
    WorkerStop stop;
    // The sync starts: the parent's clock for the kill runs from here.
    std::ofstream(std::string(dir) + "/" + kChildStarted).put('1');
    std::_Exit(FetchImapBodies(imap, missing, selected, stop) == 0 ? 0 : 6);
}

class BodySyncSafety : public ImapReceiveFixture {
protected:
    // A child process syncs every missing body of the account; killed
    // `delay` after its sync started (after the process start and the login,
    // which write nothing) unless it ends first. True when it was killed;
    // `ran` is how long its sync ran.
    bool syncInChild(Clock::duration delay, Clock::duration *ran = nullptr)
    {
        const std::string dirVar = std::string(kChildDir) + "=" + m_dir.path();
        const std::string accountVar = std::string(kChildAccount) + "=" + std::to_string(account.iID) + " "
                                       + std::to_string(account.iRecPort) + " " + account.sAccount + " "
                                       + account.sPassword;
        const std::string started = m_dir.path() + "/" + kChildStarted;
        ::unlink(started.c_str());
        std::vector<char *> env;
        for (char **e = environ; *e; ++e)
            env.push_back(*e);
        env.push_back(const_cast<char *>(dirVar.c_str()));
        env.push_back(const_cast<char *>(accountVar.c_str()));
        env.push_back(nullptr);
        char filter[] = "--gtest_filter=BodySyncSafetyChild.SyncsTheMissingBodies";
        char self[] = "/proc/self/exe";
        char *argv[] = {self, filter, nullptr};
        pid_t child = 0;
        EXPECT_EQ(::posix_spawn(&child, self, nullptr, nullptr, argv, env.data()), 0);
        // A child that never gets to its sync is ended too.
        Clock::time_point syncStart{};
        auto end = Clock::now() + testsupport::kHangLimit;
        int status = 0;
        pid_t done = 0;
        while ((done = ::waitpid(child, &status, WNOHANG)) == 0 && Clock::now() < end) {
            if (syncStart == Clock::time_point{} && ::access(started.c_str(), F_OK) == 0) {
                syncStart = Clock::now();
                end = std::min(end, syncStart + delay);
            }
            ::usleep(200);
        }
        if (done == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        }
        if (ran)
            *ran = syncStart == Clock::time_point{} ? Clock::duration::zero() : Clock::now() - syncStart;
        SweepMailTemporaries();
        if (WIFEXITED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), 0);
        }
        return WIFSIGNALED(status);
    }

    // The number of bodies in place; fails when one is not the server's or
    // lacks its attachment row, or when anything is there twice.
    size_t checkStore()
    {
        const std::list<CMailInfo> stored = mails(inbox);
        EXPECT_EQ(stored.size(), texts.size());
        EXPECT_EQ(uids(inbox).size(), texts.size()) << "a mail stored twice";
        size_t whole = 0;
        for (const CMailInfo &mail : stored) {
            const unsigned uid = static_cast<unsigned>(std::stoul(mail.sMailUid));
            std::list<CAttachmentInfo> attachments;
            db->getAttachsInMail(mail.uDbMailUid, attachments);
            EXPECT_LE(attachments.size(), 1u) << "attachment rows stored twice, UID " << uid;
            if (!store->isLoadComplete(mail.uDbMailUid))
                continue;
            ++whole;
            std::string text;
            store->readMailContent(mail.uDbMailUid, text);
            EXPECT_EQ(text, texts[uid]) << "UID " << uid;
            EXPECT_EQ(attachments.size(), uid % 3 == 0 ? 1u : 0u) << "UID " << uid;
        }
        return whole;
    }

    // Every body gone again: content files and attachment rows.
    void forgetBodies()
    {
        for (const CMailInfo &mail : mails(inbox)) {
            DeleteMailFile(mail.uDbMailUid);
            std::list<CAttachmentInfo> attachments;
            db->getAttachsInMail(mail.uDbMailUid, attachments);
            for (const CAttachmentInfo &attachment : attachments)
                db->deleteAttachInMail(attachment.uAttachmentId);
        }
    }

    int accountId = 0;
    int inbox = 0;
    MailAccount account;
    std::map<unsigned, std::string> texts;  // by UID, as the server gives them
};

TEST_F(BodySyncSafety, KilledAtRandomPointsFiftyTimesKeepsOnlyWholeBodies)
{
    const unsigned count = 300;  // two batches, the second a short one
    const testservers::Account who = servers.newAccount("bodykill");
    for (unsigned n = 1; n <= count; ++n)
        servers.addMessage(who, "INBOX", bodyMessage(n));
    accountId = addServerAccount(who);
    inbox = store->GetAccountSystemFolderID(static_cast<unsigned>(accountId), FOLDER_TYPE_INBOX);
    ASSERT_EQ(store->getImapLocalPath(static_cast<unsigned>(inbox)).toStdString(), "INBOX");
    account.iID = accountId;
    account.sAccount = who.login;
    account.sPassword = who.password;
    account.sRecServer = servers.host();
    account.iRecPort = servers.imapPort();
    account.bRecSSL = false;

    auto reader = client(who);
    ASSERT_TRUE(reader->SelectMailbox("INBOX"));
    std::vector<MailArrival> headers;
    for (unsigned uid = 1; uid <= count; ++uid) {
        auto text = reader->FetchUIDAsMime(uid);
        ASSERT_TRUE(text) << uid;
        texts[uid] = text->toStdString();
        MailArrival header;
        header.text = texts[uid].substr(0, texts[uid].find("\r\n\r\n") + 4);
        header.desc.iKind = 2;
        header.desc.iMode = 2;
        header.desc.iFolderID = inbox;
        header.desc.iSize = static_cast<int>(texts[uid].size());
        header.desc.sUID = std::to_string(uid);
        headers.push_back(std::move(header));
    }
    reader->Logout();
    ASSERT_EQ(store->addNewMails(headers), static_cast<int>(count));

    // One sync to its end gives the span the kills are spread over.
    Clock::duration span{};
    ASSERT_FALSE(syncInChild(testsupport::kHangLimit, &span));
    ASSERT_EQ(checkStore(), count);

    std::mt19937 random(71);
    int kills = 0;
    for (int round = 0; kills < 50 && round < 150; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<unsigned> missing;
        store->getOnlyDownLoadHead(static_cast<unsigned>(accountId), missing);
        if (missing.empty()) {
            forgetBodies();
            missing.resize(count);
        }
        // A point of the sync of what is missing now: the span shrinks with
        // the bodies left, so that nearly every round ends in a kill.
        const double share = static_cast<double>(missing.size()) / count;
        const auto delay = std::chrono::duration_cast<Clock::duration>(span * share * (random() % 1000) / 1000.0);
        Clock::duration ran{};
        if (syncInChild(delay, &ran))
            ++kills;
        else if (ran > Clock::duration::zero())
            // It ended first: the span was too long (the first sync is a slow
            // one); it takes what this sync showed.
            span = std::chrono::duration_cast<Clock::duration>(ran / share);
        checkStore();
        if (HasFailure())
            return;
    }
    EXPECT_EQ(kills, 50);

    // The next sync that runs to its end completes every body.
    ASSERT_FALSE(syncInChild(testsupport::kHangLimit));
    EXPECT_EQ(checkStore(), count);
}
