// The web session: queue, login cookie, posting and the routing of answers.
#include "calendar/Session.h"

#include "calendar/SessionAccounts.h"
#include "kelvane/LoginFailData.h"
#include "kelvane/NotifyCodes.h"
#include "kelvane/MailAccount.h"

#include "base/CTrans.h"
#include "base/Notify.h"
#include "message/Message.h"

#include <QBuffer>
#include <QDebug>
#include <QMutexLocker>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

namespace {

const char *const kOversized = "orvanaOversized";

// A session id goes into every request's Cookie header: a long one or one
// that could break the header out of its value is refused.
bool isCookieValue(const QString &value)
{
    if (value.size() > Session::kMaxCookieValue)
        return false;
    for (QChar c : value)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QLatin1Char(';'))
            return false;
    return true;
}

} // namespace

Session::Session(int accountId)
    : QObject(nullptr)
    , m_accountId(accountId)
    , m_cookieJar(new QNetworkCookieJar(this))
{
    SessionAccounts *accounts = SessionAccounts::instance();
    MailAccount account;
    if (accounts->account(accountId, account)) {
        DOMAIN_INFO entry;
        if (accounts->service(account.email(), entry)) {
            m_host = CTrans::StdString2QString(entry.sWebHost);
            m_port = entry.iWebPort;
        }
        m_address = account.email();
    }
    if (m_host.isEmpty())
        m_state = 14;
    connect(&m_manager, &QNetworkAccessManager::finished, this, &Session::onFinished);
}

Session::~Session()
{
    // Replies still running end without reaching a half-destroyed session.
    disconnect(&m_manager, nullptr, this, nullptr);
    for (const auto &request : m_pending)
        if (request->reply() && request->reply()->isRunning())
            request->reply()->abort();
    m_pending.clear();
}

int Session::login()
{
    return 4;
}

int Session::addRequest(const QSharedPointer<Request> &request)
{
    {
        QMutexLocker lock(&m_mutex);
        if (!request)
            return -1;
        for (const auto &queued : m_pending)
            if (queued == request)
                return -1;
        m_pending.push_back(request);
    }
    // Once logged in, a request queued while nothing is on the wire leaves at
    // once; otherwise the finished reply in flight moves the queue.
    if (m_loggedIn && !onWire())
        send(nextUnsent());
    return 0;
}

int Session::removeRequest(const QSharedPointer<Request> &request)
{
    QMutexLocker lock(&m_mutex);
    m_pending.remove(request);
    return 0;
}

QSharedPointer<Request> Session::nextUnsent() const
{
    for (const auto &request : m_pending)
        if (!request->reply() || !request->reply()->isRunning())
            return request;
    return {};
}

bool Session::onWire() const
{
    for (const auto &request : m_pending)
        if (request->reply() && request->reply()->isRunning())
            return true;
    return false;
}

int Session::send(const QSharedPointer<Request> &request)
{
    QMutexLocker lock(&m_mutex);
    return post(request);
}

int Session::post(const QSharedPointer<Request> &request)
{
    if (!request)
        return 0;
    if (request->reply() && request->reply()->isRunning())
        return 0;

    const QUrl url = request->url(m_host, m_port, m_prefix);
    QNetworkRequest message(url);
    message.setRawHeader("Content-Type", "application/xml;charset= UTF-8");
    message.setTransferTimeout(m_transferTimeoutMs);

    QByteArray body;
    QBuffer buffer(&body);
    buffer.open(QIODevice::WriteOnly);
    request->pack(&buffer);
    buffer.close();

    if (!m_cookie.name().isEmpty())
        m_cookieJar->setCookiesFromUrl({m_cookie}, url);

    QNetworkReply *reply = m_manager.post(message, body);
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { cutOversized(reply); });
    // The manager owns the reply too: whichever goes first, it is freed once.
    QPointer<QNetworkReply> guard(reply);
    request->setReply(QSharedPointer<QNetworkReply>(reply, [guard](QNetworkReply *) {
        if (guard)
            guard->deleteLater();
    }));
    return 0;
}

// The reply would buffer whatever the server sends: an answer larger than
// any the message library reads is stopped here.
void Session::cutOversized(QNetworkReply *reply)
{
    if (reply->bytesAvailable() > Respond::kMaxBody && !reply->property(kOversized).toBool()) {
        reply->setProperty(kOversized, true);
        reply->abort();
    }
}

int Session::sendLogin(int accountId)
{
    if (!m_retrying)
        m_loginRetries = 0;
    MailAccount account;
    SessionAccounts::instance()->account(accountId, account);
    auto request = QSharedPointer<LoginRequest>::create();
    request->address = account.email();
    request->password = account.password();
    m_pending.push_back(request);
    m_state = 15;
    return post(request);
}

void Session::onFinished(QNetworkReply *reply)
{
    QSharedPointer<Request> request;
    for (const auto &queued : m_pending)
        if (queued->reply().data() == reply) {
            request = queued;
            break;
        }
    if (!request) {
        qCritical() << "Session::onFinished" << "i_reply not found!";
        return;
    }
    const QSharedPointer<QNetworkReply> held = request->reply();
    removeRequest(request);
    const bool isLogin = request.dynamicCast<LoginRequest>() != nullptr;

    if (reply->property(kOversized).toBool()) {
        qCritical() << "Session::onFinished" << request->desc() << "answer over" << Respond::kMaxBody
                    << "bytes, dropped";
        if (isLogin)
            onLogin(Respond::BadAnswer);
        else
            onError(request, QNetworkReply::OperationCanceledError);
        return;
    }

    const QNetworkReply::NetworkError error = reply->error();
    if (error != QNetworkReply::NoError) {
        // The transfer time-out aborts the reply; nothing else here cancels
        // a running one.
        const bool timedOut =
            error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError;
        if (isLogin) {
            if (timedOut)
                onLogin(13);
            else
                loginFailed(error);
        } else if (timedOut) {
            onTimeout(request);
        } else {
            onError(request, error);
        }
        return;
    }

    const QSharedPointer<Respond> response = Request::respond(request);
    response->unpack(reply);
    if (isLogin) {
        onLoginAnswer(response);
        return;
    }
    if (response.dynamicCast<CalendarRespond>() && response->result() == Respond::SessionError) {
        qWarning() << "Session::onFinished" << "SESSION_ERROR";
        m_state = 13;
        m_loggedIn = false;
        login();
        return;
    }
    if (response->result() == Respond::Success) {
        onRespond(response);
        return;
    }
    qCritical() << "Session::onFinished" << request->desc() << "respond error:" << response->result();
    QString text = response->error();
    ExecNotify(kNotifyWorkList, kSessionFailed, &text);
    send(nextUnsent());
}

void Session::onLoginAnswer(const QSharedPointer<Respond> &response)
{
    const auto login = response.dynamicCast<LoginRespond>();
    if (!login || login->result() != Respond::Success) {
        onLogin(response->result());
        return;
    }
    const QStringList parts = login->cookie.split(QLatin1Char('='));
    if (parts.size() >= 2 && !isCookieValue(parts.at(1))) {
        qCritical() << "Session::onFinished" << "login answer with an unusable cookie, no login";
        loginFailed(Respond::BadAnswer);
        return;
    }
    if (!login->name.isEmpty())
        m_address = login->name;
    if (parts.size() >= 2)
        m_sessionId = parts.at(1);
    onLogin(login->result());
}

void Session::onLogin(int result)
{
    m_state = result;
    m_loggedIn = result == 2;
    switch (result) {
    case 2:
        qDebug() << "Session::onLogin" << "login success!";
        m_loginRetries = 0;
        m_cookie.setName(QByteArrayLiteral("VXKEY"));
        m_cookie.setValue(m_sessionId.toUtf8());
        m_cookie.setPath(QStringLiteral("/"));
        m_cookieJar->insertCookie(m_cookie);
        m_manager.setCookieJar(m_cookieJar);
        send(nextUnsent());
        break;
    case 13:
        onLoginTimeout();
        break;
    case 4: {
        qWarning() << "Session::onLogin" << "UNAUTHORIZED";
        LoginFailData data{m_accountId, 5, QString()};
        ExecNotify(kNotifyLogin, kLoginRejected, &data);
        break;
    }
    default:
        qCritical() << "Session::onLogin" << "fail:" << result;
        break;
    }
}

// A network failure of the login: its number is not a login result (2 or 4
// would read as one), so it is recorded and logged only.
void Session::loginFailed(int error)
{
    m_state = error;
    m_loggedIn = false;
    qCritical() << "Session::onLogin" << "fail:" << error;
}

// A login that timed out is tried again kLoginRetries times after growing
// delays, then left alone (state 13) until the next sendLogin.
void Session::onLoginTimeout()
{
    if (m_loginRetries >= kLoginRetries) {
        qWarning() << "Session::onLogin" << "Timeout, no retry after" << m_loginRetries << "retries";
        return;
    }
    const int delay = m_retryDelayMs << m_loginRetries;
    ++m_loginRetries;
    qWarning() << "Session::onLogin" << "Timeout, retry" << m_loginRetries << "in" << delay << "ms";
    QTimer::singleShot(delay, this, [this] {
        m_retrying = true;
        sendLogin(m_accountId);
        m_retrying = false;
    });
}

void Session::onRespond(const QSharedPointer<Respond> &)
{
    send(nextUnsent());
}

void Session::onTimeout(const QSharedPointer<Request> &request)
{
    qWarning() << "Session::onTimeout" << request->desc();
    QString text = tr("Timeout");
    ExecNotify(kNotifyWorkList, kSessionFailed, &text);
    send(nextUnsent());
}

// A failed transfer is logged and the queue moves on: one unreachable
// request must not hold back those behind it.
void Session::onError(const QSharedPointer<Request> &request, int error)
{
    qCritical() << "Session::onError" << request->desc() << " Network error:" << error;
    send(nextUnsent());
}
