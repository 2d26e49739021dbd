#pragma once
// A fresh store, a sender of the test's own (its engine and worker end with
// the test), stand-ins for the account look-ups, the often-used contacts and
// the network probe, and the loopback SMTP sink. Every test runs with marker
// passwords and fails when a log line or the process's stderr shows one.

#include "StorageFixture.h"

#include "kelvane/IMailList.h"
#include "kelvane/IMailSender.h"
#include "kelvane/NotifyCodes.h"
#include "transport/send/CSendMail.h"
#include "transport/send/SendServices.h"

#include "base/Notify.h"
#include "base/WorkInfo.h"
#include "quarlen/IMimeParse.h"
#include "testservers/TestServers.h"
#include "testsupport/LogCapture.h"
#include "testsupport/LoopbackPort.h"
#include "testsupport/HangLimit.h"
#include "testsupport/Polling.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <utility>
#include <unistd.h>

class FakeSendServices : public SendServices {
public:
    // Look-ups of the send worker (not the facade's, on the test's thread)
    // are counted and may be held.
    bool account(int id, MailAccount &out) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const bool worker = std::this_thread::get_id() != m_testThread;
        if (worker)
            ++lookups;
        if (worker && holdNext) {
            holdNext = false;
            held = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return !held; });
        }
        auto it = accounts.find(id);
        if (it == accounts.end())
            return false;
        out = it->second;
        return true;
    }
    void refreshPublicAccount(int id) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        refreshed.push_back(id);
    }
    void raiseOftenContacts(const std::list<std::string> &to) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        often.push_back(to);
    }
    bool networkReachable() override
    {
        ++probes;
        return reachable;
    }

    // The worker's next account look-up waits until release().
    void holdNextLookup()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        holdNext = true;
    }
    void waitHeld()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ASSERT_TRUE(m_changed.wait_for(lock, testsupport::kHangLimit, [this] { return held; }));
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        held = false;
        m_changed.notify_all();
    }

    std::map<int, MailAccount> accounts;
    std::vector<int> refreshed;
    std::vector<std::list<std::string>> often;
    std::atomic<int> probes{0};
    bool reachable = true;
    std::atomic<int> lookups{0};

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    const std::thread::id m_testThread = std::this_thread::get_id();
    bool holdNext = false;
    bool held = false;
};

class RefreshRecordingMailList : public IMailList {
public:
    RefreshRecordingMailList() : m_previous(m_pInstance) { m_pInstance = this; }
    ~RefreshRecordingMailList() override { m_pInstance = m_previous; }
    void refreshMailFolder(int folderId) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        refreshed.push_back(folderId);
    }
    std::vector<int> refreshed;

private:
    IMailList *m_previous;
    std::mutex m_mutex;
};

class TestSender : public IMailSender {
public:
    TestSender() : m_previous(m_pInstance) { m_pInstance = this; }
    ~TestSender() override
    {
        shutdown();
        m_pInstance = m_previous;
    }

private:
    IMailSender *m_previous;
};

// Every work-item notification with the item's text and status as they were
// when it was posted.
class WorkRecorder {
public:
    struct Event {
        int code;
        int workId;
        int mailId;
        QString text;
        int status;
    };
    WorkRecorder()
    {
        AddNotify(kNotifyWorkItem, &WorkRecorder::onNotify, this);
        AddNotify(kNotifySend, &WorkRecorder::onSend, this);
    }
    ~WorkRecorder() { DeleteNotify(&WorkRecorder::onNotify, this); DeleteNotify(&WorkRecorder::onSend, this); }

    std::vector<Event> of(int mailId)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<Event> out;
        for (const Event &e : events)
            if (e.mailId == mailId)
                out.push_back(e);
        return out;
    }
    std::vector<Event> events;
    std::vector<int> sendCodes;  // codes of (7, code)
    std::function<void(const Event &)> onEvent;

private:
    static void onNotify(int code, void *data, void *context)
    {
        auto *self = static_cast<WorkRecorder *>(context);
        const int id = data ? *static_cast<int *>(data) : -1;
        QSharedPointer<WorkInfo> item = WorkInfoAt(id);
        const std::pair<QString, int> state = item ? item->textAndStatus() : std::make_pair(QString(), -1);
        Event e{code, id, item ? item->mailId : -1, state.first, state.second};
        {
            std::lock_guard<std::mutex> lock(self->m_mutex);
            self->events.push_back(e);
        }
        if (self->onEvent)
            self->onEvent(e);
    }
    static void onSend(int code, void *, void *context)
    {
        auto *self = static_cast<WorkRecorder *>(context);
        std::lock_guard<std::mutex> lock(self->m_mutex);
        self->sendCodes.push_back(code);
    }
    std::mutex m_mutex;
};

// The process's stderr goes to a file while it lives, and is copied back.
class StderrCapture {
public:
    explicit StderrCapture(const std::string &file) : m_file(file)
    {
        std::fflush(stderr);
        m_saved = ::dup(2);
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~StderrCapture() { restore(); }
    // Stops capturing; what was written, also echoed to the real stderr.
    std::string restore()
    {
        if (m_saved >= 0) {
            std::fflush(stderr);
            ::dup2(m_saved, 2);
            ::close(m_saved);
            m_saved = -1;
            std::ifstream in(m_file, std::ios::binary);
            m_text.assign(std::istreambuf_iterator<char>(in), {});
            std::fwrite(m_text.data(), 1, m_text.size(), stderr);
        }
        return m_text;
    }

private:
    std::string m_file;
    int m_saved = -1;
    std::string m_text;
};

class SendFixture : public StorageFixture {
protected:
    static constexpr const char *kAccountMarker = "Mk-acct-7f3e2a";
    static constexpr const char *kArchiveMarker = "Mk-zip-9c1d4b";

    void SetUp() override
    {
        StorageFixture::SetUp();
        m_stderr = std::make_unique<StderrCapture>(m_dir.file("stderr.txt"));
        m_log = std::make_unique<testsupport::LogCapture>();
        ::mkdir(m_dir.file("tmp").c_str(), 0700);
        ::setenv("TMPDIR", m_dir.file("tmp").c_str(), 1);
        ::setenv("ORVANA_EXTRA_CA_FILE", servers().caFile().c_str(), 1);
        SendServices::setInstance(&services);
        sender = std::make_unique<TestSender>();
        m_firstWork = WorkInfoTotalNumber();
    }

    void TearDown() override
    {
        sender.reset();
        SendServices::setInstance(nullptr);
        const std::string logged = m_log->text();
        m_log.reset();
        const std::string err = m_stderr->restore();
        // The passwords, the login exchange (AUTH carries them in base64)
        // and the texts of the test's messages.
        for (const char *marker : {kAccountMarker, kArchiveMarker, "AUTH ", "secret body", "keep me"}) {
            EXPECT_EQ(logged.find(marker), std::string::npos) << "a log line shows " << marker;
            EXPECT_EQ(err.find(marker), std::string::npos) << "stderr shows " << marker;
        }
        ::unsetenv("TMPDIR");
        ::unsetenv("ORVANA_EXTRA_CA_FILE");
        StorageFixture::TearDown();
    }

    static testservers::TestServers &servers() { return testservers::TestServers::instance(); }

    // A sink login with the marker password, an IMAP account of the store
    // and its record for the engine.
    struct Sender {
        testservers::Account login;
        unsigned id;
    };
    Sender newSender(bool ssl, const std::string &hint = "send")
    {
        const testservers::Account login = servers().newAccount(hint, kAccountMarker + std::string("-") + hint);
        const unsigned id = addAccount(login.address);
        MailAccount account;
        account.iID = static_cast<int>(id);
        account.sAccount = login.login;
        account.sPassword = login.password;
        account.sProtocolType = "IMAP";
        account.sSendServer = servers().host();
        account.iSendPort = ssl ? servers().smtpsPort() : servers().smtpPort();
        account.bSendSSL = ssl;
        services.accounts[static_cast<int>(id)] = account;
        return {login, id};
    }

    // A draft of the account made through the facade's setters.
    int newDraft(const Sender &from, const QList<QString> &to, const QList<QString> &cc = {},
                 const QList<QString> &bcc = {}, const QString &subject = "subject",
                 const QString &html = "<p>hello</p>", const QStringList &attachments = {})
    {
        const int id = sender->New();
        EXPECT_GT(id, 0);
        store->Save_Draft_Of_Send(from.id, static_cast<unsigned>(id), FOLDER_TYPE_DRAFTS);
        sender->setSender(id, QString::fromUtf8("张三 <") + QString::fromStdString(from.login.address) + ">");
        sender->setRecipients(id, to);
        sender->setCCRecipients(id, cc);
        sender->setBccRecipients(id, bcc);
        sender->setSubject(id, subject);
        sender->setHtmlText(id, html);
        for (const QString &path : attachments)
            sender->addAttachment(id, path);
        return id;
    }

    int sendStatus(int mailId) { return mailOf(static_cast<unsigned>(mailId)).iSendStatus; }

    // Waits until every mail has a final send status, then joins the worker
    // (which finishes the record it is on first).
    void finish(std::initializer_list<int> mailIds)
    {
        // Being sent (5) is no outcome yet.
        for (int id : mailIds)
            EXPECT_TRUE(testsupport::pollUntil([&] {
                const int status = sendStatus(id);
                return status >= kSendFailed && status <= kSendCancelled;
            })) << "mail " << id << " still being sent";
        sender->shutdown();
    }

    std::vector<CImapCommand> commands(unsigned account, IMAP_MAIL_EXECUTE_TYPE type)
    {
        std::vector<CImapCommand> out;
        store->getImapCommandByAccountID(account, type, out);
        return out;
    }

    // The work items of a mail made by this test, oldest first.
    std::vector<int> worksOf(int mailId)
    {
        std::vector<int> ids;
        for (int i = m_firstWork; i < WorkInfoTotalNumber(); ++i) {
            QSharedPointer<WorkInfo> item = WorkInfoAt(i);
            if (item && item->kind == 1 && item->mailId == mailId)
                ids.push_back(i);
        }
        return ids;
    }

    std::string writeFile(const std::string &name, const std::string &content)
    {
        const std::string path = m_dir.file(name);
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    // A port on 127.0.0.1 where nothing listens.
    static int closedPort() { return testsupport::ClosedLoopbackPort(); }

    // Temporary folders the sender left (TMPDIR is the test's own).
    QStringList leftInTmp()
    {
        return QDir(QString::fromStdString(m_dir.file("tmp"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

    std::string loggedText() const { return m_log->text(); }

    FakeSendServices services;
    RefreshRecordingMailList mailList;
    WorkRecorder work;
    std::unique_ptr<TestSender> sender;

private:
    int m_firstWork = 0;
    std::unique_ptr<StderrCapture> m_stderr;
    std::unique_ptr<testsupport::LogCapture> m_log;
};

// The header names of a message's top header block, in order.
inline std::vector<std::string> HeaderNames(const std::string &message)
{
    std::vector<std::string> names;
    size_t at = 0;
    while (at < message.size()) {
        size_t end = message.find('\n', at);
        if (end == std::string::npos)
            end = message.size();
        std::string line = message.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            break;
        if (line[0] != ' ' && line[0] != '\t')
            names.push_back(line.substr(0, line.find(':')));
        at = end + 1;
    }
    return names;
}

struct ParserFree {
    void operator()(IMimeParse *parser) const { destroyIMimeParse(parser); }
};
using Parsed = std::unique_ptr<IMimeParse, ParserFree>;

// The local paths the file URLs of an HTML text name.
inline QStringList FilesNamedBy(const QString &html)
{
    QStringList files;
    static const QRegularExpression url(QStringLiteral("file://[^\"'<>() ]+"));
    for (auto it = url.globalMatch(html); it.hasNext();)
        files << QUrl(it.next().captured()).toLocalFile();
    return files;
}

inline Parsed Parse(const std::string &message)
{
    Parsed parser(createIMimeParse());
    parser->loadText(message);
    return parser;
}
