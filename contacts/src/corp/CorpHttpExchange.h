#pragma once
// The transport half of the corporate directory client: one POST at a time
// over libcurl, each on a connection of its own, on the sync worker's thread.
// Another thread can interrupt a running exchange at once (the library's
// stop); the wait has no other end than the answer, a failure, or the
// connect and stall limits below, so a silent server cannot hold the worker.
//
// One exchange: InitInternetInfo (the handles), openRequest and sendRequest
// (which start the transfer), WaitExitEvent (until it ends), GetResponseEx
// (status, header block and body), CloseAsyncRequestResource. post() runs
// all of them.

#include <curl/curl.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class CorpHttpExchange {
public:
    enum class Result {
        Ok,
        ConnectFailed,   // no connection (name, refusal, TLS check, bad URL)
        SendFailed,      // the request could not be sent
        ReceiveFailed,   // the answer broke off, was too slow, or its headers were too long
        Stopped,         // interrupt() ended it
    };

    // What ended a wait: the transfer completed, its handles were closed
    // under it, or it failed (a stop request ends every wait this way).
    enum Event { kComplete = 0, kClosing = 1, kFailed = 2 };

    struct Answer {
        long status = 0;
        std::string headers;  // the raw header block, status line first, CR LF lines
        std::string body;
    };

    // Largest header block and body read; a longer body is cut there.
    static constexpr size_t kMaxHeaderBytes = 5120;
    static constexpr size_t kMaxBodyBytes = 71303168;  // 68 MiB

    struct Limits {
        long connectTimeoutMs = 30000;
        long stallSeconds = 120;     // no byte for this long ends the exchange
    };

    CorpHttpExchange();
    ~CorpHttpExchange();
    CorpHttpExchange(const CorpHttpExchange &) = delete;
    CorpHttpExchange &operator=(const CorpHttpExchange &) = delete;

    // Sends `body` to `url` with the header lines given and reads the whole
    // answer; any HTTP status is an answer. Redirects are not followed.
    Result post(const std::string &url, const std::vector<std::string> &headers, const std::string &body,
                Answer &answer);
    // The libcurl code of the last failed step, for the log, and the text of
    // the last failed post (which certificate check failed, say).
    int lastError() const { return m_lastError; }
    std::string lastErrorText() const;

    // New handles for a request to the service at `baseUrl` ("http://host"
    // or "https://host[:port]"); a previous request's are closed first.
    bool InitInternetInfo(const std::string &baseUrl);
    // Forgets what the previous wait and answer left.
    void resetHandle();
    // The request for `path` with its header lines; sending it starts the
    // transfer. False when libcurl refuses a setting.
    bool openRequest(const std::string &path, const std::vector<std::string> &headers);
    bool sendRequest(const std::string &body);
    // Runs the transfer until it ends; `event` tells how. True only when it
    // completed.
    static bool WaitExitEvent(CorpHttpExchange *exchange, int &event);
    // libcurl's progress callback of every transfer: a stop request ends the
    // transfer from inside libcurl too.
    static int AsyncCallback(void *context, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t uploadTotal,
                             curl_off_t uploaded) noexcept;
    // The answer of a completed transfer; false when its header block was too
    // long or it carried no status.
    bool GetResponseEx(long &status, std::string &headers, std::string &body);
    // Releases the request's handles.
    void CloseAsyncRequestResource();

    // From any thread: ends a running post now, and makes every later one
    // fail as Stopped.
    void interrupt();

    // Test hook: shorter limits; default Limits restore the defaults. The
    // tests trust their server's CA through ORVANA_EXTRA_CA_FILE.
    static void SetLimitsForTests(const Limits &limits);

private:
    struct Private;
    std::unique_ptr<Private> d;
    std::atomic<bool> m_interrupted{false};
    int m_lastError = 0;
};
