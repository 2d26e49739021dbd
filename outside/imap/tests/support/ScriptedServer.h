#pragma once
// A one-connection server on 127.0.0.1 that plays a script, for the cases a
// real server will not produce: dropped connections, stalls, lying or
// malformed answers. Shared by the IMAP and POP3 engine tests.
//
// The greeting goes out on accept. Then, for each step, the server reads one
// line from the client (CR LF ended) and sends the step's reply, with "{tag}"
// replaced by the first word of that line (the IMAP tag). A step may instead
// close the connection after its reply, or stall: answer nothing and keep
// the connection open until the server is destroyed.

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace scripted {

struct Step {
    enum Action { Reply, ReplyThenClose, Stall };
    std::string reply;
    Action action = Reply;
};

class ScriptedServer {
public:
    ScriptedServer(std::string greeting, std::vector<Step> steps);
    ~ScriptedServer();

    int port() const { return m_port; }
    // Lines the client sent, in order (without CR LF).
    std::vector<std::string> received() const;

private:
    void serve();

    int m_listen = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    std::string m_greeting;
    std::vector<Step> m_steps;
    std::thread m_thread;
    mutable std::atomic<bool> m_done{false};
    mutable std::vector<std::string> m_lines;
};

} // namespace scripted
