// The login-check thread: queued checks, each ending in its result function.

#include "accounts/CheckLoginThread.h"

#include "accounts/LoginProbe.h"

#include <atomic>

namespace {

std::atomic<long> probeTimeoutMs{10000};

// A host name from the account record becomes part of a URL: anything that
// would make it more than a host (a path, user information, a query) or
// nothing at all is refused before any connection.
bool isHostName(const std::string &host)
{
    if (host.empty() || host.size() > 255)
        return false;
    for (unsigned char c : host)
        if (c <= ' ' || c == 0x7f || c == '/' || c == '\\' || c == '@' || c == '?' || c == '#' || c == '%')
            return false;
    return true;
}

} // namespace

CheckLoginThread::CheckLoginThread() : m_probe(std::make_unique<LoginProbe>())
{
}

CheckLoginThread::~CheckLoginThread()
{
    stop();
}

void CheckLoginThread::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        m_queue.clear();
    }
    m_probe->cancel();
    wait();
}

void CheckLoginThread::setTimeoutForTests(long milliseconds)
{
    probeTimeoutMs = milliseconds > 0 ? milliseconds : 10000;
}

void CheckLoginThread::check(const MailAccount &account, int id, CallBack callBack)
{
    Job job;
    job.account = account;
    job.id = id;
    job.callBack = callBack;
    if (job.account.bPublic) {
        const size_t cut = job.account.sAccount.rfind('_');
        if (cut != std::string::npos)
            job.account.sAccount.erase(cut);
    }
    bool startNow = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stop)
            return;
        m_queue.push_back(std::move(job));
        startNow = !m_running;
        m_running = true;
    }
    // The thread runs while checks are queued and ends with the last one.
    // One that has just found the queue empty may still be on its way out:
    // it is waited for, else start() would do nothing. Whoever set
    // m_running starts it, so no check is left in the queue.
    if (startNow) {
        wait();
        start();
    }
}

void CheckLoginThread::resetAsSuccess()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_iResult = 0;
    m_sError.clear();
    m_bSuccess = true;
    m_iAccountID = 0;
}

bool CheckLoginThread::isSuccess() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bSuccess;
}

int CheckLoginThread::accountId() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_iAccountID;
}

int CheckLoginThread::result() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_iResult;
}

std::string CheckLoginThread::errorText() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sError;
}

std::string CheckLoginThread::password() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_account.sPassword;
}

void CheckLoginThread::run()
{
    for (;;) {
        Job job;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stop || m_queue.empty()) {
                m_running = false;
                return;
            }
            job = std::move(m_queue.front());
            m_queue.pop_front();
            m_account = job.account;
            m_iAccountID = job.id;
            m_bSuccess = false;
            m_iResult = 0;
            m_sError.clear();
        }

        const MailAccount &account = job.account;
        const bool imap = account.IsImap();
        std::string url = imap ? (account.bRecSSL ? "imaps://" : "imap://") : (account.bRecSSL ? "pop3s://" : "pop3://");
        url += account.sRecServer;
        m_probe->setUrl(url);
        m_probe->setServerPort(account.iRecPort);
        m_probe->setTimeout(probeTimeoutMs);
        int result = CURLE_URL_MALFORMAT;
        std::string error = "bad host name";
        if (isHostName(account.sRecServer))
            result = m_probe->perform(account.sAccount, account.sPassword, account.bRecSSL);
        bool success = result == 0;
        if (!success && isHostName(account.sRecServer)) {
            error = m_probe->errorText();
            if (!imap) {
                result = m_probe->checkPop3Reply();
                success = result == 0;
                error = m_probe->errorText();
            }
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_iResult = result;
            m_sError = success ? std::string() : error;
            m_bSuccess = success;
        }
        if (job.callBack)
            job.callBack();
    }
}
