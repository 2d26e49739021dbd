#include "CorpHttpExchange.h"

#include <curl/curl.h>

#include <chrono>
#include <mutex>

namespace {

std::mutex g_settingsMutex;
std::string g_caFile;
CorpHttpExchange::Limits g_limits;

// libcurl's process-wide set-up, once; never torn down, since another
// library of the process may be inside a transfer.
bool ensureCurlGlobal()
{
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ok;
}

struct MultiFree {
    void operator()(CURLM *multi) const { curl_multi_cleanup(multi); }
};
struct EasyFree {
    void operator()(CURL *easy) const { curl_easy_cleanup(easy); }
};
struct SlistFree {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};

// Where the callbacks put the answer.
struct Sink {
    CorpHttpExchange::Answer *answer = nullptr;
    bool headersTooLong = false;
    bool cut = false;
};

size_t onHeader(char *data, size_t size, size_t count, void *user) noexcept
{
    auto *sink = static_cast<Sink *>(user);
    const size_t n = size * count;
    std::string &block = sink->answer->headers;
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
    std::string &body = sink->answer->body;
    try {
        const size_t room = CorpHttpExchange::kMaxBodyBytes - body.size();
        if (n > room) {
            body.append(data, room);
            sink->cut = true;
            return 0;
        }
        body.append(data, n);
    } catch (...) {
        return 0;
    }
    return n;
}

// Removes the transfer from the multi handle however post() ends.
struct Attached {
    CURLM *multi;
    CURL *easy;
    ~Attached() { curl_multi_remove_handle(multi, easy); }
};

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
    std::unique_ptr<CURLM, MultiFree> multi;
};

CorpHttpExchange::CorpHttpExchange()
    : d(std::make_unique<Private>())
{
    if (ensureCurlGlobal())
        d->multi.reset(curl_multi_init());
}

CorpHttpExchange::~CorpHttpExchange() = default;

void CorpHttpExchange::interrupt()
{
    m_interrupted = true;
    if (d->multi)
        curl_multi_wakeup(d->multi.get());
}

void CorpHttpExchange::SetCaFileForTests(const std::string &caFile)
{
    std::lock_guard<std::mutex> lock(g_settingsMutex);
    g_caFile = caFile;
}

void CorpHttpExchange::SetLimitsForTests(const Limits &limits)
{
    std::lock_guard<std::mutex> lock(g_settingsMutex);
    g_limits = limits;
}

CorpHttpExchange::Result CorpHttpExchange::post(const std::string &url, const std::vector<std::string> &headers,
                                                const std::string &body, Answer &answer)
{
    answer = Answer();
    m_lastError = 0;
    if (m_interrupted)
        return Result::Stopped;
    std::unique_ptr<CURL, EasyFree> easy(d->multi ? curl_easy_init() : nullptr);
    if (!easy) {
        m_lastError = CURLE_FAILED_INIT;
        return Result::ConnectFailed;
    }

    // "Expect:" keeps libcurl from waiting for a "100 Continue" first.
    curl_slist *raw = curl_slist_append(nullptr, "Expect:");
    for (size_t i = 0; raw && i < headers.size(); ++i) {
        curl_slist *longer = curl_slist_append(raw, headers[i].c_str());
        if (!longer) {
            curl_slist_free_all(raw);
            raw = nullptr;
        }
        raw = longer;
    }
    std::unique_ptr<curl_slist, SlistFree> list(raw);
    if (!list) {
        m_lastError = CURLE_OUT_OF_MEMORY;
        return Result::ConnectFailed;
    }

    std::string caFile;
    Limits limits;
    {
        std::lock_guard<std::mutex> lock(g_settingsMutex);
        caFile = g_caFile;
        limits = g_limits;
    }

    Sink sink;
    sink.answer = &answer;
    CURL *h = easy.get();
    CURLcode set = CURLE_OK;
    auto opt = [&](CURLoption option, auto value) {
        if (set == CURLE_OK)
            set = curl_easy_setopt(h, option, value);
    };
    opt(CURLOPT_URL, url.c_str());
    opt(CURLOPT_POST, 1L);
    opt(CURLOPT_POSTFIELDS, body.data());
    opt(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    opt(CURLOPT_HTTPHEADER, list.get());
    opt(CURLOPT_HEADERFUNCTION, &onHeader);
    opt(CURLOPT_HEADERDATA, &sink);
    opt(CURLOPT_WRITEFUNCTION, &onBody);
    opt(CURLOPT_WRITEDATA, &sink);
    opt(CURLOPT_NOSIGNAL, 1L);
    opt(CURLOPT_PROTOCOLS_STR, "http,https");
    opt(CURLOPT_FOLLOWLOCATION, 0L);
    opt(CURLOPT_SSL_VERIFYPEER, 1L);
    opt(CURLOPT_SSL_VERIFYHOST, 2L);
    opt(CURLOPT_PROXY, "");                 // straight to the service, as configured
    opt(CURLOPT_FRESH_CONNECT, 1L);         // every request on a connection of its own
    opt(CURLOPT_FORBID_REUSE, 1L);
    opt(CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
    if (!caFile.empty())
        opt(CURLOPT_CAINFO, caFile.c_str());
    if (set != CURLE_OK) {
        m_lastError = set;
        return Result::ConnectFailed;
    }

    if (curl_multi_add_handle(d->multi.get(), h) != CURLM_OK) {
        m_lastError = CURLE_FAILED_INIT;
        return Result::ConnectFailed;
    }
    Attached attached{d->multi.get(), h};

    // The stall limit is kept here rather than by libcurl's speed check, whose
    // window of several seconds would blur a short limit.
    CURLcode code = CURLE_OK;
    auto lastActivity = std::chrono::steady_clock::now();
    curl_off_t lastBytes = -1;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(d->multi.get(), &running) != CURLM_OK) {
            code = CURLE_RECV_ERROR;
            break;
        }
        bool done = false;
        int queued = 0;
        while (CURLMsg *message = curl_multi_info_read(d->multi.get(), &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == h) {
                code = message->data.result;
                done = true;
            }
        }
        if (done)
            break;
        if (m_interrupted)
            return Result::Stopped;
        curl_off_t sent = 0;
        curl_off_t connectedAt = 0;
        curl_easy_getinfo(h, CURLINFO_SIZE_UPLOAD_T, &sent);
        curl_easy_getinfo(h, CURLINFO_CONNECT_TIME_T, &connectedAt);
        const curl_off_t bytes = sent + static_cast<curl_off_t>(answer.headers.size() + answer.body.size());
        const auto now = std::chrono::steady_clock::now();
        if (bytes != lastBytes || connectedAt == 0) {
            lastBytes = bytes;
            lastActivity = now;
        } else if (now - lastActivity >= std::chrono::seconds(limits.stallSeconds)) {
            m_lastError = CURLE_OPERATION_TIMEDOUT;
            return Result::ReceiveFailed;
        }
        curl_multi_poll(d->multi.get(), nullptr, 0, 1000, nullptr);
        if (m_interrupted)
            return Result::Stopped;
    }

    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &answer.status);
    if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && sink.cut))
        return Result::Ok;
    m_lastError = code;
    if (sink.headersTooLong)
        return Result::ReceiveFailed;
    if (isConnectFailure(code))
        return Result::ConnectFailed;
    if (code == CURLE_OPERATION_TIMEDOUT) {
        curl_off_t connected = 0;
        curl_easy_getinfo(h, CURLINFO_CONNECT_TIME_T, &connected);
        return connected > 0 ? Result::ReceiveFailed : Result::ConnectFailed;
    }
    if (code == CURLE_SEND_ERROR)
        return Result::SendFailed;
    return Result::ReceiveFailed;
}
