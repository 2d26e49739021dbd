#pragma once
// A temporary program folder with a mail store, accounts and configuration
// (AccountsFixture) for the tests of how the core follows its IMAP accounts:
// a receiver facade made for the test, a POP3 receiver that records what the
// facade hands it, and a recorder of the notifications these parts post.

#include "AccountsFixture.h"
#include "RecordingBus.h"

#include "kelvane/IMailReceiver.h"
#include "kelvane/LoginFailData.h"
#include "kelvane/NotifyCodes.h"
#include "kelvane/UnsyncCountData.h"
#include "transport/imap/CImapNumberControl.h"

#include "testsupport/LoopbackPort.h"

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <thread>

// Every notification of the watched types with a copy of its data.
struct BusRecorderEvent {
    int type = 0;
    int code = 0;
    NotifyIdList ids;
    NotifyFolderMail mail;
    UnsyncCountData count;
    LoginFailData login;
    int number = 0; // data of (8,33), (9,36), (9,37), (3,2), (15,33), (1,12)
};

class BusRecorder : public RecordingBus<BusRecorderEvent> {
public:
    explicit BusRecorder(std::vector<int> types = {0, 2, 3, 8, 9, 10}) : RecordingBus(types, &decode) {}

private:
    static void decode(Event &e, void *data)
    {
        const int code = e.code;
        if (e.type == kNotifyFolderTree && code == kFolderTreeChanged)
            e.ids = *static_cast<NotifyIdList *>(data);
        else if (e.type == kNotifySync && code == kSyncChanged) {
            const auto &sync = *static_cast<SyncChangeData *>(data);
            e.mail.op = sync.operation;
            if (!sync.mails.empty()) {
                e.mail.folderId = static_cast<unsigned>(sync.mails.front().first);
                e.mail.mailId = static_cast<unsigned>(sync.mails.front().second);
            }
        }
        else if (e.type == kNotifyStored && (code == kStoredMail || code == kStoredUnreadMail))
            e.mail = *static_cast<NotifyFolderMail *>(data);
        else if (e.type == kNotifyUnsync && code == kUnsyncCountChanged)
            e.count = *static_cast<UnsyncCountData *>(data);
        else if (e.type == kNotifyLogin && code == kLoginRejected)
            e.login = *static_cast<LoginFailData *>(data);
        else if ((e.type == kNotifySync && code == kAgentAccount) || e.type == kNotifyWorkItem || (e.type == kNotifyMailList && code == kUnsyncCountShown)
                 || (e.type == kNotifyStored && code == kAccountMailStored) || (e.type == kNotifyMail && code == kMailBodyReady))
            e.number = *static_cast<int *>(data);
    }
};

// What the facade hands the POP3 receiver.
class FacadePOPReceiver : public IPOPReceiver {
public:
    FacadePOPReceiver() : m_previous(m_pInstance) { m_pInstance = this; }
    ~FacadePOPReceiver() override { m_pInstance = m_previous; }

    int recv(int accountId, int older) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        received.push_back({accountId, older});
        return 0;
    }
    void unRevcNo(int accountId) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        countsAsked.push_back(accountId);
    }
    void addNotify(NotifyCallback callback, void *context) override { notify = {callback, context}; }
    void deleteNotify(NotifyCallback) override { notify = {nullptr, nullptr}; }

    std::vector<std::pair<int, int>> received;
    std::vector<int> countsAsked;
    std::pair<NotifyCallback, void *> notify{nullptr, nullptr};

private:
    IPOPReceiver *m_previous;
    std::mutex m_mutex;
};

class ImapAccountsFixture : public AccountsFixture {
protected:
    void TearDown() override
    {
        receiver.reset();
        manager.reset();
        AccountsFixture::TearDown();
    }

    // An account with its folders in the store and its configuration section.
    int addAccount(const std::string &address, const std::string &protocol,
                   std::vector<std::pair<std::string, std::string>> more = {})
    {
        const int id = store->addAccountFolder(address, protocol == "IMAP" ? PROTOCOL_IMAP : PROTOCOL_POP3);
        EXPECT_GT(id, 1);
        configureAccount(address, protocol, id, more);
        return id;
    }

    // Settings that make every connection of the account fail at once.
    static std::vector<std::pair<std::string, std::string>> unreachable()
    {
        return {{"收件服务器", "127.0.0.1"}, {"收件端口", std::to_string(ClosedPort())}, {"收件SSL", "0"}};
    }

    // A loopback port nothing listens on.
    static int ClosedPort() { return testsupport::ClosedLoopbackPort(); }

    void writeKelvaneConf(const std::map<int, int> &pairs)
    {
        std::ofstream out(m_dir.path() + "/config/kelvane.conf");
        out << "CcxFileOject 1\n";
        for (const auto &pair : pairs)
            out << pair.first << " " << pair.second << "\n";
    }

    // The pairs of "kelvane.conf" as the file holds them now.
    std::map<int, int> kelvaneConf()
    {
        std::map<int, int> pairs;
        std::ifstream in(m_dir.path() + "/config/kelvane.conf");
        std::string header;
        std::getline(in, header);
        int key = 0, value = 0;
        while (in >> key >> value)
            pairs[key] = value;
        return pairs;
    }

    void start()
    {
        manager = startManager();
        receiver = std::make_unique<TestReceiver>();
    }

    int folderOf(const std::string &path) { return store->isLocalPathExist(path, PROTOCOL_IMAP); }

    void postCount(int account, int folder, int count, int event = -1)
    {
        UnsyncCountData data{account, event, folder, count};
        ExecNotify(kNotifyUnsync, kUnsyncCountChanged, &data);
    }

    FacadePOPReceiver facadePop;
    std::unique_ptr<TestAccountMgr> manager;
    std::unique_ptr<TestReceiver> receiver;
};
