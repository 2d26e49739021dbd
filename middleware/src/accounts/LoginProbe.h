#pragma once
// One login against an account's incoming server over an imap://, imaps://,
// pop3:// or pop3s:// URL, used by the login-check thread. The certificate
// and host name are always verified (the system store plus the file named by
// ORVANA_EXTRA_CA_FILE, as the IMAP and POP3 engines do); on a plain URL the
// login goes over STARTTLS/STLS whenever the server offers it, and a failed
// upgrade fails the login. Nothing of the exchange is traced or logged: the
// server's replies are kept in memory for the POP3 reply rules only.
//
// One libcurl handle for the probe's whole life; not thread-safe.

#include <QString>

#include <curl/curl.h>

#include <atomic>
#include <string>

class LoginProbe {
public:
    LoginProbe();
    ~LoginProbe();
    LoginProbe(const LoginProbe &) = delete;
    LoginProbe &operator=(const LoginProbe &) = delete;

    void setUrl(const std::string &url);
    void setUrl(const char *url);
    void setServerPort(int port);
    // The whole login's limit (10 s unless changed).
    void setTimeout(long milliseconds);
    // Ends a running perform() soon with CURLE_ABORTED_BY_CALLBACK, and every
    // later one at once; callable from any thread.
    void cancel();

    // 0, the failing libcurl code, or -1 without a handle.
    int perform(const std::string &user, const std::string &password, bool ssl);
    std::string errorText() const { return m_error; }
    // The server's protocol replies of the last perform().
    const std::string &headers() const { return m_header; }
    // After a failed POP3 transfer: 0 when the replies confirm the login,
    // else -12345 with the first reply line naming the login as error text.
    int checkPop3Reply();

    // The rules of checkPop3Reply on given replies; `error` is changed only
    // when a line names the login.
    static int checkPop3Reply(const std::string &replies, std::string &error);

private:
    static size_t onBody(char *data, size_t size, size_t count, void *self);
    static size_t onHeader(char *data, size_t size, size_t count, void *self);
    static int onProgress(void *self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    int fail(CURLcode code);

    CURL *m_curl = nullptr;
    long m_timeoutMs = 10000;
    int m_port = 0;
    std::string m_url;
    std::string m_user;
    std::string m_password;
    std::string m_error;
    std::string m_header;
    std::string m_body;
    std::atomic<bool> m_cancel{false};
};

// The texts of failed logins, in the source language of the program's texts
// (translation context "AccountMgr"); ShownLoginText gives them in the
// window's language, as the notifications carry them.
// A failed check's (0,19), from the check's result and error text:
const char *LoginFailText(int result, const std::string &error);
// A check that failed without a result of its own:
const char *LoginFailedText();
// A login the server refused (the receivers' (0,18)):
const char *LoginRefusedText();
QString ShownLoginText(const char *text);
