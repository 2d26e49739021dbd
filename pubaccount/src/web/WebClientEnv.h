#pragma once
// What the two web-service clients (sorrelby and update) share about their
// surroundings: libcurl's process-wide set-up, the safe transfer defaults,
// the program folder and the transfer time limits.

#include <curl/curl.h>

#include <memory>
#include <string>

namespace webclient {

// Runs libcurl's global set-up once per process. It is never torn down: a
// tear-down while another thread is inside a transfer would pull the TLS
// library out from under it. Returns whether the set-up succeeded.
bool EnsureCurlGlobal();

// Verified TLS (peer and host name), http and https only (also on
// redirects), no signals. Returns the first failing option's code.
CURLcode ApplySafeDefaults(CURL *handle);

struct CurlSlistFree {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, CurlSlistFree>;

// The headers of a JSON request to the service ("Accept", "Content-Type",
// "charset"), with "Content-Length" when `bodyLength` is not negative. Null
// when memory runs out.
HeaderList JsonRequestHeaders(long long bodyLength);

struct TransferLimits {
    long queryTimeoutMs = 20000;       // public-account query, whole transfer
    long checkTimeoutMs = 120000;      // version check, whole transfer
    long downloadTimeoutMs = 3600000;  // installer download, whole transfer
    long downloadStallSeconds = 60;    // download: abort when nothing arrives for this long
};
TransferLimits Limits();

// Test hooks: a CA file trusted beside the system store (the test server's
// self-signed certificate), shorter limits. An empty text restores the default.
// Tests give themselves a program folder with base's SetProgramFolder.
void SetExtraCaFileForTests(const std::string &caFile);
void SetLimitsForTests(const TransferLimits &limits);

} // namespace webclient
