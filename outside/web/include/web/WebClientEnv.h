#pragma once
// What the web-service clients (sorrelby, update, the corporate directory of
// ribbonet) share about their surroundings: libcurl's process-wide set-up,
// the headers of a JSON request, the trusted certificates and the transfer
// time limits of the two service clients.

#include <curl/curl.h>

#include <memory>
#include <string>

namespace webclient {

// Runs libcurl's global set-up once per process. It is never torn down: a
// tear-down while another thread is inside a transfer would pull the TLS
// library out from under it. Returns whether the set-up succeeded.
bool EnsureCurlGlobal();

// A CA file trusted beside the system store, named by the environment
// variable ORVANA_EXTRA_CA_FILE (as for the IMAP and POP3 engines); empty
// when unset. The tests trust their loopback server's CA so, never by
// turning verification off.
std::string ExtraCaFile();

// Trusts ExtraCaFile() beside the system store ("/etc/ssl/certs") on
// `handle`; with none set, libcurl's own default (the system store) stays.
CURLcode TrustExtraCa(CURL *handle);

struct CurlSlistFree {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, CurlSlistFree>;

// The headers of a JSON request to the service ("Accept", "Content-Type",
// "charset"). No "Content-Length": libcurl sends the body's own, and drops
// it when a 301/302/303 turns the POST into a GET (a length kept there would
// make the server wait for a body that never comes). Null when memory runs out.
HeaderList JsonRequestHeaders();

struct TransferLimits {
    long queryTimeoutMs = 20000;       // public-account query, whole transfer
    long checkTimeoutMs = 120000;      // version check, whole transfer
    long downloadTimeoutMs = 3600000;  // installer download, whole transfer
    long downloadStallSeconds = 60;    // download: abort when nothing arrives for this long
};
TransferLimits Limits();

// Test hook: shorter limits; default-constructed limits restore the defaults.
void SetLimitsForTests(const TransferLimits &limits);

} // namespace webclient
