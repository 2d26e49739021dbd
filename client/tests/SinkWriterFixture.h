#pragma once
// Writers over the real core and the loopback servers (on Xvfb): an account
// on Dovecot (IMAPS) and the SMTP sink (SMTPS) with its Sent and Drafts
// folders, the core started over it with its real mail and send facades, so
// that what a writer saves is stored and what it sends reaches the sink.

#include "ImapReceiveFixture.h"
#include "WriterFixture.h"

#include "compose/MailWriterWindow.h"

#include "kelvane/IMailSender.h"
#include "kelvane/KelvaneEnv.h"
#include "transport/imap/CReadMailThreadMgr.h"

#include "quarlen/IMimeParse.h"
#include "testsupport/HangLimit.h"
#include "testsupport/EventLoop.h"
#include "testsupport/Polling.h"

#include <QApplication>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

// The mail facade with its real body threads: a mail opened is read from the
// store and parsed as the program does it.
class CoreMail : public IMail {
public:
    CoreMail() : IMail(std::make_unique<CReadMailThreadMgr>()), m_previous(m_pInstance) { m_pInstance = this; }
    ~CoreMail() override { m_pInstance = m_previous; }

private:
    IMail *m_previous;
};

// The send facade of a test (its worker ends with the test).
class CoreSender : public IMailSender {
public:
    CoreSender() : m_previous(m_pInstance) { m_pInstance = this; }
    ~CoreSender() override
    {
        shutdown();
        m_pInstance = m_previous;
    }

private:
    IMailSender *m_previous;
};

struct ParserFree {
    void operator()(IMimeParse *parser) const { destroyIMimeParse(parser); }
};

class SinkWriterFixture : public ImapReceiveFixture {
protected:
    void SetUp() override
    {
        ImapReceiveFixture::SetUp();
        dataHome = std::make_unique<WriterDataHome>(m_dir.path());
    }

    void TearDown() override
    {
        MailWriterWindow::closeAll();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (started) {
            EXPECT_EQ(ShutdownKelvaneEnv(), 0);
        }
        sender.reset();
        mail.reset();
        cache.reset();
        dataHome.reset();
        ImapReceiveFixture::TearDown();
    }

    // The account on Dovecot (IMAPS) and the sink (SMTPS), whose mailbox has
    // its Sent and Drafts folders, and the core started over it. A wrong
    // password is refused by both servers. No timed saves in between.
    void startCore(const std::string &password = {})
    {
        who = servers.newAccount("compose", {}, true);
        servers.createFolder(who, "Sent");
        servers.createFolder(who, "Drafts");
        account = addAccount(who.address, "IMAP",
                             {{"密码", password.empty() ? who.password : password},
                              {"发件人姓名", "张三"},
                              {"收件服务器", servers.host()},
                              {"收件端口", std::to_string(servers.imapsPort())},
                              {"收件SSL", "1"},
                              {"发件服务器", servers.host()},
                              {"发件端口", std::to_string(servers.smtpsPort())},
                              {"发件SSL", "1"},
                              {"定时收取", "0"}});
        // Numbered as the account's first start numbers it: nothing older to fetch.
        store->SetImapNumControl(static_cast<unsigned>(account), 0);
        writeKelvaneConf({{account, 0}});
        start();
        cache = std::make_unique<TestTextCache>();
        mail = std::make_unique<CoreMail>();
        sender = std::make_unique<CoreSender>();
        ASSERT_EQ(StartupKelvaneEnv(), 0);
        started = true;
        inbox = store->GetAccountSystemFolderID(static_cast<unsigned>(account), FOLDER_TYPE_INBOX);
        CConfigMgr::instance()->set(CConfigMgr::SET_AUTO_SAVE_DRAFT, QStringLiteral("false"));
    }

    // One receive pass the user asked for, to its end.
    void receivePass()
    {
        bus.clear();
        ASSERT_EQ(receiver->syncAccount(inbox, -1), 0);
        QSharedPointer<WorkInfo> work;
        testsupport::pollUntil([&] {
            work = lastWork();
            return work && work->status != kWorkRunning;
        });
        ASSERT_TRUE(work) << "no receive pass started";
        ASSERT_EQ(work->status.load(), kWorkDone) << work->getDescription().toStdString();
        ASSERT_TRUE(TransportWorkers::instance().waitIdle(testsupport::kHangLimit));
    }

    // Every mail of the account's folder, local ones (no server UID) too.
    std::vector<CMailInfo> mailsOf(FOLDER_TYPE type)
    {
        std::vector<int> ids;
        store->getMailsInFolder(static_cast<unsigned>(store->GetAccountSystemFolderID(static_cast<unsigned>(account), type)),
                                ids);
        std::vector<CMailInfo> out(ids.size());
        for (size_t i = 0; i < ids.size(); ++i)
            store->getMail(static_cast<unsigned>(ids[i]), out[i]);
        return out;
    }

    // The first stored mail of the folder whose send status is `status`.
    CMailInfo waitForStatus(FOLDER_TYPE type, int status)
    {
        CMailInfo found;
        const bool came = testsupport::waitUntil([&] {
            for (const CMailInfo &m : mailsOf(type))
                if (m.iSendStatus == status) {
                    found = m;
                    return true;
                }
            QTest::qWait(20);  // between two looks
            return false;
        });
        if (!came)
            ADD_FAILURE() << "no mail of send status " << status;
        return found;
    }

    std::unique_ptr<WriterDataHome> dataHome;
    std::unique_ptr<TestTextCache> cache;
    std::unique_ptr<CoreMail> mail;
    std::unique_ptr<CoreSender> sender;
    testservers::Account who;
    int account = 0;
    int inbox = 0;
    bool started = false;
};
