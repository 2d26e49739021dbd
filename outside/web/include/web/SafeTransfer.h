#pragma once
// The one libcurl set-up of the web-service clients (sorrelby, update and the
// corporate directory of ribbonet): verified TLS, http and https only, the
// redirect rules, time-outs and answer bounds are set here and nowhere else;
// what differs between the clients is a field of TransferRules. A client
// keeps one SafeTransfer beside each easy handle, for as long as the handle
// runs transfers, and reads a failure's text from it:
//
//     webclient::SafeTransfer guard;
//     webclient::TransferRules rules;
//     rules.timeoutMs = 20000;
//     rules.maxRedirects = 1;
//     rules.onBody = &collect;  rules.bodyData = &answer;
//     if (guard.apply(curl, rules) != CURLE_OK) ...
//     const CURLcode rc = curl_easy_perform(curl);
//     if (rc != CURLE_OK) error = guard.describe(rc);
//
// Redirects are checked on the redirect answer itself, before libcurl
// follows it, so a refused one costs no connection to the new address:
// - from https only to https (a password never follows to plain http);
// - a request whose body would be sent again (307, 308) never to another
//   origin (scheme, host and port);
// - a request marked as carrying credentials never to another origin at all.
// A 301, 302 or 303 turns a POST into a GET without its body, as browsers do.
//
// The receivers of the answer (`onBody`, `onHeader`) are given in the rules:
// the guard owns libcurl's write and header callbacks, so a caller never sets
// those options itself.

#include <curl/curl.h>

#include <cstddef>
#include <string>

namespace webclient {

struct TransferRules {
    long timeoutMs = 0;               // the whole transfer, redirects included; 0: none
    long connectTimeoutMs = 30000;
    long stallSeconds = 0;            // less than a byte a second for this long ends it; 0: never
    long maxRedirects = 0;            // 0: a redirect answer is handed back as the answer
    bool credentials = false;         // the request carries a password or session: it stays on its origin
    bool freshConnection = false;     // a connection of its own, closed after the answer
    curl_off_t maxBodyBytes = 0;      // a longer answer body fails, also when announced; 0: the receiver bounds it
    std::size_t maxHeaderBytes = 65536;  // the header block of one answer
    curl_write_callback onBody = nullptr;    // null: the body is dropped
    void *bodyData = nullptr;
    curl_write_callback onHeader = nullptr;  // null: header lines are dropped
    void *headerData = nullptr;
};

class SafeTransfer {
public:
    SafeTransfer() = default;
    SafeTransfer(const SafeTransfer &) = delete;
    SafeTransfer &operator=(const SafeTransfer &) = delete;

    // Sets every option of the rules on `handle`, which runs its transfers
    // through this object from now on. The first failing option's code.
    CURLcode apply(CURL *handle, const TransferRules &rules);

    // The text for a failed transfer of the handle, read while the handle
    // still lives (it asks the handle where it was): which redirect was
    // refused and why, that the answer was too large, which certificate
    // check failed ("the TLS certificate of <host> is rejected: <reason>"),
    // else libcurl's own description of `code`.
    std::string describe(CURLcode code) const;

    // Why the last transfer was ended by the guard, for callers that word
    // the failure themselves.
    bool redirectRefused(CURLcode code) const;
    bool answerTooLarge(CURLcode code) const;

private:
    enum class Stop { None, Redirect, TooLarge, HeadersTooLong };

    static size_t onHeaderLine(char *data, size_t size, size_t count, void *self) noexcept;
    static size_t onBodyPiece(char *data, size_t size, size_t count, void *self) noexcept;
    size_t headerLine(char *data, size_t n);
    size_t bodyPiece(char *data, size_t n);
    // Empty when libcurl may follow the redirect to `location`, else why not.
    std::string refusal(const std::string &location) const;
    std::string certificateText() const;

    CURL *m_handle = nullptr;
    TransferRules m_rules;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
    // Of the answer being received; a status line starts a new one.
    long m_status = 0;
    std::size_t m_headerBytes = 0;
    curl_off_t m_bodyBytes = 0;
    Stop m_stop = Stop::None;
    std::string m_refusal;
};

} // namespace webclient
