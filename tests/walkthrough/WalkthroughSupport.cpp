/*
 * Gives the test a recording HTTP server, a TCP relay that can be stopped and started, and a
 * watchdog for the GUI thread. Each of the three runs a thread of its own that wakes about every
 * 100 ms to look at an atomic stop flag; the owner sets the flag and joins, so ending one can take
 * a moment. The server and the relay share the loopback socket helpers at the top. What the
 * threads collect, request lines and stalls, is handed out under a mutex.
 */
#include "WalkthroughSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace walkthrough {

namespace {

// The steady clock does not jump when the system time is set, so differences between two calls are
// real durations.
long long nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Port 0 lets the kernel choose a free port, which boundPort then reads back. SO_REUSEADDR lets
// Relay::start() bind its old port again while closed connections still linger in TIME_WAIT.
int listenOn(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("socket failed");
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno));
    }
    return fd;
}

int boundPort(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    return ntohs(address.sin_port);
}

// Returns -1 for any failure, with no descriptor left open; otherwise the caller owns the socket.
int connectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// Waits up to `ms` for `fd` to be readable.
bool readable(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
}

} // namespace

// ------------------------------------------------------------ HTTP recorder

RecordingHttpServer::RecordingHttpServer() : m_listener(listenOn(0)), m_port(boundPort(m_listener))
{
    // The thread starts in the body, once the listener and all other members exist, as serve()
    // uses them at once.
    m_thread = std::thread([this] { serve(); });
}

RecordingHttpServer::~RecordingHttpServer()
{
    // The listener is closed only after the join, so serve() never polls or accepts on a
    // descriptor that is gone.
    m_stop = true;
    m_thread.join();
    ::close(m_listener);
}

std::vector<std::string> RecordingHttpServer::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

// Serves one connection after the other. Reading a request ends at the empty line after its
// headers, at 64 KiB, at the end of the stream or after 2 s of silence, so a silent client cannot
// hold the thread for ever.
void RecordingHttpServer::serve()
{
    static const char kGif[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff\x21\xf9\x04\x01\x00\x00\x00"
                               "\x00\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b";
    while (!m_stop) {
        if (!readable(m_listener, 100))
            continue;
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536 && readable(client, 2000)) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            request.append(buffer, size_t(n));
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Without a line end, find gives npos and the whole text is kept. A client that
            // connects and sends nothing still leaves an empty entry, so every accepted connection
            // shows up in requests().
            m_requests.push_back(request.substr(0, request.find("\r\n")));
        }
        // The GIF has zero bytes inside, so the length is given explicitly; the - 1 drops the
        // literal's own terminator.
        const std::string body(kGif, sizeof kGif - 1);
        const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: image/gif\r\nContent-Length: "
                                   + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
        ::close(client);
    }
}

// ------------------------------------------------------------------- relay

Relay::Relay(int target, int port) : m_target(target), m_port(port)
{
    start();
}

Relay::~Relay()
{
    stop();
}

// Does nothing while the relay runs. The first start with port 0 stores the port the kernel chose,
// and later starts then ask for that same one.
void Relay::start()
{
    if (m_thread.joinable())
        return;
    const int listener = listenOn(m_port);
    m_port = boundPort(listener);
    m_stop = false;
    // The listener goes to the thread by value, and run() closes it when it ends.
    m_thread = std::thread([this, listener] { run(listener); });
}

// After the join the thread is no longer joinable, so a second stop(), or the destructor after a
// stop(), returns at once.
void Relay::stop()
{
    if (!m_thread.joinable())
        return;
    m_stop = true;
    m_thread.join();
}

// The listener's thread accepts; each connection gets one thread per
// direction with blocking reads and writes, so a side that stops reading
// holds up only its own connection. stop() shuts every socket down (the
// copying threads then end) and closes the port: what a server that went
// down looks like to the client.
void Relay::run(int listener)
{
    struct Pair {
        int client;
        int server;
    };
    std::vector<Pair> pairs;
    std::vector<std::thread> copies;
    // Copies one direction until the source ends or the target fails, then shuts down only the
    // target's writing side. The opposite direction can still deliver what is under way.
    auto copy = [](int from, int to) {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::recv(from, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            ssize_t sent = 0;
            // send may take fewer bytes than offered, so the rest is sent again from where it
            // stopped.
            while (sent < n) {
                const ssize_t w = ::send(to, buffer + sent, size_t(n - sent), MSG_NOSIGNAL);
                if (w <= 0)
                    break;
                sent += w;
            }
            if (sent < n)
                break;
        }
        ::shutdown(to, SHUT_WR);
    };
    while (!m_stop) {
        if (!readable(listener, 100))
            continue;
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        const int server = connectTo(m_target);
        // With the target down the client sees its connection accepted and closed at once.
        if (server < 0) {
            ::close(client);
            continue;
        }
        pairs.push_back({client, server});
        copies.emplace_back(copy, client, server);
        copies.emplace_back(copy, server, client);
    }
    ::close(listener);
    // The order matters: shutdown wakes threads blocked in recv or send, the joins wait for them,
    // and only then are the descriptors closed. Closed earlier, a number could be reused while a
    // copying thread still works with it.
    for (const Pair &p : pairs) {
        ::shutdown(p.client, SHUT_RDWR);
        ::shutdown(p.server, SHUT_RDWR);
    }
    for (std::thread &t : copies)
        t.join();
    for (const Pair &p : pairs) {
        ::close(p.client);
        ::close(p.server);
    }
}

// ---------------------------------------------------------------- watchdog

Watchdog::Watchdog(std::chrono::milliseconds limit, std::chrono::milliseconds abortAfter,
                   std::chrono::milliseconds stepLimit)
    : m_limit(limit), m_abortAfter(abortAfter), m_stepLimit(stepLimit)
{
    // Both times are set before the thread starts; from their initial 0 it would compute an
    // enormous stall.
    m_lastBeat = nowMs();
    m_stepStart = nowMs();
    m_beat.setInterval(50);
    // The timer fires only when the GUI thread runs its event loop, so an old m_lastBeat means
    // that loop is blocked.
    QObject::connect(&m_beat, &QTimer::timeout, this, [this] { m_lastBeat = nowMs(); });
    m_beat.start();
    m_thread = std::thread([this] { watch(); });
}

Watchdog::~Watchdog()
{
    m_stop = true;
    m_thread.join();
}

// Also counts as a beat, so the new step is not charged with time the loop stood still before it.
void Watchdog::setStep(const std::string &step)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_step = step;
    m_lastBeat = nowMs();
    m_stepStart = nowMs();
}

std::vector<std::string> Watchdog::takeStalls()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> stalls;
    stalls.swap(m_stalls);
    return stalls;
}

void Watchdog::watch()
{
    long long noted = 0; // the beat whose stall was noted already
    while (!m_stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const long long beat = m_lastBeat;
        const long long still = nowMs() - beat;
        // Checked before the beat, because a step that waits in an open dialog keeps the event
        // loop running and would pass the stall test below.
        if (nowMs() - m_stepStart > m_stepLimit.count()) {
            std::lock_guard<std::mutex> lock(m_mutex);
            std::fprintf(stderr, "walk-through: step \"%s\" did not end within %lld ms; ending the run\n",
                         m_step.c_str(), static_cast<long long>(m_stepLimit.count()));
            std::fflush(stderr);
            // _Exit runs no destructors, which could wait for the GUI thread that is stuck. Exit
            // code 4 means a step that took too long, 3 a window that hangs.
            std::_Exit(4);
        }
        if (still <= m_limit.count())
            continue;
        std::lock_guard<std::mutex> lock(m_mutex);
        // The beat's time identifies the stall. At the default limit of 5 s, a stall of 7 s is
        // seen in about twenty rounds but noted once.
        if (beat != noted) {
            noted = beat;
            m_stalls.push_back(m_step + ": the event loop stood still for more than "
                               + std::to_string(m_limit.count()) + " ms");
        }
        if (still > m_abortAfter.count()) {
            std::fprintf(stderr, "walk-through: the window hangs in step \"%s\" (%lld ms); ending the run\n",
                         m_step.c_str(), still);
            std::fflush(stderr);
            std::_Exit(3);
        }
    }
}

} // namespace walkthrough
