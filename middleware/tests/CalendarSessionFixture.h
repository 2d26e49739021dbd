/*
 * Runs a calendar session against real loopback HTTP inside the test's own event loop. A request
 * reaches the server's socket handler, is stored as a Hit once complete, and is passed to the
 * test's script, whose Answer decides whether a response is sent, withheld or replaced by a
 * dropped connection. The session learns host and port from the fake accounts, and its failures
 * come back over the bus into the fixture's lists. Server and session depend on the event loop, so
 * a test must spin or wait before it looks at hits or errors.
 */
#pragma once
// A scripted HTTP server on 127.0.0.1 that records every request and answers
// from the test's script, a fake account look-up pointing the session at it,
// a calendar store on a temporary folder, and recorders of the bus and of
// Qt's log.

#include "calendar/CalendarSession.h"
#include "calendar/SessionAccounts.h"
#include "kelvane/LoginFailData.h"

#include "base/Notify.h"
#include "base/NotifyCodes.h"
#include "db/CalendarDB.h"
#include "message/Message.h"

#include "testsupport/EventLoop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

using testsupport::spin;
using testsupport::waitUntil;

struct Hit {
    QByteArray path;  // "/api/calendar/list"
    QByteArray head;  // request line and headers
    QByteArray body;
    int openBefore;   // requests still unanswered when this one arrived

    // Matches the name without regard to case and returns the first hit; trimming also removes the
    // '\r' left by splitting on '\n'. A missing header gives an empty array, which toInt() turns
    // into 0.
    QByteArray header(const QByteArray &name) const
    {
        for (const QByteArray &line : head.split('\n'))
            if (line.toLower().startsWith(name.toLower() + ':'))
                return line.mid(name.size() + 1).trimmed();
        return {};
    }
    // The text of the first <tag> of the body.
    QString field(const char *tag) const
    {
        // For <name>Ann</name> the opening tag is 6 bytes at 0 and the closing one starts at 9, so
        // mid(6, 3) yields "Ann". Only a tag without attributes matches, and entities are not
        // decoded.
        const QByteArray open = "<" + QByteArray(tag) + ">";
        const int from = body.indexOf(open);
        if (from < 0)
            return QString();
        const int to = body.indexOf("</" + QByteArray(tag) + ">", from);
        return QString::fromUtf8(body.mid(from + open.size(), to - from - open.size()));
    }
};

// Stall leaves the connection open without sending a byte, Close aborts it; body and delayMs count
// only for Reply.
struct Answer {
    enum Kind { Reply, Stall, Close };
    Kind kind = Reply;
    QByteArray body;
    int delayMs = 0;
};

// The body of a service answer with code `code` and the answer's fields.
inline QByteArray serviceAnswer(const QByteArray &fields, int code = 2, const QByteArray &error = QByteArray())
{
    // Fields and error go in as they are, so a caller must pass well-formed, already escaped XML.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<response><code>" + QByteArray::number(code) + "</code><error>" +
           error + "</error>" + fields + "</response>";
}

inline QByteArray loginAnswer(const QByteArray &cookie, const QByteArray &name = "Ann")
{
    return serviceAnswer("<name>" + name + "</name><cookie>" + cookie + "</cookie>");
}

class ScriptedHttpServer {
public:
    std::function<Answer(const Hit &)> script;
    std::vector<Hit> hits;

    ScriptedHttpServer()
    {
        // No port is given, so the system picks a free one and port() is meaningful only from here
        // on.
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                accept(socket);
        });
    }
    ~ScriptedHttpServer()
    {
        // The sockets go while m_sockets and m_open still exist; left to m_server, they would
        // outlive both. A socket that is already gone reads as null here, and deleting null does
        // nothing.
        for (const QPointer<QTcpSocket> &socket : m_sockets)
            delete socket.data();
    }

    int port() const { return m_server.serverPort(); }
    // Connections already accepted stay open. FakeAccounts copied the port earlier, so the session
    // keeps trying the old one.
    void stopListening() { m_server.close(); }
    std::vector<QByteArray> paths() const
    {
        std::vector<QByteArray> p;
        for (const Hit &h : hits)
            p.push_back(h.path);
        return p;
    }
    int count(const QByteArray &path) const
    {
        int n = 0;
        for (const Hit &h : hits)
            n += h.path == path;
        return n;
    }

private:
    void accept(QTcpSocket *socket)
    {
        m_sockets.push_back(socket);
        // Shared with the handler because a request may arrive in several pieces, each raising
        // readyRead again.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const int end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            Hit hit;
            hit.head = buffer->left(end);
            const int length = hit.header("Content-Length").toInt();
            // The 4 is the blank line's "\r\n\r\n": with a head of 100 bytes and a length of 20,
            // nothing is recorded before 124 bytes are in.
            if (buffer->size() < end + 4 + length)
                return;
            hit.body = buffer->mid(end + 4, length);
            hit.path = hit.head.split(' ').value(1);
            // Taken before this request is itself counted, so 0 means that no other one was open.
            hit.openBefore = m_open;
            buffer->clear();
            hits.push_back(hit);
            // Calling an empty std::function would throw, so without a script each request gets a
            // plain answer with the default code.
            const Answer answer = script ? script(hit) : Answer{Answer::Reply, serviceAnswer(""), 0};
            if (answer.kind == Answer::Stall) {
                // Never lowered again: a stalled request counts in openBefore for all later hits.
                ++m_open;
                return;
            }
            if (answer.kind == Answer::Close) {
                socket->abort();
                return;
            }
            ++m_open;
            // Even a delay of 0 answers from a later turn of the event loop. With the socket as
            // context, the timer is dropped if the socket is deleted first.
            QTimer::singleShot(answer.delayMs, socket, [this, socket, answer] {
                --m_open;
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nConnection: close\r\nContent-Length: " +
                              QByteArray::number(answer.body.size()) + "\r\n\r\n" + answer.body);
                // Closes only after the written bytes have gone out, unlike abort().
                socket->disconnectFromHost();
            });
        });
    }

    QTcpServer m_server;
    std::vector<QPointer<QTcpSocket>> m_sockets;
    int m_open = 0;
};

// The account the session serves, at the test server's port.
class FakeAccounts : public SessionAccounts {
public:
    // Registers itself as the instance for its lifetime, so it must exist before the session looks
    // anything up.
    explicit FakeAccounts(int port) : m_port(port) { setInstance(this); }
    ~FakeAccounts() override { setInstance(nullptr); }

    bool account(int accountId, MailAccount &account) override
    {
        if (accountId != kAccount)
            return false;
        account.iID = kAccount;
        account.sAccount = "ann@example.com";
        account.sPassword = "s3cret";
        return true;
    }
    bool service(const QString &address, DOMAIN_INFO &entry) override
    {
        asked.append(address);
        entry.sWebHost = host;
        entry.iWebPort = m_port;
        return true;
    }

    static constexpr int kAccount = 7;
    std::string host = "127.0.0.1";
    QStringList asked;

private:
    int m_port;
};

// The calendar session with its posting open to the tests.
class ProbeSession : public CalendarSession {
public:
    using CalendarSession::CalendarSession;
    using Session::post;
};

class CalendarSessionFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(CalendarDB::open(m_dir.filePath(QStringLiteral("CalendarStore.db")).toStdString()));
        // Static because Qt's message handler is a plain function without a context pointer;
        // cleared here so that no lines carry over from the previous test.
        s_log.clear();
        m_previousHandler = qInstallMessageHandler(&CalendarSessionFixture::logLine);
        AddNotify(kNotifyWorkList, &CalendarSessionFixture::onBus, this);
        AddNotify(kNotifyLogin, &CalendarSessionFixture::onBus, this);
        session = std::make_unique<ProbeSession>(FakeAccounts::kAccount);
        session->setTransferTimeout(testsupport::kHangLimitMs);
        session->setLoginRetryDelay(20);
    }
    void TearDown() override
    {
        // The session goes first, while the store, the bus recorder and the log handler are still
        // in place.
        session.reset();
        DeleteNotify(&CalendarSessionFixture::onBus, this);
        qInstallMessageHandler(m_previousHandler);
        CalendarDB::close();
    }

    static void logLine(QtMsgType, const QMessageLogContext &, const QString &text) { s_log.append(text); }
    static void onBus(int code, void *data, void *context)
    {
        // The type behind `data` depends on the code, so each cast must stay under its own check.
        auto *self = static_cast<CalendarSessionFixture *>(context);
        if (code == kSessionFailed)
            self->errors.append(*static_cast<QString *>(data));
        if (code == kLoginRejected) {
            // By position: account id, code, text.
            const auto &[accountId, kind, text] = *static_cast<LoginFailData *>(data);
            self->refusals.push_back({accountId, kind});
            self->refusalTexts.append(text);
        }
    }
    bool logged(const QString &part) const { return s_log.join(QLatin1Char('\n')).contains(part); }


    // Logs in with the script's login answer and waits for the result.
    void logIn()
    {
        // A failed assertion here leaves only logIn(); the calling test runs on.
        session->sendLogin(FakeAccounts::kAccount);
        ASSERT_TRUE(waitUntil([this] { return session->state() != 15; }));
    }
    // Answers a login with session id "s", everything else from `rest`.
    void afterLogin(std::function<Answer(const Hit &)> rest)
    {
        // `rest` is captured by value because the script is called long after this function has
        // returned.
        server.script = [rest](const Hit &hit) {
            if (hit.path == "/api/login")
                return Answer{Answer::Reply, loginAnswer("SID=s"), 0};
            return rest(hit);
        };
    }
    // Waits until the queue is empty and nothing is on the wire.
    bool drained(int ms = testsupport::kHangLimitMs)
    {
        return waitUntil([this] { return session->pendingCount() == 0; }, ms);
    }

    QTemporaryDir m_dir;
    ScriptedHttpServer server;
    // Needs `server` declared above it: members are built in order, and the port exists only once
    // the server listens.
    FakeAccounts accounts{server.port()};
    std::unique_ptr<ProbeSession> session;
    QStringList errors;
    std::vector<std::pair<int, int>> refusals;
    QStringList refusalTexts;
    static inline QStringList s_log;

private:
    QtMessageHandler m_previousHandler = nullptr;
};
