#include "mailnet/NetStream.h"

#include <libetpan/libetpan.h>

#include <gnutls/gnutls.h>
#include <gnutls/x509.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace mailnet {

StreamStatus::StreamStatus()
    : m_cancelFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

StreamStatus::~StreamStatus()
{
    if (m_cancelFd >= 0)
        close(m_cancelFd);
}

void StreamStatus::cancel()
{
    m_cancelled = true;
    if (m_cancelFd >= 0) {
        const uint64_t one = 1;
        // A full counter is still readable, which is all poll() needs.
        ssize_t ignored = write(m_cancelFd, &one, sizeof one);
        (void)ignored;
    }
}

std::string StreamStatus::lastError() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_error;
}

void StreamStatus::setError(const std::string &text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_error = text;
}

void StreamStatus::resetBudget(uint64_t maxBytes)
{
    m_used = 0;
    m_budget = maxBytes;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cutLiterals.clear();
}

std::vector<std::string> StreamStatus::cutLiterals() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_cutLiterals;
}

void StreamStatus::noteCutLiteral(std::string prefix)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_cutLiterals.size() < 10000)
        m_cutLiterals.push_back(std::move(prefix));
}

bool StreamStatus::consume(uint64_t bytes)
{
    return (m_used += bytes) <= m_budget.load();
}

uint64_t StreamStatus::remaining() const
{
    const uint64_t used = m_used.load();
    const uint64_t budget = m_budget.load();
    return used < budget ? budget - used : 0;
}

std::string describe(const Endpoint &endpoint)
{
    return endpoint.host + ":" + std::to_string(endpoint.port) + (endpoint.tls ? " (TLS)" : "");
}

namespace {

// libetpan's read and write buffers of a stream: a header block or a batch of
// messages arrives in a few large reads.
constexpr size_t kStreamBuffer = 64 * 1024;

using Clock = std::chrono::steady_clock;

// Watches what the server sends for lines beyond the bound and, for IMAP,
// for literals larger than the read budget has room for.
class AnswerGuard {
public:
    void configure(uint64_t maxLine, bool imapLiterals)
    {
        m_maxLine = maxLine;
        m_literals = imapLiterals;
    }

    // Empty when `data` is acceptable, else why not. `room` is what the
    // budget allows after `data`. Short literals holding a NUL are noted in
    // `status`.
    std::string check(const char *data, size_t size, uint64_t room, StreamStatus &status)
    {
        size_t i = 0;
        while (i < size) {
            if (m_literalLeft > 0) {
                const uint64_t skip = std::min<uint64_t>(m_literalLeft, size - i);
                if (m_short) {
                    const auto *nul = static_cast<const char *>(std::memchr(data + i, '\0', static_cast<size_t>(skip)));
                    if (!m_nul)
                        m_prefix.append(data + i, nul ? static_cast<size_t>(nul - (data + i)) : static_cast<size_t>(skip));
                    m_nul = m_nul || nul;
                }
                m_literalLeft -= skip;
                i += static_cast<size_t>(skip);
                if (m_literalLeft == 0 && m_short && m_nul)
                    status.noteCutLiteral(m_prefix);
                continue;
            }
            const auto *newline = static_cast<const char *>(std::memchr(data + i, '\n', size - i));
            const size_t end = newline ? static_cast<size_t>(newline - data) : size;
            const size_t length = end - i;
            m_lineLength += length;
            if (m_maxLine && m_lineLength > m_maxLine + 1) // + 1 for the CR
                return "the server sent a line longer than " + std::to_string(m_maxLine) + " bytes";
            if (m_literals) {
                if (length >= kTail) {
                    m_tail.assign(data + end - kTail, kTail);
                } else {
                    m_tail.append(data + i, length);
                    if (m_tail.size() > kTail)
                        m_tail.erase(0, m_tail.size() - kTail);
                }
            }
            i = end;
            if (!newline)
                break;
            ++i;
            uint64_t announced = 0;
            if (m_literals && literalAnnounced(announced)) {
                // What follows in this chunk is already counted in the budget.
                if (announced > room + (size - i))
                    return "the server announced an answer of " + std::to_string(announced)
                           + " bytes, more than this client accepts";
                m_literalLeft = announced;
                m_short = announced <= kShortLiteral;
                m_nul = false;
                m_prefix.clear();
            }
            m_lineLength = 0;
            m_tail.clear();
        }
        return {};
    }

private:
    static constexpr size_t kTail = 32;
    static constexpr uint64_t kShortLiteral = 4096; // names, not messages

    // The line just ended with "{digits}" or "{digits+}" (before its CR).
    bool literalAnnounced(uint64_t &announced) const
    {
        std::string line = m_tail;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() < 3 || line.back() != '}')
            return false;
        line.pop_back();
        if (!line.empty() && line.back() == '+')
            line.pop_back();
        const size_t open = line.rfind('{');
        if (open == std::string::npos || open + 1 == line.size())
            return false;
        uint64_t n = 0;
        for (size_t k = open + 1; k < line.size(); ++k) {
            if (line[k] < '0' || line[k] > '9')
                return false;
            if (n > (UINT64_MAX - 9) / 10)
                n = UINT64_MAX; // absurd; refused below
            else
                n = n * 10 + static_cast<uint64_t>(line[k] - '0');
        }
        announced = n;
        return true;
    }

    uint64_t m_maxLine = 0;
    bool m_literals = false;
    uint64_t m_literalLeft = 0;
    uint64_t m_lineLength = 0;
    std::string m_tail;
    bool m_short = false; // the literal being read may be a name
    bool m_nul = false;
    std::string m_prefix; // its bytes before the first NUL
};

struct Connection {
    int fd = -1;
    gnutls_session_t session = nullptr;
    int timeoutMs = 60000;
    std::shared_ptr<StreamStatus> status;
    std::string peer;
    AnswerGuard guard;
    // A read failed after bytes were taken in the same call: those went to
    // the caller, the failure is the answer to the next read.
    bool readFailed = false;

    ~Connection() { shutdown(); }

    void shutdown()
    {
        if (session) {
            // Best effort: tell the server we are done, without waiting for it.
            gnutls_bye(session, GNUTLS_SHUT_WR);
            gnutls_deinit(session);
            session = nullptr;
        }
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
    }
};

enum class Wait { Ready, TimedOut, Cancelled, Failed };

// Waits until `fd` is ready for `events`, the connection is cancelled, or
// `timeoutMs` of silence have passed.
Wait waitFor(int fd, short events, int timeoutMs, const StreamStatus &status)
{
    if (status.isCancelled())
        return Wait::Cancelled;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return Wait::TimedOut;
        pollfd fds[2] = {{fd, events, 0}, {status.cancelFd(), POLLIN, 0}};
        const int n = poll(fds, status.cancelFd() >= 0 ? 2 : 1, static_cast<int>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Wait::Failed;
        }
        if (status.isCancelled())
            return Wait::Cancelled;
        if (n > 0 && fds[0].revents != 0)
            return Wait::Ready; // errors and hang-ups surface in the next read or write
    }
}

std::string waitError(Wait wait, const Connection &c, const char *what)
{
    switch (wait) {
    case Wait::TimedOut:
        return std::string("no answer from ") + c.peer + " within " + std::to_string(c.timeoutMs / 1000)
               + " s while " + what;
    case Wait::Cancelled:
        return "the connection to " + c.peer + " was cancelled";
    default:
        return std::string("waiting for ") + c.peer + " failed: " + std::strerror(errno);
    }
}

// GnuTLS moves its records through these, so a peer that closes the
// connection never raises SIGPIPE in the host program.
ssize_t tlsPush(gnutls_transport_ptr_t ptr, const void *data, size_t size)
{
    return send(static_cast<Connection *>(ptr)->fd, data, size, MSG_NOSIGNAL);
}

ssize_t tlsPull(gnutls_transport_ptr_t ptr, void *data, size_t size)
{
    return recv(static_cast<Connection *>(ptr)->fd, data, size, 0);
}

bool isIpLiteral(const std::string &host)
{
    unsigned char buffer[sizeof(in6_addr)];
    return inet_pton(AF_INET, host.c_str(), buffer) == 1 || inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

// Trust anchors: the system store plus the optional extra CA file. Loading
// the system store costs milliseconds, so one read-only set is kept per extra
// file name and shared by all connections (GnuTLS allows that). The sets
// live as long as the process: a connection on a thread still running at
// exit may be using one.
gnutls_certificate_credentials_t credentials(std::string &error)
{
    static std::mutex mutex;
    static auto &cache = *new std::map<std::string, gnutls_certificate_credentials_t>;
    const char *extra = std::getenv("ORVANA_EXTRA_CA_FILE");
    const std::string extraFile = extra ? extra : "";

    std::lock_guard<std::mutex> lock(mutex);
    auto found = cache.find(extraFile);
    if (found != cache.end())
        return found->second;

    gnutls_certificate_credentials_t cred = nullptr;
    if (gnutls_certificate_allocate_credentials(&cred) < 0) {
        error = "cannot set up TLS";
        return nullptr;
    }
    gnutls_certificate_set_x509_system_trust(cred);
    if (!extraFile.empty()) {
        const int n = gnutls_certificate_set_x509_trust_file(cred, extraFile.c_str(), GNUTLS_X509_FMT_PEM);
        if (n <= 0) {
            gnutls_certificate_free_credentials(cred);
            error = "cannot read the trusted CA file " + extraFile + ": "
                    + (n < 0 ? gnutls_strerror(n) : "no certificate in it");
            return nullptr;
        }
    }
    cache.emplace(extraFile, cred);
    return cred;
}

// The addresses of a server name. The system resolver cannot be bounded or
// cancelled, so it runs on a thread of its own; when the time-out passes or
// the connection is cancelled first, the lookup is left to finish alone.
struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    int rc = EAI_SYSTEM;
    addrinfo *result = nullptr;
    ~Lookup()
    {
        if (result)
            freeaddrinfo(result);
    }
};

using AddressList = std::unique_ptr<addrinfo, void (*)(addrinfo *)>;

AddressList resolve(Connection &c, const Endpoint &endpoint)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    const std::string port = std::to_string(endpoint.port);

    hints.ai_flags = AI_NUMERICHOST; // an address needs no resolver
    addrinfo *found = nullptr;
    if (getaddrinfo(endpoint.host.c_str(), port.c_str(), &hints, &found) == 0)
        return AddressList(found, freeaddrinfo);

    hints.ai_flags = 0;
    auto lookup = std::make_shared<Lookup>();
    try {
        std::thread([lookup, hints, host = endpoint.host, port] {
            addrinfo *result = nullptr;
            const int rc = getaddrinfo(host.c_str(), port.c_str(), &hints, &result);
            std::lock_guard<std::mutex> lock(lookup->mutex);
            lookup->rc = rc;
            lookup->result = result;
            lookup->finished = true;
            lookup->done.notify_all();
        }).detach();
    } catch (const std::system_error &) {
        c.status->setError("cannot look up the server " + endpoint.host + ": no thread");
        return AddressList(nullptr, freeaddrinfo);
    }

    const auto deadline = Clock::now() + std::chrono::milliseconds(c.timeoutMs);
    std::unique_lock<std::mutex> lock(lookup->mutex);
    while (!lookup->finished) {
        if (c.status->isCancelled()) {
            c.status->setError("the connection to " + c.peer + " was cancelled");
            return AddressList(nullptr, freeaddrinfo);
        }
        if (Clock::now() >= deadline) {
            c.status->setError("cannot find the server " + endpoint.host + ": the name lookup timed out");
            return AddressList(nullptr, freeaddrinfo);
        }
        // Short steps, so a cancel is seen at once.
        lookup->done.wait_for(lock, std::chrono::milliseconds(50));
    }
    if (lookup->rc != 0) {
        // Only a definite "no such name" says the address is wrong; a failing
        // resolver (no network, for instance) does not.
        c.status->setAddressRejected(lookup->rc == EAI_NONAME
#ifdef EAI_NODATA
                                     || lookup->rc == EAI_NODATA
#endif
        );
        c.status->setError("cannot find the server " + endpoint.host + ": " + gai_strerror(lookup->rc));
        return AddressList(nullptr, freeaddrinfo);
    }
    addrinfo *result = lookup->result;
    lookup->result = nullptr;
    return AddressList(result, freeaddrinfo);
}

bool connectTcp(Connection &c, const Endpoint &endpoint)
{
    AddressList list = resolve(c, endpoint);
    if (!list)
        return false;
    addrinfo *found = list.get();

    const auto deadline = Clock::now() + std::chrono::milliseconds(c.timeoutMs);
    std::string lastError = "no address";
    for (addrinfo *ai = found; ai; ai = ai->ai_next) {
        const int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0) {
            lastError = std::strerror(errno);
            continue;
        }
        if (connect(fd, ai->ai_addr, ai->ai_addrlen) != 0 && errno != EINPROGRESS) {
            lastError = std::strerror(errno);
            close(fd);
            continue;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        const Wait wait = waitFor(fd, POLLOUT, static_cast<int>(std::max<long long>(left, 1)), *c.status);
        int soError = 0;
        socklen_t len = sizeof soError;
        if (wait == Wait::Ready && getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) == 0 && soError == 0) {
            const int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            c.fd = fd;
            return true;
        }
        close(fd);
        if (wait == Wait::Cancelled) {
            c.status->setError(waitError(wait, c, "connecting"));
            return false;
        }
        lastError = wait == Wait::TimedOut ? "timed out" : std::strerror(soError ? soError : errno);
        if (wait == Wait::TimedOut)
            break;
    }
    c.status->setError("cannot connect to " + c.peer + ": " + lastError);
    return false;
}

bool startTls(Connection &c, const Endpoint &endpoint)
{
    std::string error;
    gnutls_certificate_credentials_t cred = credentials(error);
    if (!cred) {
        c.status->setError(error);
        return false;
    }
    if (gnutls_init(&c.session, GNUTLS_CLIENT | GNUTLS_NONBLOCK) < 0) {
        c.session = nullptr;
        c.status->setError("cannot set up TLS");
        return false;
    }
    gnutls_set_default_priority(c.session);
    gnutls_credentials_set(c.session, GNUTLS_CRD_CERTIFICATE, cred);
    if (!isIpLiteral(endpoint.host))
        gnutls_server_name_set(c.session, GNUTLS_NAME_DNS, endpoint.host.data(), endpoint.host.size());
    // Chain and name are checked inside the handshake: a certificate that
    // fails ends the handshake before a byte of the protocol is exchanged.
    gnutls_session_set_verify_cert(c.session, endpoint.host.c_str(), 0);
    gnutls_transport_set_ptr(c.session, &c);
    gnutls_transport_set_push_function(c.session, tlsPush);
    gnutls_transport_set_pull_function(c.session, tlsPull);

    const auto deadline = Clock::now() + std::chrono::milliseconds(c.timeoutMs);
    for (;;) {
        const int rc = gnutls_handshake(c.session);
        if (rc == GNUTLS_E_SUCCESS)
            return true;
        if (rc == GNUTLS_E_CERTIFICATE_VERIFICATION_ERROR) {
            const unsigned status = gnutls_session_get_verify_cert_status(c.session);
            gnutls_datum_t text{};
            std::string reason = "it cannot be verified";
            if (gnutls_certificate_verification_status_print(status, GNUTLS_CRT_X509, &text, 0) == 0) {
                reason.assign(reinterpret_cast<const char *>(text.data), text.size);
                gnutls_free(text.data);
            }
            c.status->setError("the TLS certificate of " + endpoint.host + " is rejected: " + reason);
            return false;
        }
        if (rc != GNUTLS_E_AGAIN && rc != GNUTLS_E_INTERRUPTED) {
            c.status->setError("TLS handshake with " + c.peer + " failed: " + gnutls_strerror(rc));
            return false;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        const short events = gnutls_record_get_direction(c.session) ? POLLOUT : POLLIN;
        const Wait wait = waitFor(c.fd, events, static_cast<int>(std::max<long long>(left, 0)), *c.status);
        if (wait != Wait::Ready) {
            c.status->setError(waitError(wait, c, "negotiating TLS"));
            return false;
        }
    }
}

// libetpan's low-level driver over a Connection.

Connection *conn(mailstream_low *s)
{
    return static_cast<Connection *>(s->data);
}

// One read that does not wait: the bytes read, 0 when none are there yet,
// -1 on failure (the error set).
ssize_t readReady(Connection &c, void *buf, size_t count)
{
    for (;;) {
        if (c.status->isCancelled()) {
            c.status->setError(waitError(Wait::Cancelled, c, "reading"));
            return -1;
        }
        ssize_t n;
        if (c.session) {
            n = gnutls_record_recv(c.session, buf, count);
            if (n == GNUTLS_E_AGAIN || n == GNUTLS_E_INTERRUPTED) {
                if (gnutls_record_check_pending(c.session) > 0)
                    continue;
                return 0;
            }
            if (n < 0) {
                c.status->setError(n == GNUTLS_E_PREMATURE_TERMINATION
                                       ? "the server " + c.peer + " closed the connection"
                                       : "reading from " + c.peer + " failed: " + gnutls_strerror(static_cast<int>(n)));
                return -1;
            }
        } else {
            n = recv(c.fd, buf, count, 0);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                if (errno == EAGAIN || errno == EWOULDBLOCK)
                    return 0;
                c.status->setError("reading from " + c.peer + " failed: " + std::strerror(errno));
                return -1;
            }
        }
        if (n == 0) {
            c.status->setError("the server " + c.peer + " closed the connection");
            return -1;
        }
        if (!c.status->consume(static_cast<uint64_t>(n))) {
            c.status->setError("the answer of " + c.peer + " is larger than this client accepts");
            return -1;
        }
        const std::string refused = c.guard.check(static_cast<const char *>(buf), static_cast<size_t>(n),
                                                  c.status->remaining(), *c.status);
        if (!refused.empty()) {
            c.status->setError(refused + " (" + c.peer + ")");
            return -1;
        }
        return n;
    }
}

// Fills as much of the buffer as has arrived, waiting only while nothing has:
// a large answer costs one call per buffer, not a wait and a call per record.
ssize_t lowRead(mailstream_low *s, void *buf, size_t count)
{
    Connection &c = *conn(s);
    if (c.fd < 0 || c.readFailed)
        return -1;
    char *into = static_cast<char *>(buf);
    size_t got = 0;
    while (got < count) {
        const ssize_t n = readReady(c, into + got, count - got);
        if (n < 0) {
            c.readFailed = got > 0;
            return got > 0 ? static_cast<ssize_t>(got) : -1;
        }
        if (n > 0) {
            got += static_cast<size_t>(n);
            continue;
        }
        if (got > 0)
            break;
        const Wait wait = waitFor(c.fd, POLLIN, c.timeoutMs, *c.status);
        if (wait != Wait::Ready) {
            c.status->setError(waitError(wait, c, "waiting for an answer"));
            return -1;
        }
    }
    return static_cast<ssize_t>(got);
}

ssize_t lowWrite(mailstream_low *s, const void *buf, size_t count)
{
    Connection &c = *conn(s);
    if (c.fd < 0)
        return -1;
    const char *data = static_cast<const char *>(buf);
    size_t written = 0;
    while (written < count) {
        if (c.status->isCancelled()) {
            c.status->setError(waitError(Wait::Cancelled, c, "writing"));
            return -1;
        }
        ssize_t n;
        if (c.session) {
            n = gnutls_record_send(c.session, data + written, count - written);
            if (n == GNUTLS_E_AGAIN || n == GNUTLS_E_INTERRUPTED) {
                const Wait wait = waitFor(c.fd, POLLOUT, c.timeoutMs, *c.status);
                if (wait != Wait::Ready) {
                    c.status->setError(waitError(wait, c, "sending"));
                    return -1;
                }
                continue;
            }
            if (n < 0) {
                c.status->setError("sending to " + c.peer + " failed: " + gnutls_strerror(static_cast<int>(n)));
                return -1;
            }
        } else {
            n = send(c.fd, data + written, count - written, MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                if (errno == EAGAIN || errno == EWOULDBLOCK) {
                    const Wait wait = waitFor(c.fd, POLLOUT, c.timeoutMs, *c.status);
                    if (wait != Wait::Ready) {
                        c.status->setError(waitError(wait, c, "sending"));
                        return -1;
                    }
                    continue;
                }
                c.status->setError("sending to " + c.peer + " failed: " + std::strerror(errno));
                return -1;
            }
        }
        written += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(written);
}

int lowClose(mailstream_low *s)
{
    conn(s)->shutdown();
    return 0;
}

int lowGetFd(mailstream_low *s)
{
    return conn(s)->fd;
}

void lowFree(mailstream_low *s)
{
    delete conn(s);
    s->data = nullptr;
    free(s); // allocated by mailstream_low_new
}

void lowCancel(mailstream_low *s)
{
    conn(s)->status->cancel();
}

struct mailstream_cancel *lowGetCancel(mailstream_low *)
{
    return nullptr;
}

carray *lowCertificateChain(mailstream_low *)
{
    return nullptr;
}

int lowIdle(mailstream_low *)
{
    return -1;
}

mailstream_low_driver driver = {
    lowRead, lowWrite, lowClose, lowGetFd, lowFree, lowCancel, lowGetCancel, lowCertificateChain,
    lowIdle, lowIdle, lowIdle,
};

} // namespace

mailstream *openStream(const Endpoint &endpoint, const std::shared_ptr<StreamStatus> &status)
{
    auto c = std::make_unique<Connection>();
    c->status = status;
    c->timeoutMs = std::max(1, endpoint.timeoutSeconds) * 1000;
    c->peer = endpoint.host + ":" + std::to_string(endpoint.port);
    c->guard.configure(endpoint.maxLineBytes, endpoint.imapLiterals);
    status->setAddressRejected(false);
    if (endpoint.host.empty() || endpoint.port <= 0 || endpoint.port > 65535
        || endpoint.host.find_first_of(" \t\r\n/") != std::string::npos) {
        status->setAddressRejected(true);
        status->setError("no valid server address: \"" + c->peer + "\"");
        return nullptr;
    }
    if (!connectTcp(*c, endpoint))
        return nullptr;
    if (endpoint.tls && !startTls(*c, endpoint))
        return nullptr;

    mailstream_low *low = mailstream_low_new(c.get(), &driver);
    if (!low) {
        status->setError("out of memory");
        return nullptr;
    }
    c.release(); // owned by `low` now
    mailstream *stream = mailstream_new(low, kStreamBuffer);
    if (!stream) {
        mailstream_low_close(low);
        mailstream_low_free(low);
        status->setError("out of memory");
        return nullptr;
    }
    return stream;
}

bool upgradeToTls(mailstream *stream, const Endpoint &endpoint)
{
    mailstream_low *low = stream ? mailstream_get_low(stream) : nullptr;
    if (!low || low->driver != &driver || !low->data)
        return false;
    Connection &c = *conn(low);
    if (c.session) {
        c.status->setError("the connection to " + c.peer + " is encrypted already");
        return false;
    }
    // Bytes after the server's agreement came unprotected: an attacker on
    // the way may have put them there to be read as if they came over TLS.
    if (stream->read_buffer_len > 0) {
        c.status->setError("the server " + c.peer + " sent data before the TLS handshake");
        return false;
    }
    if (!startTls(c, endpoint)) {
        // A half-made session is no TLS session: nothing more may go out plain.
        c.shutdown();
        return false;
    }
    return true;
}

} // namespace mailnet
