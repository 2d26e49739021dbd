#pragma once
// A server on 127.0.0.1 that plays a script, for the protocol cases a real
// server will not produce: dropped connections, stalls, lying, malformed or
// hostile answers. The IMAP and POP3 engine tests use it alike.
//
// A script is a list of conversations, one per connection, played in turn:
// the server accepts a connection, sends its greeting and then, for each
// step, reads one line from the client (CR LF ended) and sends the step's
// reply, with "{tag}" replaced by the first word of that line (the IMAP
// tag). A step may instead close the connection after its reply, or stall:
// answer nothing and keep the connection open until the server is destroyed.
// A Held step waits with its reply until the test calls release() (a server
// answering only when the test has done its part). When a conversation ends the server closes that connection and waits for
// the next one. An IMAP command line that announces a literal ("{n}", or
// "{n+}") is read with the literal and the rest of the command as one line,
// and the server asks for a synchronising literal with "+ go ahead" (an
// APPEND is one step).
//
// TLS: a conversation given a certificate and key speaks TLS from the start
// (implicitTls) or after a ReplyThenTls step (STARTTLS, STLS): the reply goes
// out in plain, then the server makes the handshake and the rest of the
// conversation is encrypted. A client that refuses the handshake ends the
// conversation.
//
// A step may name the line it expects: the client's line must begin with it
// ("{tag}" again stands for the first word). Any other line fails the running
// test, naming the step, and the server closes the connection at once, so the
// client fails at the command it sent wrongly.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace scripted {

struct Step {
    enum Action { Reply, ReplyThenClose, Stall, ReplyThenTls, Held };

    // A step that takes any line.
    Step(std::string reply, Action action = Reply)
        : reply(std::move(reply))
        , action(action)
    {
    }
    // A step that checks the client's line, e.g. on("{tag} LOGIN", "{tag} OK\r\n").
    static Step on(std::string expected, std::string reply, Action action = Reply)
    {
        Step step(std::move(reply), action);
        step.expect = std::move(expected);
        return step;
    }

    std::string reply;
    Action action = Reply;
    std::string expect; // empty: any line
};

struct Conversation {
    Conversation(std::string greeting, std::vector<Step> steps)
        : greeting(std::move(greeting))
        , steps(std::move(steps))
    {
    }
    // The same over TLS with the given certificate and key (PEM).
    static Conversation tls(std::string certificate, std::string key, bool implicitTls, std::string greeting,
                            std::vector<Step> steps)
    {
        Conversation c(std::move(greeting), std::move(steps));
        c.certificate = std::move(certificate);
        c.key = std::move(key);
        c.implicitTls = implicitTls;
        return c;
    }

    std::string greeting;
    std::vector<Step> steps;
    std::string certificate;
    std::string key;
    bool implicitTls = false;
};

class ScriptedServer {
public:
    // One connection.
    ScriptedServer(std::string greeting, std::vector<Step> steps);
    // One connection per conversation, in turn (reconnect cases).
    explicit ScriptedServer(std::vector<Conversation> conversations);
    // A server that keeps state across connections (a small mailbox that a
    // test's connections share): after `greeting`, every line of every
    // connection is answered with `answer(connection, line)` ("{tag}"
    // replaced; connections numbered from 0), until the client closes it.
    // Connections are served side by side, each on a thread of its own, so
    // `answer` must be safe to call from several.
    using Answer = std::function<std::string(size_t connection, const std::string &line)>;
    ScriptedServer(std::string greeting, Answer answer);
    // An answer of `answer` that closes the connection instead (a server
    // that drops it mid-session); the next connection is served as before.
    inline static const std::string kDropConnection{"\x01drop the connection\x01"};
    // Stops the conversation still running and reports every unexpected
    // line as a failure of the current test.
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer &) = delete;
    ScriptedServer &operator=(const ScriptedServer &) = delete;

    int port() const { return m_port; }
    // Lines the client sent (without CR LF): over all connections, or on the
    // n-th connection (from 0).
    std::vector<std::string> received() const;
    std::vector<std::string> received(size_t connection) const;
    // Connections accepted so far.
    int connections() const { return m_accepted.load(); }
    // Lets one Held step send its reply (now or when it comes).
    void release();
    // Ends the server from any thread: the conversation it plays closes and
    // no other connection is taken (what ends a client that waits on a
    // stall; see endsUnaided).
    void hangUp();

private:
    ScriptedServer(std::vector<Conversation> conversations, std::string greeting, Answer answer);
    void serve();
    void answerAll();
    void play(int fd, size_t index);

    int m_listen = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    int m_release[2] = {-1, -1};
    std::vector<Conversation> m_conversations;
    std::thread m_thread;
    std::atomic<int> m_accepted{0};
    mutable std::mutex m_mutex;
    std::vector<std::vector<std::string>> m_lines; // per connection
    std::vector<std::string> m_mismatches;
    std::string m_greeting; // with m_answer
    Answer m_answer;
    std::vector<std::thread> m_answering;
};

} // namespace scripted
