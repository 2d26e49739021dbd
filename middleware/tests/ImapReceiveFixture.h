#pragma once
// Accounts of the loopback Dovecot in a fresh store, for the tests of the
// receive passes, the command replay, the folder refresh and the older-mail
// downloads: helpers to fill the server, run a pass and read what the store
// holds afterwards.

#include "ImapAccountsFixture.h"
#include "kelvane/NotifyCodes.h"

#include "kelvane/CMailInfo.h"
#include "transport/imap/ImapReceivePass.h"
#include "transport/TransportWorkers.h"
#include "util/WorkerStop.h"

#include "imap/CcxSocketImap.h"
#include "testservers/TestServers.h"
#include "testsupport/HangLimit.h"

#include <sqlstore/Database.h>

#include <cstdlib>
#include <list>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class ImapReceiveFixture : public ImapAccountsFixture {
protected:
    void SetUp() override
    {
        ImapAccountsFixture::SetUp();
        setenv("ORVANA_EXTRA_CA_FILE", servers.caFile().c_str(), 1);
    }

    void TearDown() override
    {
        EXPECT_TRUE(TransportWorkers::instance().waitIdle(testsupport::kHangLimit));
        ImapAccountsFixture::TearDown();
        unsetenv("ORVANA_EXTRA_CA_FILE");
    }

    // An IMAP account of the server in the store and the manager, numbered
    // with `number` as its highest UID.
    int addServerAccount(const testservers::Account &who, const std::string &password = {}, unsigned number = 0)
    {
        const int id = addAccount(who.login, "IMAP",
                                  {{"密码", password.empty() ? who.password : password},
                                   {"收件服务器", servers.host()},
                                   {"收件端口", std::to_string(servers.imapPort())},
                                   {"收件SSL", "0"},
                                   {"定时收取", "0"}});
        store->SetImapNumControl(static_cast<unsigned>(id), number);
        restartManager();
        return id;
    }

    // An IMAP account whose server is one of the test's own on a loopback
    // port (a scripted or a silent one): password "pw", no SSL, `more` added
    // to its settings, numbered with `number` as its highest UID where one is
    // given; in the store and the manager.
    int loopbackAccount(const std::string &address, int port, std::optional<unsigned> number = std::nullopt,
                        const std::vector<std::pair<std::string, std::string>> &more = {})
    {
        std::vector<std::pair<std::string, std::string>> settings{
            {"密码", "pw"}, {"收件服务器", "127.0.0.1"}, {"收件端口", std::to_string(port)}, {"收件SSL", "0"}};
        settings.insert(settings.end(), more.begin(), more.end());
        const int id = addAccount(address, "IMAP", settings);
        if (number)
            store->SetImapNumControl(static_cast<unsigned>(id), *number);
        restartManager();
        return id;
    }

    // A manager over the accounts configured now, in place of the last one.
    void restartManager()
    {
        manager.reset();
        manager = startManager();
    }

    // Another client of the account, logged in.
    std::unique_ptr<CcxSocketImap> client(const testservers::Account &who)
    {
        auto imap = std::make_unique<CcxSocketImap>();
        EXPECT_TRUE(imap->Connect(servers.host(), servers.imapPort())) << imap->lastErrorText();
        EXPECT_TRUE(imap->Login(who.login, who.password)) << imap->lastErrorText();
        return imap;
    }

    // Runs `statements` on the store's database file in one transaction of
    // another connection.
    void runSql(const std::vector<std::string> &statements)
    {
        sqlstore::Database raw(sqlstore::Options{m_dir.path() + "/tamsin.fdb"});
        ASSERT_EQ(raw.open(), sqlstore::OpenResult::Opened);
        auto tx = raw.write();
        for (const std::string &sql : statements)
            ASSERT_TRUE(tx.exec(sql)) << sql;
        ASSERT_TRUE(tx.commit());
    }

    // Every commit that stores a mail with the subject fails (a reference
    // checked only at the commit), until unpoisonCommits.
    void poisonCommitsOf(const std::string &subject)
    {
        runSql({"CREATE TABLE IF NOT EXISTS Poison(ref INTEGER REFERENCES CMailInfo(uDbMailUid) DEFERRABLE "
                "INITIALLY DEFERRED)",
                "CREATE TRIGGER poison AFTER INSERT ON CMailInfo WHEN NEW.sSubject='" + subject
                    + "' BEGIN INSERT INTO Poison VALUES(1000000); END"});
    }
    void unpoisonCommits() { runSql({"DROP TRIGGER poison"}); }

    static std::string message(const std::string &subject, const std::string &body = "body")
    {
        return "From: a@example.test\r\nTo: b@example.test\r\nSubject: " + subject + "\r\n\r\n" + body + "\r\n";
    }

    // The account with `count` messages "m1" to "m<count>" put into its
    // server inbox first (UIDs 1 to count on a new account), in the store and
    // the manager as addServerAccount puts it.
    int accountWithInbox(const testservers::Account &who, unsigned count, unsigned number = 0)
    {
        for (unsigned i = 1; i <= count; ++i)
            servers.addMessage(who, "INBOX", message("m" + std::to_string(i)));
        return addServerAccount(who, {}, number);
    }

    // A server command of the account queued for a server UID of the folder.
    // Call it under ASSERT_NO_FATAL_FAILURE.
    void queueServerCommand(int type, int accountId, int folderId, const std::string &uid)
    {
        MAIL_IMAP_COMMAND command;
        command.uType = static_cast<uint16_t>(type);
        command.uFolderID = static_cast<unsigned>(folderId);
        command.uAccountID = static_cast<unsigned>(accountId);
        command.sText = uid;
        ASSERT_EQ(store->addImapCommand({command}), 0);
    }

    // The account as the manager holds it.
    MailAccount record(int accountId)
    {
        MailAccount a;
        EXPECT_EQ(manager->Get(accountId, a), 0);
        return a;
    }

    // The subjects of the messages in the account's server folder, in the
    // server's order ("" for a message without one).
    std::vector<std::string> serverSubjects(const testservers::Account &who, const std::string &serverFolder)
    {
        std::vector<std::string> out;
        for (const testservers::StoredMessage &m : servers.messages(who, serverFolder)) {
            const size_t at = m.data.find("Subject: ");
            out.push_back(at == std::string::npos ? "" : m.data.substr(at + 9, m.data.find_first_of("\r\n", at) - at - 9));
        }
        return out;
    }

    // Removes the messages with these UIDs from the server's folder.
    void expunge(const testservers::Account &who, const std::string &folder, const std::vector<unsigned> &uids)
    {
        auto imap = client(who);
        ASSERT_TRUE(imap->SelectMailbox(folder));
        for (unsigned uid : uids)
            ASSERT_TRUE(imap->SetFlag(uid, "DELETED", 1));
        ASSERT_TRUE(imap->Expunge());
        imap->Logout();
    }

    int pass(int accountId, bool timer = false)
    {
        WorkerStop stop;
        return timer ? ImapTimerPass(accountId, stop) : ImapReceivePass(accountId, stop);
    }

    int folder(const testservers::Account &who, const std::string &path)
    {
        return store->isLocalPathExist(who.login + path, PROTOCOL_IMAP);
    }

    std::list<CMailInfo> mails(int folderId)
    {
        std::list<CMailInfo> out;
        store->getMailsInFolder(static_cast<unsigned>(folderId), out);
        return out;
    }

    std::set<std::string> uids(int folderId)
    {
        std::set<std::string> out;
        for (const CMailInfo &mail : mails(folderId))
            out.insert(mail.sMailUid);
        return out;
    }

    // The stored mail of the folder with that server UID; 0 when none.
    unsigned mailOf(int folderId, unsigned uid)
    {
        int id = 0;
        return store->getTamsinid(static_cast<unsigned>(folderId), std::to_string(uid), id) == 0 ? unsigned(id) : 0;
    }

    static bool hasFlag(const testservers::StoredMessage &m, const std::string &flag)
    {
        return std::find(m.flags.begin(), m.flags.end(), flag) != m.flags.end();
    }

    // The work item that the last (9,36) created.
    QSharedPointer<WorkInfo> lastWork()
    {
        auto created = bus.of(kNotifyWorkItem, kWorkCreated);
        return created.empty() ? QSharedPointer<WorkInfo>() : WorkInfoAt(created.back().number);
    }

    testservers::TestServers &servers = testservers::TestServers::instance();
    BusRecorder bus{{0, 1, 2, 3, 8, 9, 10, 15}};
};
