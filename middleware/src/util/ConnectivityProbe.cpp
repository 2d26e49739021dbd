// The connectivity probe.

#include "util/ConnectivityProbe.h"

#include "util/ServiceConfig.h"
#include "web/WebClientEnv.h"

#include <curl/curl.h>

#include <mutex>

namespace {

// Guards g_target, which may be set while a probe runs on another thread.
std::mutex g_mutex;
std::string g_target;

} // namespace

void SetConnectivityTarget(const std::string &url)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_target = url;
}

bool ConnectivityProbe()
{
    std::string target;
    {
        // Only the copy is made under the lock, so a setter never waits for the network.
        std::lock_guard<std::mutex> lock(g_mutex);
        target = g_target;
    }
    if (target.empty())
        target = ServiceConfig::general("connectivityurl");
    if (target.empty())
        return true;  // nothing to ask: the deployment names no address
    webclient::EnsureCurlGlobal();
    CURL *curl = curl_easy_init();
    if (!curl)
        return false;
    curl_easy_setopt(curl, CURLOPT_URL, target.c_str());
    // Stops once the connection is made and sends no request, so success says nothing about the
    // page behind the address.
    curl_easy_setopt(curl, CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 3000L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 4000L);
    // Keeps libcurl from using signals for its timeouts, which is needed in a program with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    const CURLcode rc = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    return rc == CURLE_OK;
}
