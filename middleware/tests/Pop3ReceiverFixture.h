#pragma once
// A temporary program folder with a mail store, accounts and configuration
// (AccountsFixture) for the tests of POP3 receiving: a POP3 receiver made for
// the test with a clock it sets, the filter-rule stand-in, and a recorder of
// the notifications of POP3 receiving with the work item's state at each.

#include "AccountsFixture.h"
#include "RecordingBus.h"
#include "StorageFixture.h"

#include "kelvane/NotifyCodes.h"
#include "transport/pop3/CPop3Impl.h"
#include "transport/pop3/IPOPReceiver.h"

#include "base/WorkInfo.h"
#include "testservers/TestServers.h"
#include "testsupport/Polling.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <tuple>

// The receiver as a test makes it: the process's receiver while it lives,
// its manager started by start(), today's date from `clock` (0: the system's).
class TestPOPReceiver : public IPOPReceiver {
public:
    TestPOPReceiver() : m_previous(m_pInstance) { m_pInstance = this; }
    ~TestPOPReceiver() override
    {
        shutdown();
        m_pInstance = m_previous;
    }

    using IPOPReceiver::manager;
    using IPOPReceiver::start;

    std::vector<std::string> pending(int accountId) const { return m_dayFiles.pending(accountId); }

    std::atomic<std::time_t> clock{0};
    std::atomic<int> deleteJobs{0};
    std::atomic<bool> holdDeletes{false}; // count delete jobs without starting them

protected:
    std::time_t now() const override
    {
        const std::time_t fixed = clock;
        return fixed ? fixed : IPOPReceiver::now();
    }
    void startDeleteJob(int accountId, const std::vector<std::string> &uids) override
    {
        ++deleteJobs;
        if (!holdDeletes)
            IPOPReceiver::startDeleteJob(accountId, uids);
    }

private:
    IPOPReceiver *m_previous;
};

// Notifications of POP3 receiving with copies of their data; for work items
// also the item's description and status when it was posted.
struct Pop3BusEvent {
    int type = 0;
    int code = 0;
    int number = 0;          // work id of type 9, account of (15,33), folder of (8,0)
    int mailId = 0;          // (8,0)
    UnsyncCountData count;   // (10,30)
    LoginFailData login;     // (0,18)
    QString description;     // type 9
    int status = -1;         // type 9
    bool online = false;     // (1,25)
};

class Pop3Bus : public RecordingBus<Pop3BusEvent> {
public:
    Pop3Bus() : RecordingBus({0, 1, 8, 9, 10, 15}, &decode) {}

    // Waits until `count` receive jobs of the account have ended ((15,33)).
    bool waitJobsDone(int accountId, size_t count, std::chrono::seconds limit = testsupport::kHangLimit)
    {
        return waitUntil(
            [&](const std::vector<Event> &events) {
                size_t n = 0;
                for (const Event &e : events)
                    n += e.type == kNotifyStored && e.code == kAccountMailStored && e.number == accountId;
                return n >= count;
            },
            limit);
    }

private:
    static void decode(Event &e, void *data)
    {
        const int code = e.code;
        if (e.type == kNotifyWorkItem) {
            e.number = *static_cast<int *>(data);
            if (QSharedPointer<WorkInfo> item = WorkInfoAt(e.number))
                std::tie(e.description, e.status) = item->textAndStatus();
        } else if (e.type == kNotifyStored && code == kAccountMailStored) {
            e.number = *static_cast<int *>(data);
        } else if (e.type == kNotifySync && code == kSyncChanged) {
            const auto &change = *static_cast<SyncChangeData *>(data);
            e.number = change.operation;
            if (!change.mails.empty()) {
                e.number = change.mails.front().first;
                e.mailId = change.mails.front().second;
            }
        } else if (e.type == kNotifyUnsync && code == kUnsyncCountChanged) {
            e.count = *static_cast<UnsyncCountData *>(data);
        } else if (e.type == kNotifyLogin && code == kLoginRejected) {
            e.login = *static_cast<LoginFailData *>(data);
        } else if (e.type == kNotifyMail && code == kPop3Online) {
            e.online = *static_cast<bool *>(data);
        }
    }
};

class Pop3ReceiverFixture : public AccountsFixture {
protected:
    void SetUp() override
    {
        AccountsFixture::SetUp();
        setenv("ORVANA_EXTRA_CA_FILE", servers().caFile().c_str(), 1);
    }

    void TearDown() override
    {
        receiver.reset();
        manager.reset();
        AccountsFixture::TearDown();
        unsetenv("ORVANA_EXTRA_CA_FILE");
    }

    static testservers::TestServers &servers() { return testservers::TestServers::instance(); }

    // A POP3 account of the loopback Dovecot in the store and configuration.
    int addPopAccount(const testservers::Account &who, bool tls, int keepDays,
                      std::vector<std::pair<std::string, std::string>> more = {})
    {
        const int id = store->addAccountFolder(who.login, PROTOCOL_POP3);
        EXPECT_GT(id, 1);
        std::vector<std::pair<std::string, std::string>> settings = {
            {"密码", who.password},
            {"收件服务器", tls ? servers().tlsName() : servers().host()},
            {"收件端口", std::to_string(tls ? servers().pop3sPort() : servers().pop3Port())},
            {"收件SSL", tls ? "1" : "0"},
            {"定时收取", "0"},
            {"收取邮件保留天数", std::to_string(keepDays)}};
        settings.insert(settings.end(), more.begin(), more.end());
        configureAccount(who.login, "POP", id, settings);
        return id;
    }

    // The account manager, then the receiver with its manager.
    void start()
    {
        manager = startManager();
        receiver = std::make_unique<TestPOPReceiver>();
        receiver->clock = clock;
        receiver->start();
    }

    static std::time_t utcTime(int year, int month, int day, int hour = 12)
    {
        std::tm tm{};
        tm.tm_year = year - 1900;
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        tm.tm_hour = hour;
        return timegm(&tm);
    }

    static std::string readFile(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static bool waitUntil(const std::function<bool()> &test, std::chrono::seconds limit = testsupport::kHangLimit)
    {
        return testsupport::pollUntil(test, limit);
    }

    std::string dayFolder(int accountId) { return m_dir.path() + "/maillist/" + std::to_string(accountId); }

    // The mails of the account in the store: UID to content.
    std::map<std::string, std::string> storedMails(int accountId)
    {
        std::map<std::string, std::string> out;
        std::vector<unsigned> ids;
        store->getMailByAccountID(static_cast<unsigned>(accountId), ids);
        for (unsigned id : ids) {
            std::string uid, text;
            store->getMailServerUid(id, uid);
            store->readMailContent(id, text);
            EXPECT_EQ(out.count(uid), 0u) << "stored twice: " << uid;
            out[uid] = text;
        }
        return out;
    }

    // The account as the manager holds it, changed by `change`, saved. Call
    // it under ASSERT_NO_FATAL_FAILURE.
    void changeAccount(int id, const std::function<void(MailAccount &)> &change)
    {
        MailAccount account;
        ASSERT_EQ(manager->Get(id, account), 0);
        change(account);
        ASSERT_EQ(manager->ModifyAccount(id, account), 0);
        ASSERT_EQ(manager->Save(), 0);
    }

    std::time_t clock = utcTime(2014, 3, 5);
    FakeFilterRule filters;
    std::unique_ptr<TestAccountMgr> manager;
    std::unique_ptr<TestPOPReceiver> receiver;
    Pop3Bus bus;
};
