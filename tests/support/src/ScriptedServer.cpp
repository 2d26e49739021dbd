/*
 * Listens on a loopback port and plays the server's side of a CRLF line dialogue, plain or over
 * TLS, from its own thread. With a script it serves one connection after another, one conversation
 * each; with an answer function it runs a thread per connection and asks the function for every
 * reply. Received lines and mismatches are shared under m_mutex. A byte in the m_wake pipe ends
 * the waits for clients and data, and the destructor joins the threads before it reports
 * mismatches as test failures.
 */
#include "testsupport/ScriptedServer.h"

#include "testsupport/HangLimit.h"

#include <gnutls/gnutls.h>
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
        // Checked first, so a stop wins over data that is also ready. The wake byte is never read,
        // so the pipe stays readable and every later wait on it ends too.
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
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it
        // SIGPIPE could end the whole test program.
        const ssize_t n = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

// The server's side of one connection, plain or TLS.
class Channel {
public:
    Channel(int fd, int wake)
        : m_fd(fd)
        , m_wake(wake)
    {
        // A client that stops in the middle of a handshake must not hold
        // the server (and the test's end) for ever.
        timeval limit{testsupport::kHangLimit.count(), 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    }
    ~Channel()
    {
        // The session refers to the credentials, so it goes first. The socket is not closed here:
        // the caller of play does that once the channel is gone.
        if (m_session)
            gnutls_deinit(m_session);
        if (m_credentials)
            gnutls_certificate_free_credentials(m_credentials);
    }
    Channel(const Channel &) = delete;
    Channel &operator=(const Channel &) = delete;

    bool startTls(const std::string &certificate, const std::string &key)
    {
        const gnutls_datum_t cert{reinterpret_cast<unsigned char *>(const_cast<char *>(certificate.data())),
                                  static_cast<unsigned>(certificate.size())};
        const gnutls_datum_t pem{reinterpret_cast<unsigned char *>(const_cast<char *>(key.data())),
                                 static_cast<unsigned>(key.size())};
        if (gnutls_certificate_allocate_credentials(&m_credentials) < 0
            || gnutls_certificate_set_x509_key_mem(m_credentials, &cert, &pem, GNUTLS_X509_FMT_PEM) < 0
            || gnutls_init(&m_session, GNUTLS_SERVER) < 0)
            return false;
        gnutls_set_default_priority(m_session);
        gnutls_credentials_set(m_session, GNUTLS_CRD_CERTIFICATE, m_credentials);
        gnutls_transport_set_int(m_session, m_fd);
        int rc;
        do
            rc = gnutls_handshake(m_session);
        while (rc < 0 && !gnutls_error_is_fatal(rc));
        return rc == GNUTLS_E_SUCCESS;
    }

    // Some bytes from the client; 0 when the connection ended or the server stops.
    ssize_t read(char *buffer, size_t size)
    {
        if (m_session) {
            // GnuTLS may already hold decrypted bytes from an earlier record. poll cannot see
            // those, and waiting on the socket for them could last for ever.
            if (gnutls_record_check_pending(m_session) == 0 && !waitReadable(m_fd, m_wake))
                return 0;
            const ssize_t n = gnutls_record_recv(m_session, buffer, size);
            return n > 0 ? n : 0;
        }
        if (!waitReadable(m_fd, m_wake))
            return 0;
        const ssize_t n = recv(m_fd, buffer, size, 0);
        return n > 0 ? n : 0;
    }

    void send(const std::string &text)
    {
        if (!m_session) {
            sendAll(m_fd, text);
            return;
        }
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = gnutls_record_send(m_session, text.data() + done, text.size() - done);
            if (n <= 0)
                return;
            done += static_cast<size_t>(n);
        }
    }

private:
    int m_fd;
    int m_wake;
    gnutls_certificate_credentials_t m_credentials = nullptr;
    gnutls_session_t m_session = nullptr;
};

void replaceTag(std::string &text, const std::string &tag)
{
    // Steps past the inserted tag, so a tag that itself contains "{tag}" is not expanded again.
    // With tag "a1", "{tag} OK" becomes "a1 OK".
    for (size_t at = 0; (at = text.find("{tag}", at)) != std::string::npos; at += tag.size())
        text.replace(at, 5, tag);
}

} // namespace

ScriptedServer::ScriptedServer(std::string greeting, std::vector<Step> steps)
    : ScriptedServer(std::vector<Conversation>{{std::move(greeting), std::move(steps)}})
{
}

ScriptedServer::ScriptedServer(std::string greeting, Answer answer)
    : ScriptedServer(std::vector<Conversation>{}, std::move(greeting), std::move(answer))
{
}

ScriptedServer::ScriptedServer(std::vector<Conversation> conversations)
    : ScriptedServer(std::move(conversations), std::string(), Answer())
{
}

// The other constructors all end here. m_lines is sized from the member m_conversations, not from
// the moved-from parameter, so m_conversations must be declared before it in the class.
ScriptedServer::ScriptedServer(std::vector<Conversation> conversations, std::string greeting, Answer answer)
    : m_conversations(std::move(conversations))
    , m_lines(m_conversations.size())
    , m_greeting(std::move(greeting))
    , m_answer(std::move(answer))
{
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // The port is left at 0, so the system picks a free one and getsockname reads it back.
    if (m_listen < 0 || bind(m_listen, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0
        || listen(m_listen, 8) != 0 || getsockname(m_listen, reinterpret_cast<sockaddr *>(&addr), &len) != 0
        || pipe(m_wake) != 0 || pipe(m_release) != 0)
        throw std::runtime_error("scripted server: cannot listen on 127.0.0.1");
    m_port = ntohs(addr.sin_port);
    // Started last, because the thread uses the socket and both pipes at once. A non-empty answer
    // function selects the mode.
    m_thread = std::thread([this] { m_answer ? answerAll() : serve(); });
}

ScriptedServer::~ScriptedServer()
{
    ssize_t ignored = write(m_wake[1], "x", 1);
    (void)ignored;
    // The accepting thread is the one that adds to m_answering, so it must be over before that
    // list is walked.
    m_thread.join();
    for (std::thread &answering : m_answering)
        answering.join();
    close(m_listen);
    close(m_wake[0]);
    close(m_wake[1]);
    close(m_release[0]);
    close(m_release[1]);
    for (const std::string &text : m_mismatches)
        ADD_FAILURE() << "scripted server: " << text;
}

// Ends the accept loop and the open connections without waiting for the threads. It cannot be
// undone, as the byte stays in the pipe.
void ScriptedServer::hangUp()
{
    ssize_t ignored = write(m_wake[1], "x", 1);
    (void)ignored;
}

// Each call lets one Held step go on. A call made before the step is reached is not lost: its byte
// waits in the pipe.
void ScriptedServer::release()
{
    ssize_t ignored = write(m_release[1], "r", 1);
    (void)ignored;
}

// Ordered by connection, then by arrival within each, so lines of parallel connections are not
// interleaved as they came.
std::vector<std::string> ScriptedServer::received() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> all;
    for (const auto &lines : m_lines)
        all.insert(all.end(), lines.begin(), lines.end());
    return all;
}

// Connections count from 0; an index beyond the known ones gives an empty list.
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
        // Plays to the end before the next accept, so a second client waits in the listen queue
        // meanwhile.
        play(fd, index);
        close(fd);
    }
}

void ScriptedServer::answerAll()
{
    for (;;) {
        if (!waitReadable(m_listen, m_wake[0]))
            return;
        const int fd = accept(m_listen, nullptr, nullptr);
        if (fd < 0)
            return;
        ++m_accepted;
        size_t index = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lines.emplace_back();
            index = m_lines.size() - 1;
        }
        // Captures the index and not a reference to the lines, since a later connection may make
        // m_lines reallocate.
        m_answering.emplace_back([this, fd, index] {
            play(fd, index);
            close(fd);
        });
    }
}

void ScriptedServer::play(int fd, size_t index)
{
    static const Conversation answered(std::string(), {});
    // In answer mode m_conversations is empty and must not be indexed, so an empty conversation is
    // used.
    const Conversation &conversation = m_answer ? answered : m_conversations[index];
    Channel channel(fd, m_wake[0]);
    if (conversation.implicitTls && !channel.startTls(conversation.certificate, conversation.key))
        return;
    channel.send(m_answer ? m_greeting : conversation.greeting);
    // Holds bytes not yet used: one read may bring half a line or several, and what follows the
    // current line is kept for the next step.
    std::string buffer;
    const auto more = [&] {
        char chunk[4096];
        const ssize_t n = channel.read(chunk, sizeof chunk);
        if (n <= 0)
            return false;
        buffer.append(chunk, static_cast<size_t>(n));
        return true;
    };
    for (size_t step = 0; m_answer || step < conversation.steps.size(); ++step) {
        size_t end;
        while ((end = buffer.find("\r\n")) == std::string::npos)
            if (!more())
                return;
        std::string line = buffer.substr(0, end);
        buffer.erase(0, end + 2);
        // An IMAP command that sends a literal ("{n}" or "{n+}" at the end of
        // the line) is one line with its literal and the rest of the command:
        // a synchronising literal is asked for with "+ go ahead".
        size_t literal;
        while (!line.empty() && line.back() == '}' && (literal = line.rfind('{')) != std::string::npos) {
            const bool plus = line[line.size() - 2] == '+';
            // In "a1 LOGIN {5}" the brace is at 9 and the size is 12, so 12 - 9 - 2 = 1 character,
            // "5", is taken; "{5+}" has one more to drop.
            const std::string digits = line.substr(literal + 1, line.size() - literal - (plus ? 3 : 2));
            // At most nine digits, so stoul cannot overflow. Any other text in braces leaves the
            // line as it is.
            if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9)
                break;
            const size_t size = std::stoul(digits);
            if (!plus)
                channel.send("+ go ahead\r\n");
            while (buffer.size() < size)
                if (!more())
                    return;
            // The line break stays in the recorded text: "a1 LOGIN {3}", "bob" and " pw" become
            // "a1 LOGIN {3}\r\nbob pw". The loop then looks again, as the rest may announce
            // another literal.
            line += "\r\n" + buffer.substr(0, size);
            buffer.erase(0, size);
            while ((end = buffer.find("\r\n")) == std::string::npos)
                if (!more())
                    return;
            line += buffer.substr(0, end);
            buffer.erase(0, end + 2);
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Recorded before any reply goes out, so a client that has its answer can already find
            // the line in received().
            m_lines[index].push_back(line);
        }
        if (m_answer) {
            // Called without the lock and from several connection threads at once, so the function
            // must guard its own state.
            std::string reply = m_answer(index, line);
            if (reply == kDropConnection)
                return;
            replaceTag(reply, line.substr(0, line.find(' ')));
            channel.send(reply);
            continue;
        }
        const Step &s = conversation.steps[step];
        // The first word is the tag; a line without a space is taken whole.
        const std::string tag = line.substr(0, line.find(' '));
        if (!s.expect.empty()) {
            std::string expected = s.expect;
            replaceTag(expected, tag);
            // Only the start has to match: "{tag} LOGIN" accepts "a1 LOGIN bob pw". An empty
            // expectation accepts any line.
            if (line.compare(0, expected.size(), expected) != 0) {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Counted from 1 here, unlike the index received() takes.
                m_mismatches.push_back("connection " + std::to_string(index + 1) + ", step " + std::to_string(step + 1)
                                       + ": expected \"" + expected + "...\", the client sent \"" + line + "\"");
                return;
            }
        }
        if (s.action == Step::Stall) {
            // Swallows what the client sends, unrecorded and unanswered, until it hangs up or the
            // server is stopped.
            char sink[256];
            while (channel.read(sink, sizeof sink) > 0) {
            }
            return;
        }
        if (s.action == Step::Held) {
            if (!waitReadable(m_release[0], m_wake[0]))
                return;
            char token;
            // Takes exactly one byte, so the next Held step needs a release of its own.
            if (read(m_release[0], &token, 1) != 1)
                return;
        }
        std::string reply = s.reply;
        replaceTag(reply, tag);
        channel.send(reply);
        if (s.action == Step::ReplyThenClose)
            return;
        if (s.action == Step::ReplyThenTls) {
            // The reply above went out in plain text. Bytes the client sent before the handshake
            // are dropped, so they cannot pass as commands received over TLS.
            buffer.clear();
            if (!channel.startTls(conversation.certificate, conversation.key))
                return;
        }
    }
}

} // namespace scripted
