#pragma once
// A fresh store (StorageFixture) with what the mail facade and the filter
// rules are tested through: a fresh body cache, a mail facade over a body
// manager that records what it is asked, the real rule engine in place of
// the store's recording one, a mail list that records what the facades tell
// it, and the MIME work folder inside the test's own data folder.

#include "StorageFixture.h"

#include "kelvane/IFilterRule.h"
#include "kelvane/IMail.h"
#include "kelvane/IMailList.h"
#include "store/CMailTextCache.h"
#include "transport/imap/CReadMailThreadMgr.h"

#include <QDir>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// What IMail asks of the body threads. It keeps the manager's rule that a
// mail already current starts nothing, and counts the fetches started.
class RecordingReadMgr : public CReadMailThreadMgr {
public:
    int selectMail(unsigned mailId) override
    {
        selected.push_back(mailId);
        if (mailId != m_currentMail)
            fetches.push_back(mailId);
        return CReadMailThreadMgr::selectMail(mailId);
    }
    void releaseFinished(unsigned mailId) override { released.push_back(mailId); }
    // No body thread runs in the facade's tests; `onFetch`, where set, does
    // at once what a body thread would (a fetch that ends before selectMail
    // returns).
    void startThread(unsigned mailId) override
    {
        if (onFetch)
            onFetch(mailId);
    }

    std::function<void(unsigned)> onFetch;

    std::vector<unsigned> selected;
    std::vector<unsigned> fetches;
    std::vector<unsigned> released;
};

class TestTextCache : public CMailTextCache {
public:
    TestTextCache() : m_previous(m_pInstance) { m_pInstance = this; }
    ~TestTextCache() override { m_pInstance = m_previous; }

private:
    CMailTextCache *m_previous;
};

class TestMail : public IMail {
public:
    TestMail() : TestMail(new RecordingReadMgr) {}
    ~TestMail() override { m_pInstance = m_previous; }

    RecordingReadMgr *readMgr;

private:
    explicit TestMail(RecordingReadMgr *mgr)
        : IMail(std::unique_ptr<CReadMailThreadMgr>(mgr)), readMgr(mgr), m_previous(m_pInstance)
    {
        m_pInstance = this;
    }

    IMail *m_previous;
};

class TestFilterRule : public IFilterRule {
public:
    TestFilterRule() : m_previous(m_pInstance) { m_pInstance = this; }
    ~TestFilterRule() override
    {
        joinRuns();
        m_pInstance = m_previous;
    }
    using IFilterRule::joinRuns;

    // How often the rule table was read for received batches.
    int batchRuleReads = 0;

protected:
    int readEnabledRules(std::list<CRuleInfo> &rules) override
    {
        ++batchRuleReads;
        return IFilterRule::readEnabledRules(rules);
    }

private:
    IFilterRule *m_previous;
};

class FacadeMailList : public IMailList {
public:
    FacadeMailList() : m_previous(m_pInstance) { m_pInstance = this; }
    ~FacadeMailList() override { m_pInstance = m_previous; }

    bool deleteMail(const int &mailId) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        removed.push_back(mailId);
        threads.insert(std::this_thread::get_id());
        return listed;
    }
    int del(const QVector<int> &ids) override
    {
        deleted.push_back(ids);
        return 0;
    }
    void completelyDelete(const QVector<int> &ids) override { deletedForGood.push_back(ids); }

    bool listed = true;  // what deleteMail answers
    std::vector<int> removed;
    std::set<std::thread::id> threads;
    std::vector<QVector<int>> deleted;
    std::vector<QVector<int>> deletedForGood;

private:
    IMailList *m_previous;
    std::mutex m_mutex;
};

class MailFacadeFixture : public StorageFixture {
protected:
    void SetUp() override
    {
        StorageFixture::SetUp();
        m_oldDataHome = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
        ::setenv("XDG_DATA_HOME", (m_dir.path() + "/data").c_str(), 1);
        workFolder = m_dir.path() + "/data/Orvana/TempImage";
        cache = std::make_unique<TestTextCache>();
        mail = std::make_unique<TestMail>();
        account = addAccount("bob@x.com", PROTOCOL_POP3);
        inbox = systemFolder(account, FOLDER_TYPE_INBOX);
        sent = systemFolder(account, FOLDER_TYPE_SENT);
    }

    void TearDown() override
    {
        mail.reset();
        cache.reset();
        if (m_oldDataHome.empty())
            ::unsetenv("XDG_DATA_HOME");
        else
            ::setenv("XDG_DATA_HOME", m_oldDataHome.c_str(), 1);
        StorageFixture::TearDown();
    }

    static std::string dataFile(const std::string &name)
    {
        std::ifstream in(std::string(KELVANE_TEST_DATA) + "/" + name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        EXPECT_FALSE(text.str().empty()) << name;
        return text.str();
    }

    static std::string readFile(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static void writeFile(const std::string &path, const std::string &text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }

    std::unique_ptr<TestTextCache> cache;
    std::unique_ptr<TestMail> mail;
    FacadeMailList mailList;
    std::string workFolder;
    unsigned account = 0;
    unsigned inbox = 0;
    unsigned sent = 0;

private:
    std::string m_oldDataHome;
};
