#pragma once
// One libcurl easy handle that sends JSON requests and hands what comes back
// to its callback object. Construct CHttpWapper; this is its base.

#include <memory>
#include <string>

class libsuit_callback;
typedef void CURL;
namespace webclient {
class SafeTransfer;
}

class libsuit_http {
public:
    // Takes ownership of `callback` (which may be null) and sets the handle up.
    explicit libsuit_http(libsuit_callback *callback);
    virtual ~libsuit_http();
    libsuit_http(const libsuit_http &) = delete;
    libsuit_http &operator=(const libsuit_http &) = delete;

    // One request: a POST of `body` when it is given, else a GET. 0 when the
    // transfer completed (whatever the HTTP status), 1 on failure with the
    // reason in lastError(). The handle's requests carry passwords and a
    // session: a redirect is followed once, only on the same origin and
    // never from https to http; an answer body may hold 1 MiB.
    virtual int post(const char *body, const char *url);
    virtual bool init();
    virtual void cleanup();

    std::string lastError() const { return m_error; }
    bool initialised() const { return m_initialised; }

protected:
    CURL *m_curl = nullptr;
    bool m_initialised = false;
    std::unique_ptr<libsuit_callback> m_callback;
    std::string m_error;

private:
    std::unique_ptr<webclient::SafeTransfer> m_guard;
};
