/*
 * Sends one POST at a time through libcurl's multi interface, so that a wait can be ended from
 * another thread. post() drives the whole path: it prepares a new easy handle, clears the Sink,
 * sets address and headers, attaches the transfer, runs it in WaitExitEvent and moves the answer
 * out before closing the handle. The callbacks collect headers and body in the Sink, whose flags
 * let post() tell a cut body from a failure. interrupt() is the call meant for other threads; it
 * sets a flag and wakes the wait.
 */
#include "CorpHttpExchange.h"

#include "web/SafeTransfer.h"
#include "web/WebClientEnv.h"

#include <chrono>
#include <mutex>

namespace {

// Guards g_limits only. Each request copies the limits while it is being set up, so a change takes
// effect with the next request and not with a running one.
std::mutex g_settingsMutex;
CorpHttpExchange::Limits g_limits;

struct MultiFree {
    void operator()(CURLM *multi) const { curl_multi_cleanup(multi); }
};
struct EasyFree {
    void operator()(CURL *easy) const { curl_easy_cleanup(easy); }
};
struct SlistFree {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};

// Where the callbacks put the answer of the running request.
struct Sink {
    CorpHttpExchange::Answer answer;
    // Lets post() report an oversized header block as a receive failure, since libcurl itself
    // returns the same write error for every refusal by a callback.
    bool headersTooLong = false;
    // Set only when the body reached its bound; it turns the resulting write error into a usable,
    // shortened answer.
    bool cut = false;
};

// Returning less than n makes libcurl end the transfer with CURLE_WRITE_ERROR. A line that does
// not fit is refused whole. Exceptions are caught because they must not pass through libcurl's C
// code.
size_t onHeader(char *data, size_t size, size_t count, void *user) noexcept
{
    auto *sink = static_cast<Sink *>(user);
    const size_t n = size * count;
    std::string &block = sink->answer.headers;
    if (block.size() + n > CorpHttpExchange::kMaxHeaderBytes) {
        sink->headersTooLong = true;
        return 0;
    }
    try {
        block.append(data, n);
    } catch (...) {
        return 0;
    }
    return n;
}

size_t onBody(char *data, size_t size, size_t count, void *user) noexcept
{
    auto *sink = static_cast<Sink *>(user);
    const size_t n = size * count;
    std::string &body = sink->answer.body;
    try {
        // The body is not allowed past the bound, so this subtraction cannot wrap. With 100 bytes
        // of room and a chunk of 16384, the first 100 are kept and the transfer is cut; a body
        // that ends exactly at the bound is not marked as cut.
        const size_t room = CorpHttpExchange::kMaxBodyBytes - body.size();
        if (n > room) {
            body.append(data, room);
            sink->cut = true;
            return 0;
        }
        body.append(data, n);
    } catch (...) {
        // Running out of memory leaves `cut` false, so this counts as a failure and not as a
        // shortened answer.
        return 0;
    }
    return n;
}

// Timeouts are left out because the code alone does not say whether the connection was made;
// post() decides that from the connect time.
bool isConnectFailure(CURLcode code)
{
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
        return true;
    default:
        return false;
    }
}

} // namespace

struct CorpHttpExchange::Private {
    // The multi handle lives as long as the exchange, so that interrupt()
    // from another thread never meets a freed one.
    std::unique_ptr<CURLM, MultiFree> multi;
    std::unique_ptr<CURL, EasyFree> easy;
    // libcurl keeps a pointer to this list and does not copy it, so it has to live until the easy
    // handle is gone.
    std::unique_ptr<curl_slist, SlistFree> headerList;
    bool attached = false;      // the transfer is in the multi handle
    std::string baseUrl;
    std::string body;           // libcurl reads it while the transfer runs
    Sink sink;
    CURLcode result = CURLE_OK;
    Limits limits;
    webclient::SafeTransfer guard;  // the easy handle's set-up and failure texts
    std::string errorText;          // of the last failed post, read while its handle lived
};

// If libcurl cannot be set up, multi stays null; InitInternetInfo then reports CURLE_FAILED_INIT
// and post() returns ConnectFailed.
CorpHttpExchange::CorpHttpExchange()
    : d(std::make_unique<Private>())
{
    if (webclient::EnsureCurlGlobal())
        d->multi.reset(curl_multi_init());
}

CorpHttpExchange::~CorpHttpExchange()
{
    CloseAsyncRequestResource();
}

void CorpHttpExchange::interrupt()
{
    // The flag is set before the wake-up, so the woken loop finds it. post() does not clear it, so
    // later posts on this exchange return Stopped immediately.
    m_interrupted = true;
    if (d->multi)
        curl_multi_wakeup(d->multi.get());
}

void CorpHttpExchange::SetLimitsForTests(const Limits &limits)
{
    std::lock_guard<std::mutex> lock(g_settingsMutex);
    g_limits = limits;
}

bool CorpHttpExchange::InitInternetInfo(const std::string &baseUrl)
{
    // Detaches and frees any earlier handle first, since replacing an easy handle that is still in
    // the multi handle is not allowed.
    CloseAsyncRequestResource();
    m_lastError = 0;
    d->easy.reset(d->multi ? curl_easy_init() : nullptr);
    if (!d->easy) {
        m_lastError = CURLE_FAILED_INIT;
        return false;
    }
    d->baseUrl = baseUrl;

    {
        std::lock_guard<std::mutex> lock(g_settingsMutex);
        d->limits = g_limits;
    }
    // The directory follows no redirect (its answer is the service's own or
    // none) and opens a connection of its own for every request. The body is
    // cut at its bound by onBody rather than failed, so the layer bounds
    // only the header block.
    webclient::TransferRules rules;
    rules.connectTimeoutMs = d->limits.connectTimeoutMs;
    rules.maxRedirects = 0;
    rules.credentials = true;
    rules.freshConnection = true;
    rules.onHeader = &onHeader;
    rules.headerData = &d->sink;
    rules.onBody = &onBody;
    rules.bodyData = &d->sink;
    CURL *h = d->easy.get();
    CURLcode set = d->guard.apply(h, rules);
    // Keeps the first error and skips the options after it, so a single test at the end covers
    // them all.
    auto opt = [&](CURLoption option, auto value) {
        if (set == CURLE_OK)
            set = curl_easy_setopt(h, option, value);
    };
    opt(CURLOPT_XFERINFOFUNCTION, &CorpHttpExchange::AsyncCallback);
    opt(CURLOPT_XFERINFODATA, static_cast<void *>(this));
    // libcurl calls the progress function only when progress reporting is switched on; without
    // this line AsyncCallback would not run.
    opt(CURLOPT_NOPROGRESS, 0L);
    opt(CURLOPT_PROXY, "");                 // straight to the service, as configured
    if (set != CURLE_OK) {
        m_lastError = set;
        d->easy.reset();
        return false;
    }
    return true;
}

// Assigns to the Sink in place, because the handle already holds its address from
// InitInternetInfo. The easy handle itself is not touched.
void CorpHttpExchange::resetHandle()
{
    d->sink = Sink();
    d->result = CURLE_OK;
}

bool CorpHttpExchange::openRequest(const std::string &path, const std::vector<std::string> &headers)
{
    if (!d->easy) {
        m_lastError = CURLE_FAILED_INIT;
        return false;
    }
    // "Expect:" keeps libcurl from waiting for a "100 Continue" first.
    curl_slist *raw = curl_slist_append(nullptr, "Expect:");
    // A failed append returns null and leaves the old list allocated, so that list is freed by
    // hand; the null then ends the loop and becomes CURLE_OUT_OF_MEMORY below.
    for (size_t i = 0; raw && i < headers.size(); ++i) {
        curl_slist *longer = curl_slist_append(raw, headers[i].c_str());
        if (!longer)
            curl_slist_free_all(raw);
        raw = longer;
    }
    d->headerList.reset(raw);
    const std::string url = d->baseUrl + path;
    CURLcode set = d->headerList ? CURLE_OK : CURLE_OUT_OF_MEMORY;
    if (set == CURLE_OK)
        set = curl_easy_setopt(d->easy.get(), CURLOPT_URL, url.c_str());
    if (set == CURLE_OK)
        set = curl_easy_setopt(d->easy.get(), CURLOPT_HTTPHEADER, d->headerList.get());
    m_lastError = set;
    return set == CURLE_OK;
}

bool CorpHttpExchange::sendRequest(const std::string &body)
{
    if (!d->easy || d->attached) {
        m_lastError = CURLE_FAILED_INIT;
        return false;
    }
    // CURLOPT_POSTFIELDS stores only the pointer, so the body is copied into a member that
    // outlasts the transfer. Its size is given explicitly, which lets it contain NUL bytes.
    d->body = body;
    CURL *h = d->easy.get();
    CURLcode set = curl_easy_setopt(h, CURLOPT_POST, 1L);
    if (set == CURLE_OK)
        set = curl_easy_setopt(h, CURLOPT_POSTFIELDS, d->body.data());
    if (set == CURLE_OK)
        set = curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(d->body.size()));
    if (set != CURLE_OK) {
        m_lastError = set;
        return false;
    }
    // This only queues the transfer; bytes start to move when WaitExitEvent calls
    // curl_multi_perform.
    if (curl_multi_add_handle(d->multi.get(), h) != CURLM_OK) {
        m_lastError = CURLE_FAILED_INIT;
        return false;
    }
    d->attached = true;
    return true;
}

int CorpHttpExchange::AsyncCallback(void *context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept
{
    // A nonzero value makes libcurl abort the transfer, which covers an interrupt that arrives
    // while curl_multi_perform is at work.
    return static_cast<CorpHttpExchange *>(context)->m_interrupted ? 1 : 0;
}

// The stall limit is kept here rather than by libcurl's speed check, whose
// window of several seconds would blur a short limit.
bool CorpHttpExchange::WaitExitEvent(CorpHttpExchange *exchange, int &event)
{
    Private &d = *exchange->d;
    event = kFailed;
    if (!d.attached) {
        event = kClosing;
        return false;
    }
    CURL *h = d.easy.get();
    auto lastActivity = std::chrono::steady_clock::now();
    curl_off_t lastBytes = -1;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(d.multi.get(), &running) != CURLM_OK) {
            d.result = CURLE_RECV_ERROR;
            break;
        }
        bool done = false;
        int queued = 0;
        // Drains the queue and copies the result at once, because a message is no longer valid
        // after its handle is removed.
        while (CURLMsg *message = curl_multi_info_read(d.multi.get(), &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == h) {
                d.result = message->data.result;
                done = true;
            }
        }
        if (done)
            break;
        if (exchange->m_interrupted)
            return false;
        curl_off_t sent = 0;
        curl_off_t connectedAt = 0;
        curl_easy_getinfo(h, CURLINFO_SIZE_UPLOAD_T, &sent);
        curl_easy_getinfo(h, CURLINFO_CONNECT_TIME_T, &connectedAt);
        // Progress is measured in both directions: body bytes sent plus header and body bytes
        // received.
        const curl_off_t bytes =
            sent + static_cast<curl_off_t>(d.sink.answer.headers.size() + d.sink.answer.body.size());
        const auto now = std::chrono::steady_clock::now();
        // Until the connection stands, the clock is kept fresh, so that phase is left to the
        // connect timeout. After that, a limit of 2 seconds with the last byte at 10.0 ends the
        // wait on the first pass at or after 12.0; a service that is merely slow to answer counts
        // as stalled too.
        if (bytes != lastBytes || connectedAt == 0) {
            lastBytes = bytes;
            lastActivity = now;
        } else if (now - lastActivity >= std::chrono::seconds(d.limits.stallSeconds)) {
            d.result = CURLE_OPERATION_TIMEDOUT;
            exchange->m_lastError = d.result;
            return false;
        }
        // Returns early on socket activity or a wake-up, and otherwise after at most a second, so
        // that the stall test above runs even on a silent connection.
        curl_multi_poll(d.multi.get(), nullptr, 0, 1000, nullptr);
        if (exchange->m_interrupted)
            return false;
    }
    // A body cut at its bound is an answer all the same.
    if (d.result == CURLE_OK || (d.result == CURLE_WRITE_ERROR && d.sink.cut)) {
        event = kComplete;
        return true;
    }
    exchange->m_lastError = d.result;
    return false;
}

std::string CorpHttpExchange::lastErrorText() const
{
    return d->errorText;
}

// Needs the easy handle, so it has to run before CloseAsyncRequestResource. A code of 0 means no
// status line arrived. The outputs are written only on success, and the answer is moved out, so a
// second call would find it empty.
bool CorpHttpExchange::GetResponseEx(long &status, std::string &headers, std::string &body)
{
    long code = 0;
    if (!d->easy || d->sink.headersTooLong || curl_easy_getinfo(d->easy.get(), CURLINFO_RESPONSE_CODE, &code) != CURLE_OK
        || code == 0)
        return false;
    status = code;
    headers = std::move(d->sink.answer.headers);
    body = std::move(d->sink.answer.body);
    return true;
}

void CorpHttpExchange::CloseAsyncRequestResource()
{
    // The order matters: the handle leaves the multi handle, then is freed, and only then go the
    // header list and body it points to. Calling this again does nothing harmful, as the flag is
    // cleared and the pointers are null.
    if (d->attached) {
        curl_multi_remove_handle(d->multi.get(), d->easy.get());
        d->attached = false;
    }
    d->easy.reset();
    d->headerList.reset();
    d->body.clear();
}

CorpHttpExchange::Result CorpHttpExchange::post(const std::string &url, const std::vector<std::string> &headers,
                                                const std::string &body, Answer &answer)
{
    answer = Answer();
    m_lastError = 0;
    d->errorText.clear();
    if (m_interrupted)
        return Result::Stopped;
    // Evaluated left to right, stopping at the first failure. The comma expression clears the Sink
    // after set-up and before the request is opened.
    if (!InitInternetInfo(url) || (resetHandle(), !openRequest(std::string(), headers)) || !sendRequest(body)) {
        d->errorText = curl_easy_strerror(static_cast<CURLcode>(m_lastError));
        CloseAsyncRequestResource();
        return Result::ConnectFailed;
    }

    Result result = Result::Ok;
    int event = kFailed;
    if (!WaitExitEvent(this, event)) {
        // Tested first, because an abort through AsyncCallback also arrives as a libcurl error and
        // would otherwise be reported as ReceiveFailed.
        if (m_interrupted) {
            result = Result::Stopped;
        } else if (d->sink.headersTooLong) {
            result = Result::ReceiveFailed;
        } else if (isConnectFailure(d->result)) {
            result = Result::ConnectFailed;
        } else if (d->result == CURLE_OPERATION_TIMEDOUT) {
            curl_off_t connected = 0;
            curl_easy_getinfo(d->easy.get(), CURLINFO_CONNECT_TIME_T, &connected);
            // The connect timeout and the stall limit share one error code. A connect time above 0
            // shows that the service was reached, so the wait for its answer is what failed.
            result = connected > 0 ? Result::ReceiveFailed : Result::ConnectFailed;
        } else if (d->result == CURLE_SEND_ERROR) {
            result = Result::SendFailed;
        } else {
            result = Result::ReceiveFailed;
        }
    } else if (!GetResponseEx(answer.status, answer.headers, answer.body)) {
        m_lastError = CURLE_WEIRD_SERVER_REPLY;
        result = Result::ReceiveFailed;
    }
    // The text is fetched before the handle is closed below.
    if (result != Result::Ok)
        d->errorText = result == Result::Stopped ? "stopped" : d->guard.describe(static_cast<CURLcode>(m_lastError));
    CloseAsyncRequestResource();
    return result;
}
