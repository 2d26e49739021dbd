/*
 * Plays a canned conversation with one client on a background thread. The constructor listens on
 * loopback and starts the thread; serve() accepts, sends the greeting and walks the steps, storing
 * each line it takes. Each wait for input also watches a pipe, and the destructor writes to that
 * pipe so that a blocked thread ends before the join and before the descriptors are closed.
 */
#include "ScriptedServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace scripted {

namespace {

// Waits for data on `fd` or a wake-up on `wake`; false on wake-up or error.
bool waitReadable(int fd, int wake)
{
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    for (;;) {
        const int n = poll(fds, 2, -1);
        if (n < 0)
            return false;
        // Checked before the socket, so shutdown wins over data still waiting.
        if (fds[1].revents)
            return false;
        if (fds[0].revents)
            return true;
    }
}

void sendAll(int fd, const std::string &text)
{
    size_t done = 0;
    while (done < text.size()) {
        // send may take only part of the text, so the loop goes on from `done`. MSG_NOSIGNAL makes
        // a closed peer an error return instead of a SIGPIPE, which would by default kill the test
        // process.
        const ssize_t n = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

} // namespace

ScriptedServer::ScriptedServer(std::string greeting, std::vector<Step> steps)
    : m_greeting(std::move(greeting))
    , m_steps(std::move(steps))
{
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // sin_port is still 0, so the system picks a free port and getsockname reads it back.
    if (m_listen < 0 || bind(m_listen, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0
        || listen(m_listen, 1) != 0 || getsockname(m_listen, reinterpret_cast<sockaddr *>(&addr), &len) != 0
        || pipe(m_wake) != 0)
        throw std::runtime_error("scripted server: cannot listen on 127.0.0.1");
    m_port = ntohs(addr.sin_port);
    m_thread = std::thread([this] { serve(); });
}

ScriptedServer::~ScriptedServer()
{
    // The byte is never read, so the pipe stays readable and later waits end at once too.
    ssize_t ignored = write(m_wake[1], "x", 1);
    (void)ignored;
    m_thread.join();
    close(m_listen);
    close(m_wake[0]);
    close(m_wake[1]);
}

std::vector<std::string> ScriptedServer::received() const
{
    // Only read once the conversation is over (the client finished).
    return m_lines;
}

void ScriptedServer::serve()
{
    if (!waitReadable(m_listen, m_wake[0]))
        return;
    const int fd = accept(m_listen, nullptr, nullptr);
    if (fd < 0)
        return;
    sendAll(fd, m_greeting);
    std::string buffer;
    size_t step = 0;
    bool open = true;
    while (open && step < m_steps.size()) {
        size_t end;
        while ((end = buffer.find("\r\n")) == std::string::npos) {
            char chunk[4096];
            if (!waitReadable(fd, m_wake[0])) {
                open = false;
                break;
            }
            const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) {
                open = false;
                break;
            }
            buffer.append(chunk, static_cast<size_t>(n));
        }
        if (!open)
            break;
        // With "A1 NOOP\r\nA2" buffered, end is 7: the line is "A1 NOOP", and erasing 9 characters
        // leaves "A2" for the next step.
        const std::string line = buffer.substr(0, end);
        buffer.erase(0, end + 2);
        m_lines.push_back(line);
        const Step &s = m_steps[step++];
        if (s.action == Step::Stall) {
            char sink[256];
            while (waitReadable(fd, m_wake[0]) && recv(fd, sink, sizeof sink, 0) > 0) {
            }
            break;
        }
        std::string reply = s.reply;
        // Without a space, find gives npos and the whole line becomes the tag.
        const std::string tag = line.substr(0, line.find(' '));
        for (size_t at; (at = reply.find("{tag}")) != std::string::npos;)
            reply.replace(at, 5, tag);
        sendAll(fd, reply);
        if (s.action == Step::ReplyThenClose)
            break;
    }
    close(fd);
    m_done = true;
}

} // namespace scripted
