// The scripted server itself: expected lines, a wrong command failing the
// test at its step, and several connections in turn.

#include "testsupport/ScriptedServer.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using scripted::Conversation;
using scripted::ScriptedServer;
using scripted::Step;

// A blocking client on one connection to the server.
class Client {
public:
    explicit Client(int port)
        : m_fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Limits each recv() to five seconds, so a silent server cannot hang the test; line() then
        // returns "<closed>" as well.
        timeval limit{5, 0};
        setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        if (connect(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
            ADD_FAILURE() << "cannot connect to the scripted server";
    }
    ~Client() { close(m_fd); }

    // The 2 counts the added CR LF. MSG_NOSIGNAL makes a send to a closed connection fail with an
    // error, where SIGPIPE would end the test program.
    void send(const std::string &line) { ::send(m_fd, (line + "\r\n").data(), line.size() + 2, MSG_NOSIGNAL); }

    // One line (without CR LF), or "<closed>" when the server closed the connection.
    std::string line()
    {
        size_t end;
        // TCP keeps no line borders: a recv() may bring half a line or several. What follows the
        // first CR LF stays in the buffer for the next call; with "+OK\r\n" at its start, end is 3
        // and 5 characters are erased. Lines already received are thus returned before the end of
        // the connection is seen.
        while ((end = m_buffer.find("\r\n")) == std::string::npos) {
            char chunk[512];
            const ssize_t n = recv(m_fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                return "<closed>";
            m_buffer.append(chunk, static_cast<size_t>(n));
        }
        std::string text = m_buffer.substr(0, end);
        m_buffer.erase(0, end + 2);
        return text;
    }

private:
    int m_fd;
    std::string m_buffer;
};

TEST(ScriptedServer, ExpectedLinesAreCheckedWithTheTag)
{
    // The expected text is only the start of the line, and {tag} is the client's own first word:
    // "a1 LOGIN joe secret" fits the first step and is answered "a1 OK in". The second step has no
    // tag, as in POP3.
    ScriptedServer server("* OK hi\r\n", {Step::on("{tag} LOGIN ", "{tag} OK in\r\n"), Step::on("USER", "+OK\r\n")});
    Client client(server.port());
    EXPECT_EQ(client.line(), "* OK hi");
    client.send("a1 LOGIN joe secret");
    EXPECT_EQ(client.line(), "a1 OK in");
    client.send("USER joe");
    EXPECT_EQ(client.line(), "+OK");
    EXPECT_EQ(server.received(), (std::vector<std::string>{"a1 LOGIN joe secret", "USER joe"}));
}

TEST(ScriptedServer, AWrongCommandFailsTheTestAtItsStep)
{
    // Passes only if the block causes exactly one non-fatal failure with the text given at its
    // end, recorded in this thread. The server lives inside the block, so a failure reported as it
    // is destroyed is caught too.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedServer server("* OK hi\r\n", {Step::on("{tag} STARTTLS", "{tag} OK go\r\n"), {"{tag} OK\r\n"}});
            Client client(server.port());
            client.line();
            client.send("a1 LOGIN joe secret");
            // No reply to the wrong command: the connection ends there.
            EXPECT_EQ(client.line(), "<closed>");
        },
        "step 1: expected \"a1 STARTTLS...\", the client sent \"a1 LOGIN joe secret\"");
}

TEST(ScriptedServer, ConversationsArePlayedOnePerConnection)
{
    // The first conversation ends the connection after its reply, so the client reads "-ERR no"
    // and then "<closed>". The second goes silent at its last step, so the test sends PASS but
    // reads no answer.
    ScriptedServer server({Conversation{"+OK first\r\n", {{"-ERR no\r\n", Step::ReplyThenClose}}},
                           Conversation{"+OK second\r\n", {{"+OK\r\n"}, {"", Step::Stall}}}});
    {
        Client first(server.port());
        EXPECT_EQ(first.line(), "+OK first");
        first.send("CAPA");
        EXPECT_EQ(first.line(), "-ERR no");
        EXPECT_EQ(first.line(), "<closed>");
    }
    Client second(server.port());
    EXPECT_EQ(second.line(), "+OK second");
    second.send("USER joe");
    EXPECT_EQ(second.line(), "+OK");
    second.send("PASS x");
    EXPECT_EQ(server.connections(), 2);
    // Connections are counted from 0 here.
    EXPECT_EQ(server.received(0), std::vector<std::string>{"CAPA"});
    // Only the first line is compared: no reply confirms that "PASS x" has arrived, so whether it
    // is in the list yet depends on timing.
    EXPECT_EQ(server.received(1).front(), "USER joe");
}

// A server answering by function may drop a connection mid-session and serve
// the next one as before.
TEST(ScriptedServer, AnAnswerMayDropTheConnection)
{
    // Called with each line the client sends. The text it returns has {tag} filled in as in a
    // step, so "a1 NOOP" gets "a1 OK done"; kDropConnection closes the connection without a reply.
    ScriptedServer server("* OK ready\r\n", [](size_t, const std::string &line) {
        return line.find(" DROP") != std::string::npos ? ScriptedServer::kDropConnection
                                                       : std::string("{tag} OK done\r\n");
    });
    {
        Client first(server.port());
        EXPECT_EQ(first.line(), "* OK ready");
        first.send("a1 NOOP");
        EXPECT_EQ(first.line(), "a1 OK done");
        first.send("a2 DROP");
        EXPECT_EQ(first.line(), "<closed>");
    }
    // Greeted anew and answered by the same function, which shows that the drop ended one
    // connection and not the server.
    Client second(server.port());
    EXPECT_EQ(second.line(), "* OK ready");
    second.send("b1 NOOP");
    EXPECT_EQ(second.line(), "b1 OK done");
}

} // namespace
