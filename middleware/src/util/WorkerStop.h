#pragma once
// How an owner ends a worker thread of the core: stop() sets the flag,
// wakes the worker's pause and aborts the connection it is using, so the
// worker ends within one server answer and the owner can join it.
//
//     while (!stop.stopped()) { ...; if (!stop.pause(1s)) break; }

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

class CcxSocketImap;

class WorkerStop {
public:
    void stop();
    bool stopped() const;
    // Waits the time out; false when stopped before or meanwhile.
    bool pause(std::chrono::milliseconds time);
    // The connection the worker is using now (null: none). A connection set
    // after stop() is aborted at once.
    void setSocket(CcxSocketImap *socket);

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopped = false;
    CcxSocketImap *m_socket = nullptr;
};

// The connection a worker uses while this object lives, for stop() to abort.
class StoppableSocket {
public:
    StoppableSocket(WorkerStop &stop, CcxSocketImap &socket) : m_stop(stop) { m_stop.setSocket(&socket); }
    ~StoppableSocket() { m_stop.setSocket(nullptr); }
    StoppableSocket(const StoppableSocket &) = delete;
    StoppableSocket &operator=(const StoppableSocket &) = delete;

private:
    WorkerStop &m_stop;
};

// Runs a worker thread's body so that nothing it throws leaves the thread (a
// thread's escaping exception would end the program): an exception is
// logged with `kind` and the body counts as ended.
void RunWorkerBody(const char *kind, const std::function<void(WorkerStop &)> &body, WorkerStop &stop);
