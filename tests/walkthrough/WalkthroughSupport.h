#pragma once
// What the walk-through needs beside the program: an HTTP server that only
// records the requests it gets, a TCP relay to the IMAP server that the test
// can stop and start again (the client then meets a server that went away
// and came back, while the other test programs keep theirs), and a watchdog
// that names the step during which the GUI thread's event loop stood still.

#include "testsupport/HangLimit.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace walkthrough {

// Answers every request with a 1x1 GIF and keeps its request line.
class RecordingHttpServer {
public:
    RecordingHttpServer();
    ~RecordingHttpServer();
    int port() const { return m_port; }
    std::vector<std::string> requests() const;

private:
    void serve();
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

// Listens on one loopback port and copies bytes both ways to 127.0.0.1:target.
// stop() closes the port and every relayed connection; start() opens the
// same port again.
class Relay {
public:
    // `port` 0: a free one, kept for later starts.
    explicit Relay(int target, int port = 0);
    ~Relay();
    int port() const { return m_port; }
    void stop();
    void start();

private:
    void run(int listener);
    int m_target;
    int m_port;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A timer on the GUI thread beats every 50 ms; a thread of its own notes
// each time the beat stood still for more than `limit`, with the step then
// running (figures of the machine, printed by the walk-through). A beat
// still for `abortAfter`, or a step running for `stepLimit` (a dialog nobody
// answers), ends the process naming the step, so that a hung window fails
// the run instead of holding it for ever; both bounds only catch a hang.
class Watchdog : public QObject {
public:
    explicit Watchdog(std::chrono::milliseconds limit = std::chrono::seconds(5),
                      std::chrono::milliseconds abortAfter = testsupport::kHangLimit,
                      std::chrono::milliseconds stepLimit = 10 * testsupport::kHangLimit);
    ~Watchdog() override;
    void setStep(const std::string &step);
    // "step: blocked N ms" for each stall since the last call; clears them.
    std::vector<std::string> takeStalls();

private:
    void watch();
    std::chrono::milliseconds m_limit;
    std::chrono::milliseconds m_abortAfter;
    std::chrono::milliseconds m_stepLimit;
    std::atomic<long long> m_stepStart{0};
    QTimer m_beat;
    std::atomic<long long> m_lastBeat{0};
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::string m_step;
    std::vector<std::string> m_stalls;
    std::thread m_thread;
};

} // namespace walkthrough
