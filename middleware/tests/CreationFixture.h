#pragma once
// Adding accounts and checking logins in a test: a table of known mail
// services of the test's own, a folder facade that can refuse a folder tree
// and records imports, and recorders of the (0,19) results, (2,3) and (3,1).

#include "AccountsFixture.h"
#include "base/NotifyCodes.h"

#include "accounts/CheckLoginThread.h"
#include "util/ServiceConfig.h"
#include "kelvane/IMailFolder.h"
#include "kelvane/LoginFailData.h"

#include "platform/cmXmlConfig.h"

#include "testsupport/HangLimit.h"

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class RecordingMailFolder : public IMailFolder {
public:
    RecordingMailFolder() : m_previous(m_pInstance) { m_pInstance = this; }
    ~RecordingMailFolder() override { m_pInstance = m_previous; }

    int addAccountFolder(const std::string &address, const std::string &protocol) override
    {
        made.push_back(address);
        return refuse ? -1 : IMailFolder::addAccountFolder(address, protocol);
    }
    void import(const QStringList &paths, int folderId) override { imports.push_back({paths, folderId}); }

    bool refuse = false;
    std::vector<std::string> made;
    std::vector<std::pair<QStringList, int>> imports;

private:
    IMailFolder *m_previous;
};

// Every (0,19) and (3,1) posted, and a wait for the result of one account.
class LoginResults {
public:
    LoginResults()
    {
        AddNotify(kNotifyLogin, &LoginResults::onNotify, this);
        AddNotify(kNotifyMailList, &LoginResults::onNotify, this);
    }
    ~LoginResults() { DeleteNotify(&LoginResults::onNotify, this); }

    // The first result for the account, waiting up to `seconds`; false when
    // none came.
    bool waitFor(int id, LoginFailData &out)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const bool came = m_changed.wait_for(lock, testsupport::kHangLimit, [&] {
            for (const LoginFailData &r : results)
                if (r.accountId == id)
                    return true;
            return false;
        });
        if (!came)
            return false;
        for (const LoginFailData &r : results)
            if (r.accountId == id) {
                out = r;
                break;
            }
        return true;
    }

    std::vector<LoginFailData> all()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return results;
    }

    int listReloads()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return reloads;
    }

    // The mail list's reload comes just after the (0,19) of a check.
    bool waitForReloadsAbove(int count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, testsupport::kHangLimit, [&] { return reloads > count; });
    }

private:
    static void onNotify(int code, void *data, void *context)
    {
        auto *self = static_cast<LoginResults *>(context);
        std::lock_guard<std::mutex> lock(self->m_mutex);
        if (code == kLoginChecked && data)
            self->results.push_back(*static_cast<LoginFailData *>(data));
        else if (code == kMailListChanged)
            ++self->reloads;
        self->m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<LoginFailData> results;
    int reloads = 0;
};

struct ServiceRow {
    std::string domain;
    std::string host;
    int imapPort = 143;
    bool imapSsl = false;
    int pop3Port = 110;
    bool pop3Ssl = false;
    std::string pubUrl;
};

class CreationFixture : public AccountsFixture {
protected:
    void SetUp() override
    {
        AccountsFixture::SetUp();
        CheckLoginThread::setTimeoutForTests(testsupport::kHangLimitMs);
    }

    void TearDown() override
    {
        manager.reset(); // ends the check thread before anything it uses goes
        SetServiceTableForTests(nullptr);
        CheckLoginThread::setTimeoutForTests(0);
        AccountsFixture::TearDown();
    }

    // The table of known services for the rest of the test. Ports of a
    // service with SSL go in the SSL attribute, the plain ones stay apart, so
    // a test sees which one is taken.
    void services(const std::vector<ServiceRow> &rows)
    {
        const std::string path = m_dir.path() + "/services.xml";
        std::ofstream out(path);
        out << "<mailservices>\n";
        for (const ServiceRow &r : rows) {
            const int plainImap = r.imapSsl ? 1143 : r.imapPort;
            const int sslImap = r.imapSsl ? r.imapPort : 1993;
            const int plainPop = r.pop3Ssl ? 1110 : r.pop3Port;
            const int sslPop = r.pop3Ssl ? r.pop3Port : 1995;
            out << "<service domain=\"" << r.domain << "\">\n"
                << "<pop3 host=\"" << r.host << "\" port=\"" << plainPop << "\" sslPort=\"" << sslPop
                << "\" ssl=\"" << (r.pop3Ssl ? "true" : "false") << "\"/>\n"
                << "<smtp host=\"smtp." << r.domain << "\" port=\"25\" sslPort=\"465\" ssl=\"true\"/>\n"
                << "<imap host=\"" << r.host << "\" port=\"" << plainImap << "\" sslPort=\"" << sslImap
                << "\" ssl=\"" << (r.imapSsl ? "true" : "false") << "\"/>\n";
            if (!r.pubUrl.empty())
                out << "<publicAccount url=\"" << r.pubUrl << "\"/>\n";
            out << "</service>\n";
        }
        out << "</mailservices>\n";
        out.close();
        SetServiceTableForTests(std::make_shared<cmXmlConfig>(path));
    }

    TestAccountMgr &start()
    {
        manager = startManager();
        return *manager;
    }

    std::vector<MailAccount> listed()
    {
        std::vector<MailAccount> accounts;
        manager->GetAllBySeq(accounts);
        return accounts;
    }

    // The store's account folder of the address, -1 when there is none.
    int folderOf(const std::string &address, PROTOCOL protocol)
    {
        return store->isLocalPathExist(address, protocol);
    }

    MailAccount record(const std::string &address, const std::string &protocol, const std::string &host, int port,
                       bool ssl, const std::string &password)
    {
        MailAccount a = account(address, protocol, 0);
        a.sRecServer = host;
        a.iRecPort = port;
        a.bRecSSL = ssl;
        a.sPassword = password;
        return a;
    }

    RecordingMailFolder folders;
    LoginResults results;
    std::unique_ptr<TestAccountMgr> manager;
};
