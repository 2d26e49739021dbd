#pragma once
// How an owner ends a worker thread of the core: stop() sets the flag,
// wakes the worker's pause and aborts the connection it is using, so the
// worker ends within one server answer and the owner can join it.
//
//     while (!stop.stopped()) { ...; if (!stop.pause(1s)) break; }

#include "imap/CcxSocketImap.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

class WorkerStop {
public:
    void stop()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = true;
        if (m_socket)
            m_socket->Abort();
        m_wake.notify_all();
    }

    bool stopped() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_stopped;
    }

    // Waits the time out; false when stopped before or meanwhile.
    bool pause(std::chrono::milliseconds time)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return !m_wake.wait_for(lock, time, [this] { return m_stopped; });
    }

    // The connection the worker is using now (null: none). A connection set
    // after stop() is aborted at once.
    void setSocket(CcxSocketImap *socket)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_socket = socket;
        if (m_socket && m_stopped)
            m_socket->Abort();
    }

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
