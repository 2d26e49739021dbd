/*
 * Process-wide set-up for the web clients: one-time libcurl initialisation, an optional extra CA
 * file named by the environment, the JSON request headers, and transfer limits that tests can
 * replace. The limits sit in one function-local object and are read and written as whole copies
 * under its mutex.
 */
#include "web/WebClientEnv.h"

#include <cstdlib>
#include <mutex>

namespace webclient {

namespace {

struct Overrides {
    std::mutex lock;
    TransferLimits limits;
};

Overrides &overrides()
{
    static Overrides o;
    return o;
}

} // namespace

bool EnsureCurlGlobal()
{
    static std::once_flag once;
    static bool ok = false;
    // Concurrent first callers wait here until `ok` is written; a failed initialisation is
    // remembered and not tried again.
    std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK; });
    return ok;
}

std::string ExtraCaFile()
{
    const char *file = std::getenv("ORVANA_EXTRA_CA_FILE");
    return file ? file : "";
}

CURLcode TrustExtraCa(CURL *handle)
{
    const std::string file = ExtraCaFile();
    if (file.empty())
        return CURLE_OK;
    // libcurl copies both texts.
    CURLcode rc = curl_easy_setopt(handle, CURLOPT_CAINFO, file.c_str());
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(handle, CURLOPT_CAPATH, "/etc/ssl/certs");
    return rc;
}

HeaderList JsonRequestHeaders()
{
    HeaderList list;
    for (const char *line : {"Accept: application/json", "Content-Type: application/json", "charset: utf-8"}) {
        curl_slist *grown = curl_slist_append(list.get(), line);
        if (!grown)
            return HeaderList();
        // The grown list still links the old nodes, so ownership is given up first; a reset alone
        // would free them.
        list.release();
        list.reset(grown);
    }
    return list;
}

TransferLimits Limits()
{
    Overrides &o = overrides();
    std::lock_guard<std::mutex> guard(o.lock);
    return o.limits;
}

void SetLimitsForTests(const TransferLimits &limits)
{
    Overrides &o = overrides();
    std::lock_guard<std::mutex> guard(o.lock);
    o.limits = limits;
}

} // namespace webclient
