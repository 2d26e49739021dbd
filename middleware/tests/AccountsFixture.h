#pragma once
// A temporary program folder with a fresh mail store and configuration for
// one test of the accounts and settings, and a manager made for the test in
// place of the singleton, whose timers, POP3 receiver and mail list record
// what the manager asks of them.

#include "StoreFixture.h"

#include "util/ServiceConfig.h"
#include "kelvane/AccountMgr.h"
#include "kelvane/CCMIStorage.h"
#include "kelvane/IMailList.h"
#include "kelvane/IMailReceiver.h"
#include "kelvane/MailAccount.h"
#include "kelvane/NotifyIdList.h"
#include "accounts/AutoReceiveTimerMap.h"
#include "transport/pop3/IPOPReceiver.h"

#include "base/Notify.h"
#include "platform/cmQueryConfigure.h"

#include <QNetworkAccessManager>

#include <atomic>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

class RecordingTimers : public AutoReceiveTimerMap {
public:
    void setInterval(int accountId, int minutes) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        intervals.push_back({accountId, minutes});
    }
    void remove(int accountId) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        removed.push_back(accountId);
    }

    std::vector<std::pair<int, int>> intervals;
    std::vector<int> removed;

private:
    std::mutex m_mutex;
};

class RecordingPOPReceiver : public IPOPReceiver {
public:
    RecordingPOPReceiver() : m_previous(m_pInstance) { m_pInstance = this; }
    ~RecordingPOPReceiver() override { m_pInstance = m_previous; }

    void update(const std::vector<int> &ids) override { updates.push_back(ids); }
    void addAccountNotify(NotifyCallback callback, void *context) override { notify = {callback, context}; }
    void deleteAccountNotify() override { notify = {nullptr, nullptr}; }
    std::string mailListPath(int accountId) override
    {
        pathsAsked.push_back(accountId);
        return IPOPReceiver::mailListPath(accountId);
    }

    std::vector<std::vector<int>> updates;
    std::pair<NotifyCallback, void *> notify{nullptr, nullptr};
    std::vector<int> pathsAsked;

private:
    IPOPReceiver *m_previous;
};

class RecordingMailList : public IMailList {
public:
    RecordingMailList() : m_previous(m_pInstance) { m_pInstance = this; }
    ~RecordingMailList() override { m_pInstance = m_previous; }

    int currentMailAccountID() override { return shown; }
    int currentMailFolder() override { return shownFolder; }
    void setCurrentMailFolder(int folderId) override
    {
        shownFolder = folderId;
        ++reloads;
    }
    bool delAccount(int accountId) override
    {
        deleted.push_back(accountId);
        return true;
    }

    int shown = 0;
    std::atomic<int> shownFolder{0};
    std::atomic<int> reloads{0};
    std::vector<int> deleted;

private:
    IMailList *m_previous;
};

// The manager as a test makes it: not started until start() is called.
class TestAccountMgr : public AccountMgr {
public:
    TestAccountMgr() : m_previous(m_pMgr)
    {
        m_pMgr = this;
        auto timers = std::make_unique<RecordingTimers>();
        this->timers = timers.get();
        m_pAutoTimers = std::move(timers);
    }
    // The manager's own end still finds itself the instance, as in the
    // program; it clears the pointer last. An earlier manager comes back.
    ~TestAccountMgr() override
    {
        if (m_previous)
            m_pMgr = m_previous;
    }

    using AccountMgr::addAuthorityInfo;
    using AccountMgr::compareAutorityInfo;
    using AccountMgr::start;
    using AccountMgr::statisticalUsage;

    QNetworkAccessManager *network() const { return m_pNetManager; }

    RecordingTimers *timers;

private:
    AccountMgr *m_previous;
};

// The receiver facade as a test makes it, in place of the singleton. Its end
// stops its threads (passes, counts, numbering), so none runs on past the test.
class TestReceiver : public IMailReceiver {
public:
    TestReceiver() { m_pMailRec = this; }
    ~TestReceiver() override = default;
    using IMailReceiver::numberingThread;
};

class AccountsFixture : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        ::mkdir((m_dir.path() + "/config").c_str(), 0700);
        reopenStore();
    }

    void TearDown() override
    {
        SetAliasSeed(std::nullopt);
        StoreFixture::TearDown();
    }

    // A manager over what the configuration and store hold now, started as
    // the first Instance call starts it.
    std::unique_ptr<TestAccountMgr> startManager()
    {
        auto manager = std::make_unique<TestAccountMgr>();
        manager->start();
        return manager;
    }

    // An account section as an earlier run left it.
    void configureAccount(const std::string &address, const std::string &protocol, int id,
                          const std::vector<std::pair<std::string, std::string>> &more = {})
    {
        std::unique_ptr<cmQueryConfigure> config(QueryConfigure(0, nullptr));
        ASSERT_TRUE(config);
        ASSERT_TRUE(config->createSection(address, protocol));
        config->setString("账户ID", std::to_string(id));
        for (const auto &entry : more)
            config->setString(entry.first, entry.second);
    }

    std::string configValue(int group, const std::string &section, const std::string &type, const std::string &key)
    {
        std::unique_ptr<cmQueryConfigure> config(QueryConfigure(group, nullptr));
        std::string value;
        if (config && config->selectSection(section, type))
            config->getString(key, value);
        return value;
    }

    // "serverconfig.ini" in the program's config folder, section General.
    void writeServerConfig(const std::map<std::string, std::string> &values)
    {
        std::ofstream out(m_dir.path() + "/config/serverconfig.ini");
        out << "[General]\n";
        for (const auto &entry : values)
            out << entry.first << "=" << entry.second << "\n";
    }

    MailAccount account(const std::string &address, const std::string &protocol, int id)
    {
        MailAccount a;
        a.sAccount = address;
        a.sProtocolType = protocol;
        a.iID = id;
        return a;
    }

    RecordingPOPReceiver pop;
    RecordingMailList mailList;
};

// Two accounts as an earlier run left them, "imap@example.test" over IMAP
// (first) and "pop@example.test" over POP3, known to a started manager.
class ImapAndPopFixture : public AccountsFixture {
protected:
    void SetUp() override
    {
        AccountsFixture::SetUp();
        imap = store->addAccountFolder("imap@example.test", PROTOCOL_IMAP);
        pop = store->addAccountFolder("pop@example.test", PROTOCOL_POP3);
        ASSERT_GT(imap, 1);
        ASSERT_GT(pop, 1);
        configureAccount("imap@example.test", "IMAP", imap);
        configureAccount("pop@example.test", "POP", pop);
        manager = startManager();
    }

    void TearDown() override
    {
        manager.reset();
        AccountsFixture::TearDown();
    }

    std::unique_ptr<TestAccountMgr> manager;
    int imap = 0;
    int pop = 0;
};

// Every (2,3) folder-tree notification, with its id list.
class FolderTreeRecorder {
public:
    FolderTreeRecorder() { AddNotify(kNotifyFolderTree, &FolderTreeRecorder::onNotify, this); }
    ~FolderTreeRecorder() { DeleteNotify(&FolderTreeRecorder::onNotify, this); }

    std::vector<NotifyIdList> events;

private:
    static void onNotify(int code, void *data, void *context)
    {
        auto *self = static_cast<FolderTreeRecorder *>(context);
        std::lock_guard<std::mutex> lock(self->m_mutex);
        if (code == kFolderTreeChanged && data)
            self->events.push_back(*static_cast<NotifyIdList *>(data));
    }

    std::mutex m_mutex;
};
