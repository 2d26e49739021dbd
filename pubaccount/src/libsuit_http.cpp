/*
 * Sets up one libcurl easy handle in init() and reuses it for each post(), so cookies carry over
 * between requests. The forward functions turn libcurl's C callbacks into virtual calls on the
 * callback object, which reaches them as the user-data pointer. Options that hold for all requests
 * are set in init(); URL, method, body and headers are set per request. A failed transfer leaves
 * its reason in m_error and the next completed one clears it.
 */
#include "sorrelby/libsuit_http.h"

#include "sorrelby/libsuit_callback.h"
#include "web/SafeTransfer.h"
#include "web/WebClientEnv.h"

#include <curl/curl.h>

namespace {

const char kNoEasyHandle[] = "libcurl中easy接口初始化失败";
// An answer of the service is a few kilobytes.
const curl_off_t kMaxAnswerBytes = 1 << 20;

libsuit_callback *target(void *userdata)
{
    return static_cast<libsuit_callback *>(userdata);
}

// An exception must not cross libcurl's C frames: a receiver that throws
// (out of memory) ends the transfer instead.
size_t forwardWrite(char *data, size_t size, size_t count, void *userdata)
{
    try {
        return target(userdata)->on_write(data, size, count);
    } catch (...) {
        // For a non-empty block 0 is a short count, which libcurl treats as a write error.
        return 0;
    }
}

size_t forwardRead(char *data, size_t size, size_t count, void *userdata)
{
    try {
        return target(userdata)->on_read(data, size, count);
    } catch (...) {
        // Returning 0 here would mean the end of the upload, not a failure, so the abort code is
        // needed.
        return CURL_READFUNC_ABORT;
    }
}

size_t forwardHeader(char *data, size_t size, size_t count, void *userdata)
{
    try {
        return target(userdata)->on_header(data, size, count);
    } catch (...) {
        return 0;
    }
}

int forwardProgress(void *userdata, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal,
                    curl_off_t ulNow)
{
    try {
        return target(userdata)->on_progress(static_cast<double>(dlTotal), static_cast<double>(dlNow),
                                             static_cast<double>(ulTotal), static_cast<double>(ulNow));
    } catch (...) {
        return 1;
    }
}

} // namespace

libsuit_http::libsuit_http(libsuit_callback *callback)
    : m_callback(callback)
    , m_guard(std::make_unique<webclient::SafeTransfer>())
{
    // A virtual call in a constructor stays in this class: an init() overridden in a derived class
    // is not run here.
    m_initialised = init();
}

libsuit_http::~libsuit_http()
{
    // Frees the handle before the members are destroyed, as it still holds raw pointers to the
    // callback object.
    cleanup();
}

bool libsuit_http::init()
{
    if (!webclient::EnsureCurlGlobal())
        return false;
    // A repeated init() keeps the existing handle and sets its options again.
    if (!m_curl)
        m_curl = curl_easy_init();
    if (!m_curl) {
        m_error = kNoEasyHandle;
        return false;
    }

    webclient::TransferRules rules;
    rules.timeoutMs = webclient::Limits().queryTimeoutMs;
    rules.maxRedirects = 1;
    rules.credentials = true;
    rules.maxBodyBytes = kMaxAnswerBytes;
    if (m_callback) {
        rules.onBody = forwardWrite;
        rules.bodyData = m_callback.get();
        rules.onHeader = forwardHeader;
        rules.headerData = m_callback.get();
    }
    CURLcode rc = m_guard->apply(m_curl, rules);
    // Once an option fails the later calls do nothing, so rc keeps the first error.
    auto set = [&](CURLoption option, auto value) {
        if (rc == CURLE_OK)
            rc = curl_easy_setopt(m_curl, option, value);
    };
    // Cookies live in memory for the handle's life; no cookie file is read.
    set(CURLOPT_COOKIEFILE, "");
    if (m_callback) {
        void *data = m_callback.get();
        set(CURLOPT_READFUNCTION, forwardRead);
        set(CURLOPT_READDATA, data);
        set(CURLOPT_NOPROGRESS, 1L);
        set(CURLOPT_XFERINFODATA, data);
        set(CURLOPT_XFERINFOFUNCTION, forwardProgress);
    }
    if (rc != CURLE_OK) {
        m_error = curl_easy_strerror(rc);
        return false;
    }
    return true;
}

int libsuit_http::post(const char *body, const char *url)
{
    // Nothing is sent on a handle that was not set up; m_error stays as init() left it.
    if (!m_initialised)
        return 1;

    // Counted in bytes up to the terminating zero. A body of "" gives 0 but is still a POST, since
    // the branch below tests the pointer.
    const size_t bodyLength = body ? std::char_traits<char>::length(body) : 0;
    // Held in a local until the call ends, since libcurl reads the list in place during the
    // transfer.
    const webclient::HeaderList headers = webclient::JsonRequestHeaders();
    if (!headers) {
        m_error = curl_easy_strerror(CURLE_OUT_OF_MEMORY);
        return 1;
    }

    CURLcode rc = curl_easy_setopt(m_curl, CURLOPT_URL, url ? url : "");
    if (rc == CURLE_OK) {
        if (body) {
            rc = curl_easy_setopt(m_curl, CURLOPT_POSTFIELDSIZE_LARGE,
                                  static_cast<curl_off_t>(bodyLength));
            // libcurl keeps this pointer without copying the text, so the caller's body must stay
            // unchanged until the transfer is over.
            if (rc == CURLE_OK)
                rc = curl_easy_setopt(m_curl, CURLOPT_POSTFIELDS, body);
        } else {
            // Also drops the body of an earlier request on this handle.
            rc = curl_easy_setopt(m_curl, CURLOPT_HTTPGET, 1L);
        }
    }
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, headers.get());
    if (rc == CURLE_OK)
        rc = curl_easy_perform(m_curl);
    // The handle must not keep pointers to the list and the caller's body.
    curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, static_cast<curl_slist *>(nullptr));
    if (body)
        curl_easy_setopt(m_curl, CURLOPT_POSTFIELDS, static_cast<const char *>(nullptr));

    // rc is still the result of the transfer or of the first option that failed; the resets above
    // do not touch it.
    if (rc != CURLE_OK) {
        m_error = m_guard->describe(rc);
        return 1;
    }
    m_error.clear();
    return 0;
}

void libsuit_http::cleanup()
{
    if (m_curl)
        curl_easy_cleanup(m_curl);
    // Null lets cleanup() run again, as the destructor does after an explicit call.
    m_curl = nullptr;
}
