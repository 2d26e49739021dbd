#pragma once
// One account's client of the mail service's web API: a queue of the message
// library's requests, posted one at a time as XML over QNetworkAccessManager
// with the session cookie "VXKEY" once a login succeeded, each finished reply
// turned into its request's answer and routed (login results to onLogin,
// network failures to onTimeout / onError, service errors to notification
// (4,29), successes to onRespond, which the calendar session overrides).
//
// Thread rule: a session and everything it calls run on the thread that made
// it (the GUI thread); the mutex guards the queue's appends, removals and
// sends.
//
// Bounds: every post has a transfer time-out (30 s by default); an answer
// body over Respond::kMaxBody is cut off and taken as a failed transfer; a
// login that times out is retried at most kLoginRetries times, after 1, 2
// and 4 s; a cookie value over 1 KiB or holding control characters or ";" is
// no login.
//
// No session logs in by itself: login() starts nothing and answers 4, so
// queued requests wait until sendLogin succeeds.

#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QObject>
#include <QSharedPointer>
#include <QString>

#include <list>

class QNetworkCookieJar;
class QNetworkReply;
class Request;
class Respond;

class Session : public QObject {
    Q_OBJECT
public:
    static constexpr int kLoginRetries = 3;
    static constexpr int kTransferTimeoutMs = 30000;
    static constexpr int kMaxCookieValue = 1024;

    explicit Session(int accountId);
    ~Session() override;
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // Starts no login; answers 4.
    int login();
    // 0 queued; -1 for a null request or one already queued.
    int addRequest(const QSharedPointer<Request> &request);
    int removeRequest(const QSharedPointer<Request> &request);
    // The first queued request not on the wire, or null.
    QSharedPointer<Request> nextUnsent() const;

    // Builds, queues and posts a login request with the account's address
    // and password.
    virtual int sendLogin(int accountId);

    int accountId() const { return m_accountId; }
    QString address() const { return m_address; }
    QString host() const { return m_host; }
    int port() const { return m_port; }
    // 13 made or session error, 14 no host, 15 login out, else the last login
    // result (2 logged in, 4 refused, 13 timed out, another failure number).
    int state() const { return m_state; }
    QString sessionId() const { return m_sessionId; }
    int pendingCount() const { return static_cast<int>(m_pending.size()); }

    // Tests shorten the waits: the transfer time-out of each post and the
    // first login retry's delay (the next ones double it).
    void setTransferTimeout(int ms) { m_transferTimeoutMs = ms; }
    void setLoginRetryDelay(int ms) { m_retryDelayMs = ms; }

protected:
    virtual int send(const QSharedPointer<Request> &request);
    virtual void onRespond(const QSharedPointer<Respond> &response);
    virtual void onTimeout(const QSharedPointer<Request> &request);
    virtual void onError(const QSharedPointer<Request> &request, int error);
    virtual void onLogin(int result);
    virtual int post(const QSharedPointer<Request> &request);

private:
    void onFinished(QNetworkReply *reply);
    void onLoginAnswer(const QSharedPointer<Respond> &response);
    void onLoginTimeout();
    void loginFailed(int error);
    bool onWire() const;
    void cutOversized(QNetworkReply *reply);

    int m_accountId;
    QString m_address;
    QString m_host;
    int m_port = 0;
    int m_state = 13;
    QString m_prefix; // path prefix of the URLs; nothing sets it
    QString m_sessionId;
    QNetworkAccessManager m_manager;
    std::list<QSharedPointer<Request>> m_pending; // after the manager: freed first
    QNetworkCookieJar *m_cookieJar;               // the manager's child once installed
    QNetworkCookie m_cookie;
    mutable QMutex m_mutex;

    int m_transferTimeoutMs = kTransferTimeoutMs;
    int m_retryDelayMs = 1000;
    int m_loginRetries = 0;
    bool m_retrying = false;  // the retry timer is calling sendLogin
    bool m_loggedIn = false;  // the last login succeeded and no session error since
};
