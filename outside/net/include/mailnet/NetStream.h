#pragma once
// The network layer under the IMAP and POP3 engines: a TCP connection, with
// implicit TLS when asked, handed to libetpan as a mailstream.
//
// - Every wait (name lookup, connect, TLS handshake, each read and write) is
//   bounded by the time-out; a server that stops answering fails the operation, it never
//   blocks past the time-out. A time-out counts inactivity, so a large message
//   that keeps arriving is never cut off.
// - TLS verifies the server's certificate chain against the system's trust
//   store and the server's name (DNS name or IP address) against the
//   certificate, during the handshake; a certificate that fails either check
//   fails the connection with a readable reason. There is no way to turn the
//   checks off. An extra trusted CA file (PEM) can be named in the environment
//   variable ORVANA_EXTRA_CA_FILE; the tests trust their loopback certificate so.
// - A connection can be cancelled from another thread: the waiting call
//   returns at once with an error.
// - The bytes read between two resetBudget() calls are bounded, so a server
//   cannot make the engine buffer an endless answer. A line may be bounded
//   too, and an IMAP literal larger than what is left of the budget is
//   refused as soon as the server announces it, before a byte of it is read.
// - A plain connection can be upgraded to TLS in place (STARTTLS, STLS),
//   with the same checks as implicit TLS.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct _mailstream;

namespace mailnet {

// Shared between the owner of a connection and the stream's low-level driver:
// the reason of the last failure, the cancel switch and the read budget.
class StreamStatus {
public:
    StreamStatus();
    ~StreamStatus();
    StreamStatus(const StreamStatus &) = delete;
    StreamStatus &operator=(const StreamStatus &) = delete;

    // Makes every current and later wait of the connection fail at once.
    // Safe from any thread.
    void cancel();
    bool isCancelled() const { return m_cancelled.load(); }
    int cancelFd() const { return m_cancelFd; }

    std::string lastError() const;
    void setError(const std::string &text);
    // The last connect failed because the address itself is wrong: no valid
    // host or port, or a host name that does not exist.
    bool addressRejected() const { return m_addressRejected.load(); }
    void setAddressRejected(bool rejected) { m_addressRejected = rejected; }

    // Starts a new read budget of `maxBytes` (the answer to the next command).
    void resetBudget(uint64_t maxBytes);
    // Counts bytes read; false once the budget is exceeded.
    bool consume(uint64_t bytes);
    // Bytes the current answer may still bring.
    uint64_t remaining() const;

    // Short IMAP literals of the current answer that held a NUL byte, each as
    // the text before its first NUL: what a C string made of it would say.
    // A name that reads like one of these was cut by the parser.
    std::vector<std::string> cutLiterals() const;
    void noteCutLiteral(std::string prefix);

private:
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_addressRejected{false};
    int m_cancelFd = -1;
    mutable std::mutex m_mutex;
    std::string m_error;
    std::atomic<uint64_t> m_budget{UINT64_MAX};
    std::atomic<uint64_t> m_used{0};
    std::vector<std::string> m_cutLiterals;
};

struct Endpoint {
    std::string host;
    int port = 0;
    bool tls = false;
    int timeoutSeconds = 60;
    // Longest line the server may send (CR LF not counted); 0: no bound but
    // the budget. With imapLiterals the bytes of IMAP literals ("{n}" at the
    // end of a line, then n bytes) are not a line, and a literal larger than
    // what is left of the read budget fails the read when announced.
    uint64_t maxLineBytes = 0;
    bool imapLiterals = false;
};

// Connects to the endpoint and returns a libetpan stream over the connection
// (owned by the caller, released with mailstream_close), or null with the
// reason in `status`. The stream's reads and writes honour the time-out, the
// cancel switch and the read budget of `status`, which must outlive the stream.
_mailstream *openStream(const Endpoint &endpoint, const std::shared_ptr<StreamStatus> &status);

// Upgrades a plain stream made by openStream to TLS, verified as implicit
// TLS is, after the server agreed to STARTTLS or STLS. Fails (reason in the
// stream's status) when the handshake or the certificate fails, or when the
// server sent anything after its agreement: such bytes were never protected.
// On failure the stream is only good for closing.
bool upgradeToTls(_mailstream *stream, const Endpoint &endpoint);

// A short text for log lines: "host:port" with "(TLS)" when encrypted.
std::string describe(const Endpoint &endpoint);

} // namespace mailnet
