#pragma once
// A USB-disk installation over a real mail store in the program folder, with
// the real mail exporter: accounts and mails are made in the store and
// known to the stand-in services.

#include "UDiskExportFixture.h"

#include "StorageFixture.h"
#include "udisk/cmExportMail.h"

#include <climits>
#include <unistd.h>

class UDiskMailExport : public UDiskExportFixture {
protected:
    // The store's facade of the test, the process's while it lives.
    class Storage : public CCMIStorage {
    public:
        Storage() : m_previous(m_spInstance) { m_spInstance = this; }
        ~Storage() { m_spInstance = m_previous; }

    private:
        CCMIStorage *m_previous;
    };

    void SetUp() override
    {
        UDiskExportFixture::SetUp();
        UDiskExporter::setFactory(nullptr);  // the real exporter
        char cwd[PATH_MAX];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        m_oldCwd = cwd;
        ASSERT_EQ(chdir(programDir.c_str()), 0);
        fs::remove_all(programDir + "/storage");  // the texts are the store's own here
        db = CTamsin::getInstance();
        db->closeDataBase();
        ASSERT_TRUE(db->openDataBase());
        store = std::make_unique<Storage>();
        services.list.clear();
    }

    void TearDown() override
    {
        store.reset();
        db->closeDataBase();
        ASSERT_EQ(chdir(m_oldCwd.c_str()), 0);
        cmExportMail::setPop3Timeout(30000);
        UDiskExportFixture::TearDown();
    }

    unsigned account(const std::string &address, PROTOCOL protocol)
    {
        const int id = store->addAccountFolder(address, protocol);
        EXPECT_GT(id, 1);
        MailAccount a = FakeServices::make(id, address, protocol == PROTOCOL_IMAP ? "IMAP" : "POP");
        a.sRecServer = "127.0.0.1";
        a.iRecPort = 1;  // nothing listens: a download fails at once
        services.list.push_back(a);
        if (protocol == PROTOCOL_IMAP)
            accounts.imap.insert(id);
        accounts.order.push_back(id);
        return static_cast<unsigned>(id);
    }

    // A mail of the account's inbox; with a text when one is given.
    unsigned mail(unsigned accountId, const std::string &uid, int32_t stamp, const std::string &text = std::string())
    {
        CMailInfo m;
        m.uFolderID = static_cast<unsigned>(store->GetAccountSystemFolderID(accountId, FOLDER_TYPE_INBOX));
        m.uLastFolderID = m.uFolderID;
        m.uAccountFolderID = accountId;
        m.sMailUid = uid;
        m.cMailTime = sqlstore::DateTime(stamp);
        const int id = db->addMail(m);
        EXPECT_GT(id, 0);
        if (!text.empty()) {
            EXPECT_EQ(store->writeMailContent(static_cast<unsigned>(id), text), 0);
        }
        return static_cast<unsigned>(id);
    }

    std::string diskText(unsigned id)
    {
        return ReadText(MakeMailFilePath(disk + "/NimboYonder/storage/all", id));
    }
    std::string localText(unsigned id) { return ReadText(MakeMailFilePath(programDir + "/storage/all", id)); }

    UDiskMail::UDISK_PARAMS exportOf(const std::vector<unsigned> &ids, unsigned login, int mailCount)
    {
        UDiskMail::UDISK_PARAMS p;
        p.drive = 'E';
        p.backupMode = 2;
        for (unsigned id : ids)
            p.exportAccounts.push_back({static_cast<int>(id), mailCount, true});
        p.capacityAccounts = p.downloadAccounts = p.exportAccounts;
        p.loginAccountId = static_cast<int>(login);
        return p;
    }

    FakeAccountMgr accounts;
    CTamsin *db = nullptr;
    std::unique_ptr<Storage> store;
    std::string m_oldCwd;
};
