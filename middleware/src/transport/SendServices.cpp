// The send engine's look-ups in the program.

#include "transport/SendServices.h"

#include "accounts/IPubControl.h"
#include "accounts/ServiceConfig.h"
#include "kelvane/AccountMgr.h"

#include "ribbonet/CABdbOperator.h"
#include "ribbonet/CExportClass.h"
#include "web/WebClientEnv.h"

#include <curl/curl.h>

#include <atomic>
#include <memory>
#include <vector>

namespace {

// Answers the send engine's questions about accounts, contacts and the network by passing them to
// the program's singletons, unless a replacement object is installed. instance() reads the one
// atomic pointer and falls back to a function-local default object when it is null, so callers
// need no set-up. setInstance() stores the raw pointer without taking ownership, so the installed
// object must outlive its use.
std::atomic<SendServices *> g_installed{nullptr};

struct CurlFree {
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};

} // namespace

SendServices::~SendServices() = default;

bool SendServices::account(int accountId, MailAccount &account)
{
    return AccountMgr::Instance()->Get(accountId, account) == 0;
}

void SendServices::refreshPublicAccount(int accountId)
{
    if (AccountMgr::Instance()->IsPubAcc(accountId))
        IPubControl::instance()->flush(accountId);
}

void SendServices::raiseOftenContacts(const std::list<std::string> &to)
{
    CExportClass *library = CExportClass::GetInit();
    CABdbOperator *book = library ? library->GetAB_DBOperator() : nullptr;
    if (book)
        book->UpdateOftenContact(std::vector<std::string>(), std::vector<std::string>(to.begin(), to.end()));
}

bool SendServices::networkReachable()
{
    const std::string host = ServiceConfig::general("networkprobehost");
    // With no probe host configured there is nothing to try, and the answer is true.
    if (host.empty())
        return true;
    webclient::EnsureCurlGlobal();
    std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    if (!curl)
        return false;
    const std::string url = "http://" + host + "/";
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    // The transfer ends once the connection stands; no HTTP request is sent.
    curl_easy_setopt(curl.get(), CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT_MS, 5000L);
    // Keeps libcurl from using signals for its timeouts, which would be unsafe with several
    // threads.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    return curl_easy_perform(curl.get()) == CURLE_OK;
}

SendServices *SendServices::instance()
{
    static SendServices fallback;
    SendServices *installed = g_installed;
    return installed ? installed : &fallback;
}

void SendServices::setInstance(SendServices *services)
{
    g_installed = services;
}
