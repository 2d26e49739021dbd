#pragma once
// Two loopback ends for the tests of failing connections: a port where
// nothing listens (a connection is refused at once) and a server that takes
// connections and never says a word (a client waits for its greeting until
// it gives up or is stopped) or trickles spaces (until it is stopped).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {

// A free port, bound and closed again.
inline int ClosedLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int port = 1;
    socklen_t length = sizeof address;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

class SilentServer {
public:
    // With `trickle`, every connection gets a space each second and never a
    // line end: a client's wait then never ends by its own time-out (which
    // counts silence), only by a stop of the client's or by hangUp().
    explicit SilentServer(bool trickle = false)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(m_listen, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        ::listen(m_listen, 16);
        m_thread = std::thread([this] {
            for (;;) {
                const int fd = ::accept(m_listen, nullptr, nullptr);
                if (fd < 0)
                    return;
                std::lock_guard<std::mutex> lock(m_mutex);
                m_clients.push_back(fd);
            }
        });
        if (trickle)
            m_trickle = std::thread([this] {
                std::unique_lock<std::mutex> lock(m_mutex);
                while (!m_stopping) {
                    for (int fd : m_clients)
                        ::send(fd, " ", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                    m_stop.wait_for(lock, std::chrono::seconds(1), [this] { return m_stopping; });
                }
            });
    }
    ~SilentServer()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_stop.notify_all();
        if (m_trickle.joinable())
            m_trickle.join();
        ::shutdown(m_listen, SHUT_RDWR);
        ::close(m_listen);
        m_thread.join();
        for (int fd : m_clients)
            ::close(fd);
    }
    SilentServer(const SilentServer &) = delete;
    SilentServer &operator=(const SilentServer &) = delete;

    int port() const { return m_port; }
    // The connections taken so far.
    int connections()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<int>(m_clients.size());
    }
    // Ends every connection taken so far, from any thread (what ends a
    // client that would wait for ever; see endsUnaided).
    void hangUp()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (int fd : m_clients)
            ::shutdown(fd, SHUT_RDWR);
    }

private:
    int m_listen = -1;
    int m_port = 0;
    std::thread m_thread;
    std::thread m_trickle;
    std::mutex m_mutex;
    std::condition_variable m_stop;
    bool m_stopping = false;
    std::vector<int> m_clients;
};

} // namespace testsupport
