/*
 * Holds the process-wide state that transfers share: libcurl's one-time set-up and a locked set of
 * overrides for the CA file and the time limits. Readers copy the values out under the lock, so a
 * later change does not reach a handle that is already configured.
 */
#include "WebClientEnv.h"

#include <mutex>

namespace webclient {

namespace {

struct Overrides {
    std::mutex lock;
    std::string extraCaFile;
    TransferLimits limits;
};

Overrides &overrides()
{
    // Built on first use, and only once even when threads race for it, so the mutex exists before
    // anyone locks it.
    static Overrides o;
    return o;
}

// Debian's store of trusted certificates, kept beside an extra CA file.
const char kSystemCaPath[] = "/etc/ssl/certs";

} // namespace

bool EnsureCurlGlobal()
{
    static std::once_flag once;
    static bool ok = false;
    // Other threads wait here until the first is through, so ok is written before it is read. A
    // failed set-up is not tried again.
    std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK; });
    return ok;
}

CURLcode ApplySafeDefaults(CURL *handle)
{
    std::string caFile;
    {
        Overrides &o = overrides();
        std::lock_guard<std::mutex> guard(o.lock);
        // Copied so that the lock is not held during the libcurl calls. libcurl copies string
        // options, so the local may go away afterwards.
        caFile = o.extraCaFile;
    }
    CURLcode rc = CURLE_OK;
    auto set = [&](CURLoption option, auto value) {
        if (rc == CURLE_OK)
            rc = curl_easy_setopt(handle, option, value);
    };
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    if (!caFile.empty()) {
        set(CURLOPT_CAINFO, caFile.c_str());
        set(CURLOPT_CAPATH, kSystemCaPath);
    }
    return rc;
}

HeaderList JsonRequestHeaders(long long bodyLength)
{
    HeaderList list;
    auto append = [&list](const std::string &line) {
        curl_slist *grown = curl_slist_append(list.get(), line.c_str());
        // A failed append leaves the old list intact and still owned by `list`.
        if (!grown)
            return false;
        // From the second line on, `grown` is the same head pointer that `list` holds; reset()
        // without release() would free the list just extended.
        list.release();
        list.reset(grown);
        return true;
    };
    const bool ok = append("Accept: application/json") && append("Content-Type: application/json") &&
                    append("charset: utf-8") &&
                    (bodyLength < 0 || append("Content-Length: " + std::to_string(bodyLength)));
    // A partly built list is not handed out; null tells the caller that memory ran out.
    if (!ok)
        list.reset();
    return list;
}

TransferLimits Limits()
{
    Overrides &o = overrides();
    std::lock_guard<std::mutex> guard(o.lock);
    return o.limits;
}

void SetExtraCaFileForTests(const std::string &caFile)
{
    Overrides &o = overrides();
    std::lock_guard<std::mutex> guard(o.lock);
    o.extraCaFile = caFile;
}

void SetLimitsForTests(const TransferLimits &limits)
{
    Overrides &o = overrides();
    std::lock_guard<std::mutex> guard(o.lock);
    o.limits = limits;
}

} // namespace webclient
