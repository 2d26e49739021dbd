#include "testsupport/ScriptedServer.h"

#include <gtest/gtest.h>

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
        const ssize_t n = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

void replaceTag(std::string &text, const std::string &tag)
{
    for (size_t at = 0; (at = text.find("{tag}", at)) != std::string::npos; at += tag.size())
        text.replace(at, 5, tag);
}

} // namespace

ScriptedServer::ScriptedServer(std::string greeting, std::vector<Step> steps)
    : ScriptedServer(std::vector<Conversation>{{std::move(greeting), std::move(steps)}})
{
}

ScriptedServer::ScriptedServer(std::vector<Conversation> conversations)
    : m_conversations(std::move(conversations))
    , m_lines(m_conversations.size())
{
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (m_listen < 0 || bind(m_listen, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0
        || listen(m_listen, 8) != 0 || getsockname(m_listen, reinterpret_cast<sockaddr *>(&addr), &len) != 0
        || pipe(m_wake) != 0)
        throw std::runtime_error("scripted server: cannot listen on 127.0.0.1");
    m_port = ntohs(addr.sin_port);
    m_thread = std::thread([this] { serve(); });
}

ScriptedServer::~ScriptedServer()
{
    ssize_t ignored = write(m_wake[1], "x", 1);
    (void)ignored;
    m_thread.join();
    close(m_listen);
    close(m_wake[0]);
    close(m_wake[1]);
    for (const std::string &text : m_mismatches)
        ADD_FAILURE() << "scripted server: " << text;
}

std::vector<std::string> ScriptedServer::received() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> all;
    for (const auto &lines : m_lines)
        all.insert(all.end(), lines.begin(), lines.end());
    return all;
}

std::vector<std::string> ScriptedServer::received(size_t connection) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return connection < m_lines.size() ? m_lines[connection] : std::vector<std::string>();
}

void ScriptedServer::serve()
{
    for (size_t index = 0; index < m_conversations.size(); ++index) {
        if (!waitReadable(m_listen, m_wake[0]))
            return;
        const int fd = accept(m_listen, nullptr, nullptr);
        if (fd < 0)
            return;
        ++m_accepted;
        play(fd, index);
        close(fd);
    }
}

void ScriptedServer::play(int fd, size_t index)
{
    const Conversation &conversation = m_conversations[index];
    sendAll(fd, conversation.greeting);
    std::string buffer;
    for (size_t step = 0; step < conversation.steps.size(); ++step) {
        size_t end;
        while ((end = buffer.find("\r\n")) == std::string::npos) {
            char chunk[4096];
            if (!waitReadable(fd, m_wake[0]))
                return;
            const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                return;
            buffer.append(chunk, static_cast<size_t>(n));
        }
        const std::string line = buffer.substr(0, end);
        buffer.erase(0, end + 2);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lines[index].push_back(line);
        }
        const Step &s = conversation.steps[step];
        const std::string tag = line.substr(0, line.find(' '));
        if (!s.expect.empty()) {
            std::string expected = s.expect;
            replaceTag(expected, tag);
            if (line.compare(0, expected.size(), expected) != 0) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_mismatches.push_back("connection " + std::to_string(index + 1) + ", step " + std::to_string(step + 1)
                                       + ": expected \"" + expected + "...\", the client sent \"" + line + "\"");
                return;
            }
        }
        if (s.action == Step::Stall) {
            char sink[256];
            while (waitReadable(fd, m_wake[0]) && recv(fd, sink, sizeof sink, 0) > 0) {
            }
            return;
        }
        std::string reply = s.reply;
        replaceTag(reply, tag);
        sendAll(fd, reply);
        if (s.action == Step::ReplyThenClose)
            return;
    }
}

} // namespace scripted
