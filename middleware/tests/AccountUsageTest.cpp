// The client lock password, the authority records and the usage-statistics
// requests, these checked by a small HTTP server on 127.0.0.1.

#include "AccountsFixture.h"

#include "kelvane/CConfigMgr.h"

#include "base/CTrans.h"
#include "base/LogInit.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>

#include <log4cpp/Category.hh>
#include <log4cpp/Priority.hh>

#include <algorithm>
#include <filesystem>
#include <pwd.h>
#include <thread>
#include <unistd.h>

namespace {

// Checks what the manager stores and sends beyond the account list: the lock password, the
// authority records that decide which accounts a user keeps, and the usage requests. For the
// requests, a local server collects heads and bodies, which the tests compare byte by byte with an
// expected body. Server and manager share the test's thread, so nothing arrives unless the test
// runs the event loop. The server address has to be in the configuration before the manager
// starts, because start already posts. The last test sends a marker password through many calls
// and searches stderr and the log files for it.
TEST_F(AccountsFixture, AccountMgrLockPasswordRoundTripsEnciphered)
{
    auto manager = startManager();
    EXPECT_TRUE(manager->getLockPassword().isEmpty());
    ASSERT_EQ(manager->setLockPassword(QStringLiteral("锁 pass:1")), 0);
    EXPECT_EQ(manager->getLockPassword(), QStringLiteral("锁 pass:1"));
    // Read past the manager, as the configuration holds it. The ASCII part "pass" would show up
    // here if the text had been stored plain.
    const std::string stored = configValue(1, "", "", "客户端锁定密码");
    EXPECT_FALSE(stored.empty());
    EXPECT_EQ(stored.find("pass"), std::string::npos);

    // An empty password takes the stored value away instead of leaving an enciphered empty text
    // behind.
    ASSERT_EQ(manager->setLockPassword(QString()), 0);
    EXPECT_EQ(configValue(1, "", "", "客户端锁定密码"), "");
    EXPECT_TRUE(manager->getLockPassword().isEmpty());
}

TEST_F(AccountsFixture, AccountMgrLockPasswordThatIsNotEncipheredReadsEmpty)
{
    auto manager = startManager();
    {
        // Written directly, without setLockPassword, and in a block of its own so that the
        // configuration object is gone before the manager reads.
        std::unique_ptr<cmQueryConfigure> config(QueryConfigure(1, nullptr));
        config->setString("客户端锁定密码", "plain text");
    }
    EXPECT_TRUE(manager->getLockPassword().isEmpty());
}

TEST_F(AccountsFixture, AccountMgrAuthorityKeepsTheUsersAccounts)
{
    const int mine = store->addAccountFolder("mine@example.test", PROTOCOL_IMAP);
    const int other = store->addAccountFolder("other@example.test", PROTOCOL_IMAP);
    configureAccount("mine@example.test", "IMAP", mine);
    configureAccount("other@example.test", "IMAP", other);
    auto manager = startManager();

    std::vector<MailAccount> none;
    // An empty list answers -1, which differs from the 0 below, where a filled list is compared
    // and loses every account.
    EXPECT_EQ(manager->compareAutorityInfo(none), -1);

    // A user without records keeps no account.
    std::vector<MailAccount> accounts;
    manager->GetAllBySeq(accounts);
    EXPECT_EQ(manager->compareAutorityInfo(accounts), 0);
    EXPECT_TRUE(accounts.empty());

    ASSERT_EQ(manager->addAuthorityInfo(static_cast<unsigned>(mine)), 0);
    std::list<CAuthorityInfo> records;
    // The records are kept under the login name of the effective user, so the test has to ask for
    // that same name.
    ASSERT_EQ(store->getAuthorityInfo(getpwuid(geteuid())->pw_name, records), 0);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records.front().uAccountID, static_cast<uint32_t>(mine));
    // Filled again, because the comparison removes accounts from the caller's list and had emptied
    // it.
    manager->GetAllBySeq(accounts);
    EXPECT_EQ(manager->compareAutorityInfo(accounts), 0);
    ASSERT_EQ(accounts.size(), 1u);
    EXPECT_EQ(accounts[0].iID, mine);
}

// Answers every HTTP request with an empty 200 and keeps its body.
class StatisticsServer {
public:
    StatisticsServer()
    {
        // No port is given, so the system picks a free one; host() tells the configuration which.
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // Each connection needs its own buffer, as a request may arrive in several pieces.
                // It is tied to the socket's destruction, so it is freed both after a disconnect
                // and when the server goes first.
                auto *buffer = new QByteArray;
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
                QObject::connect(socket, &QTcpSocket::readyRead, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    const int end = buffer->indexOf("\r\n\r\n");
                    // The blank line that ends the head has not arrived yet; the next readyRead
                    // goes on from the same buffer.
                    if (end < 0)
                        return;
                    const QByteArray head = buffer->left(end);
                    int length = 0;
                    // The name with its colon has 15 characters. For "Content-Length: 42\r" the
                    // rest is " 42\r", and trimming leaves 42; the \r is there because the split
                    // is at \n only.
                    for (const QByteArray &line : head.split('\n'))
                        if (line.toLower().startsWith("content-length:"))
                            length = line.mid(15).trimmed().toInt();
                    // The 4 is the blank line's \r\n\r\n. With a head of 100 bytes and a length of
                    // 50, the request is whole at 154 bytes.
                    if (buffer->size() < end + 4 + length)
                        return;
                    // Head and body are added together and only for whole requests, so equal
                    // indexes belong to the same request.
                    heads.push_back(head);
                    bodies.push_back(buffer->mid(end + 4, length));
                    buffer->clear();
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    // Closes only after the pending answer has been written.
                    socket->disconnectFromHost();
                });
            }
        });
    }

    std::string host() const { return "127.0.0.1:" + std::to_string(m_server.serverPort()); }

    // Runs the event loop until `count` requests arrived or 10 s passed.
    bool waitFor(size_t count)
    {
        // The loop has to run here, since the server's slots are called on this very thread. The
        // result is also true when more than `count` requests came.
        QDeadlineTimer deadline(10000);
        while (bodies.size() < count && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return bodies.size() >= count;
    }

    std::vector<QByteArray> heads;
    std::vector<QByteArray> bodies;

private:
    QTcpServer m_server;
};

// The whole text is compared, so the order of the elements counts as well. Only the name, the
// domain class and the address vary.
QByteArray expectedBody(const std::string &name, int domainClass, const std::string &address)
{
    return QByteArray("<object><string name=\"version\">m2012</string><string name=\"account\">") +
           QByteArray::fromStdString(name) +
           "</string><array name=\"behaviors\"><object><string name=\"action\">106922</string>"
           "<string name=\"thingId\">" +
           QByteArray::number(domainClass) +
           "</string><string name=\"module\">25</string><string name=\"pageId\">25</string>"
           "<string name=\"actionType\">20</string><string name=\"portalid\">12</string>"
           "<string name=\"ext3\">" +
           QByteArray::fromStdString(address) + "</string></object></array></object>";
}

class AccountMgrStatistics : public AccountsFixture {
protected:
    void SetUp() override
    {
        AccountsFixture::SetUp();
        own = store->addAccountFolder("li.si@nimbo.test", PROTOCOL_IMAP);
        other = store->addAccountFolder("wang@elsewhere.test", PROTOCOL_POP3);
        configureAccount("li.si@nimbo.test", "IMAP", own);
        configureAccount("wang@elsewhere.test", "POP", other);
    }

    void configureService(const std::string &host)
    {
        // The place in the domain list matters: nimbo.test stands eighth and is expected as class
        // 8, while elsewhere.test is not among the eleven and is expected as 12.
        writeServerConfig({{"servicedomain", "nimbo.test"},
                           {"statisticshost", host},
                           {"publicmaildomains", "p1.test;p2.test;p3.test;p4.test;p5.test;p6.test;p7.test;"
                                                 "nimbo.test;p9.test;p10.test;p11.test"}});
    }

    int own = 0;
    int other = 0;
};

TEST_F(AccountMgrStatistics, StartPostsEveryAccountAndTenRequestsAreTenPosts)
{
    // Made before the configuration is written, which needs its port.
    StatisticsServer server;
    configureService(server.host());
    SetAliasSeed(3u);
    auto manager = startManager();
    ASSERT_TRUE(server.waitFor(2));
    // An address outside the service domain is reported under an alias. It is read back from the
    // settings, where start left it, and not spelled out here.
    const std::string alias =
        CTrans::QString2StdString(CConfigMgr::instance()->get(QStringLiteral("wang@elsewhere.testAccountAlias")));
    ASSERT_EQ(alias.size(), 11u);
    // Requests travel on parallel connections: their order is not kept.
    const QByteArray ownBody = expectedBody("li.si", 8, "li.si@nimbo.test");
    const QByteArray otherBody = expectedBody(alias, 12, "wang@elsewhere.test");
    EXPECT_EQ(std::count(server.bodies.begin(), server.bodies.end(), ownBody), 1);
    EXPECT_EQ(std::count(server.bodies.begin(), server.bodies.end(), otherBody), 1);
    for (const QByteArray &head : server.heads) {
        EXPECT_TRUE(head.startsWith("POST /weather/weather?func=user:logBehaviorAction&f=10425 HTTP/1.1"))
            << head.toStdString();
        EXPECT_TRUE(head.contains("Content-Type: application/xml;charset= UTF-8")) << head.toStdString();
    }

    // Five from this thread and five from another one, queued to the manager's.
    for (int i = 0; i < 5; ++i)
        manager->statisticalUsage(own);
    // Joining before waiting cannot block: the calls are only queued, and the posts go out once
    // this thread runs its loop.
    std::thread worker([&] {
        for (int i = 0; i < 5; ++i)
            manager->statisticalUsage(other);
    });
    worker.join();
    ASSERT_TRUE(server.waitFor(12));
    // waitFor stops at the twelfth request, two from start and ten from the calls. The extra 300
    // ms give a surplus one time to arrive.
    QDeadlineTimer settle(300);
    while (!settle.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(server.bodies.size(), 12u);
    // One from start and five from the calls make six for each account.
    EXPECT_EQ(std::count(server.bodies.begin(), server.bodies.end(), ownBody), 6);
    EXPECT_EQ(std::count(server.bodies.begin(), server.bodies.end(), otherBody), 6);

    // Every reply is deleted once it has finished.
    QDeadlineTimer deadline(5000);
    // The replies are children of the network manager, so the search finds those still alive.
    // processEvents leaves deferred deletions waiting, which is why they are sent explicitly.
    while (!manager->network()->findChildren<QNetworkReply *>().isEmpty() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(manager->network()->findChildren<QNetworkReply *>().isEmpty());
}

TEST_F(AccountMgrStatistics, WithoutAHostNothingIsPosted)
{
    // The server listens although no one is told of it.
    StatisticsServer server;
    configureService("");
    auto manager = startManager();
    manager->statisticalUsage(own);
    // That nothing comes can only be seen by waiting, with the loop running.
    QDeadlineTimer settle(300);
    while (!settle.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(server.bodies.empty());
    // The network manager is not even created when there is no host to post to.
    EXPECT_EQ(manager->network(), nullptr);
}

// With a marker as the accounts' passwords and as the lock password, no log
// line and nothing on stderr holds it, with every log category at debug.
TEST_F(AccountsFixture, AccountMgrSecretsReachNoLogAndNoStderr)
{
    const std::string marker = "Mk7-q9Zx-secret";
    std::string error;
    ASSERT_EQ(LogInit::InitLog(error), 0) << error;
    log4cpp::Category::getRoot().setPriority(log4cpp::Priority::DEBUG);
    // Capturing starts before the first account is configured, so output from every later step is
    // included.
    testing::internal::CaptureStderr();

    const int imap = store->addAccountFolder("secret@example.test", PROTOCOL_IMAP);
    configureAccount("secret@example.test", "IMAP", imap,
                     {{"密码", marker}, {"收件服务器", "127.0.0.1"}, {"收件端口", "1"}});
    // The id 77 belongs to no folder, so this account takes the path that makes a new one, with
    // the marker under two keys.
    configureAccount("pop@example.test", "POP", 77, {{"密码", marker}, {"私有帐户密码", marker}});
    auto manager = startManager();
    MailAccount account;
    ASSERT_EQ(manager->Get(imap, account), 0);
    EXPECT_EQ(account.sPassword, marker);
    // The changed password still contains the marker, so one search covers both.
    account.sPassword = marker + "2";
    manager->ModifyAccount(imap, account);
    manager->Save();
    manager->SetAutoReceive();
    ASSERT_EQ(manager->setLockPassword(QString::fromStdString(marker)), 0);
    EXPECT_EQ(manager->getLockPassword(), QString::fromStdString(marker));
    CConfigMgr::instance()->getUserSign(imap, CConfigMgr::SET_NEW_MAIL_SIGN_CONTENT);
    std::vector<int> ids;
    manager->GetAllAccountIDBySeq(ids);
    // The ids are a copy, so deleting accounts does not disturb the loop.
    for (int id : ids)
        manager->Delete(id);

    const std::string stderrText = testing::internal::GetCapturedStderr();
    EXPECT_EQ(stderrText.find(marker), std::string::npos) << stderrText;
    // The root category is shared by the whole process; later tests would otherwise go on logging
    // at debug.
    log4cpp::Category::getRoot().setPriority(log4cpp::Priority::INFO);
    // The core sets its log up when it is loaded, in the program's folder;
    // without that, InitLog above made it in the test's folder.
    size_t logBytes = 0;
    const std::filesystem::path programLog =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / "log";
    for (const std::filesystem::path &folder : {std::filesystem::path(m_dir.path() + "/log"), programLog}) {
        // Either folder may be missing, depending on where the log was set up.
        if (!std::filesystem::exists(folder))
            continue;
        for (const auto &entry : std::filesystem::recursive_directory_iterator(folder)) {
            std::ifstream in(entry.path());
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            logBytes += text.size();
            EXPECT_EQ(text.find(marker), std::string::npos) << entry.path();
        }
    }
    // Without this, the search would also pass when no log had been written at all.
    EXPECT_GT(logBytes, 0u);
}

} // namespace
