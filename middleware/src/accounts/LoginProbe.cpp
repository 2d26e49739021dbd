// The login probe of the check thread: one libcurl login, verified TLS, no trace.

#include "accounts/LoginProbe.h"

#include "web/WebClientEnv.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// The server's replies and whatever a listing sends are kept only up to this.
const size_t kMaxKept = 64 * 1024;

// The kept text never exceeds kMaxKept, so the subtraction cannot wrap. With 65530 bytes kept and
// 10 arriving, 6 are appended and 4 dropped.
void keep(std::string &into, const char *data, size_t size)
{
    if (into.size() < kMaxKept)
        into.append(data, std::min(size, kMaxKept - into.size()));
}

} // namespace

LoginProbe::LoginProbe()
{
    webclient::EnsureCurlGlobal();
    // May be null; perform() then returns -1.
    m_curl = curl_easy_init();
}

LoginProbe::~LoginProbe()
{
    if (m_curl)
        curl_easy_cleanup(m_curl);
    // perform() wipes the password after a transfer but returns before that when the handle is
    // missing or an option fails.
    std::fill(m_password.begin(), m_password.end(), '\0');
}

void LoginProbe::setUrl(const std::string &url)
{
    m_url = url;
}

void LoginProbe::setUrl(const char *url)
{
    // Building a std::string from a null pointer is undefined, so null becomes the empty URL.
    m_url = url ? url : "";
}

void LoginProbe::setServerPort(int port)
{
    m_port = port;
}

void LoginProbe::setTimeout(long milliseconds)
{
    m_timeoutMs = milliseconds;
}

void LoginProbe::cancel()
{
    m_cancel = true;
}

size_t LoginProbe::onBody(char *data, size_t size, size_t count, void *self)
{
    keep(static_cast<LoginProbe *>(self)->m_body, data, size * count);
    // The full count is reported even if keep() dropped bytes: libcurl takes a smaller count as a
    // write error and would fail the login.
    return size * count;
}

size_t LoginProbe::onHeader(char *data, size_t size, size_t count, void *self)
{
    keep(static_cast<LoginProbe *>(self)->m_header, data, size * count);
    return size * count;
}

int LoginProbe::onProgress(void *self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // libcurl also calls this about once a second on an idle transfer, so a cancelled login ends
    // without waiting for the time-out.
    return static_cast<LoginProbe *>(self)->m_cancel ? 1 : 0;
}

int LoginProbe::fail(CURLcode code)
{
    m_error = curl_easy_strerror(code);
    return code;
}

int LoginProbe::perform(const std::string &user, const std::string &password, bool ssl)
{
    m_user = user;
    m_password = password;
    if (!m_curl) {
        m_error = "curl handle is null!";
        return -1;
    }
    // Drops the options of an earlier login, so that each perform() sets its complete list anew.
    curl_easy_reset(m_curl);
    m_header.clear();
    m_body.clear();
    m_error.clear();

    CURLcode rc = CURLE_OK;
    // The first failing option stays in rc and turns the later calls into no-ops, so one test
    // before the transfer covers them all. Numbers are passed as long because curl_easy_setopt is
    // variadic and reads them as such.
    auto set = [&](CURLoption option, auto value) {
        if (rc == CURLE_OK)
            rc = curl_easy_setopt(m_curl, option, value);
    };
    set(CURLOPT_URL, m_url.c_str());
    set(CURLOPT_PORT, static_cast<long>(m_port));
    set(CURLOPT_USERNAME, m_user.c_str());
    set(CURLOPT_PASSWORD, m_password.c_str());
    set(CURLOPT_WRITEFUNCTION, &LoginProbe::onBody);
    set(CURLOPT_WRITEDATA, static_cast<void *>(this));
    set(CURLOPT_HEADERFUNCTION, &LoginProbe::onHeader);
    set(CURLOPT_HEADERDATA, static_cast<void *>(this));
    set(CURLOPT_TIMEOUT_MS, m_timeoutMs);
    // Never CURLOPT_VERBOSE: its trace carries the login exchange.
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_PROTOCOLS_STR, "imap,imaps,pop3,pop3s");
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, &LoginProbe::onProgress);
    set(CURLOPT_XFERINFODATA, static_cast<void *>(this));
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    if (rc == CURLE_OK)
        rc = webclient::TrustExtraCa(m_curl);
    // Implicit TLS must be TLS; on a plain port TLS is taken whenever offered.
    set(CURLOPT_USE_SSL, static_cast<long>(ssl ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    // Nothing is sent unless each option was accepted, the certificate and host name checks among
    // them.
    if (rc != CURLE_OK)
        return fail(rc);

    rc = curl_easy_perform(m_curl);
    // The password does not stay in libcurl's copy of the options.
    curl_easy_setopt(m_curl, CURLOPT_PASSWORD, "");
    std::fill(m_password.begin(), m_password.end(), '\0');
    m_password.clear();
    if (rc != CURLE_OK)
        return fail(rc);
    return 0;
}

int LoginProbe::checkPop3Reply()
{
    // Passing m_error lets a reply line that names the login replace the libcurl text set by
    // perform().
    return checkPop3Reply(m_header, m_error);
}

int LoginProbe::checkPop3Reply(const std::string &replies, std::string &error)
{
    // A confirmation anywhere in the replies wins over any refusal line, and `error` is then left
    // alone. The match is case-sensitive.
    for (const char *confirmed : {"login success", "LOGIN SUCCESS", "LOGIN completed"})
        if (replies.find(confirmed) != std::string::npos)
            return 0;
    size_t start = 0;
    while (start < replies.size()) {
        size_t end = replies.find('\n', start);
        if (end == std::string::npos)
            end = replies.size();
        const std::string line = replies.substr(start, end - start);
        // For "+OK ready\r\n-ERR login failed\r\n" the first line is passed over, start becomes 11
        // and the second line is taken, with its "\r" since lines are cut at "\n" only.
        if (line.find("login") != std::string::npos || line.find("LOGIN") != std::string::npos) {
            error = line;
            break;
        }
        start = end + 1;
    }
    return -12345;
}

const char *LoginFailText(int result, const std::string &error)
{
    // libcurl codes decide first. The -12345 of checkPop3Reply() equals neither of them, so its
    // reply line is searched below.
    if (result == CURLE_COULDNT_RESOLVE_HOST)
        return QT_TRANSLATE_NOOP("AccountMgr", "The domain name cannot be resolved");
    if (result == CURLE_OPERATION_TIMEDOUT)
        return QT_TRANSLATE_NOOP("AccountMgr", "Timed out");
    if (error.find("please check user and password") != std::string::npos)
        return QT_TRANSLATE_NOOP("AccountMgr", "Wrong user name or password");
    return LoginFailedText();
}

const char *LoginFailedText()
{
    return QT_TRANSLATE_NOOP("AccountMgr", "Login failed");
}

const char *LoginRefusedText()
{
    return QT_TRANSLATE_NOOP("AccountMgr", "The user does not exist or the password is wrong");
}

QString ShownLoginText(const char *text)
{
    // The context has to be the one in the QT_TRANSLATE_NOOP marks, which only tag the texts and
    // return them unchanged.
    return QCoreApplication::translate("AccountMgr", text);
}
