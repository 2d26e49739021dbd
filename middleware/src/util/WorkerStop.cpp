// The stop token of the core's worker threads.

#include "util/WorkerStop.h"

#include "util/CoreUtil.h"

#include "imap/CcxSocketImap.h"

#include <log4cpp/Category.hh>

#include <exception>

// Ends a worker through one flag, one condition variable and one borrowed connection pointer, all
// under the same mutex. Because stop() aborts the connection while holding that lock, setSocket()
// cannot clear or change the pointer in between.
void WorkerStop::stop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopped = true;
    if (m_socket)
        m_socket->Abort();
    m_wake.notify_all();
}

bool WorkerStop::stopped() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stopped;
}

bool WorkerStop::pause(std::chrono::milliseconds time)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // wait_for() returns the flag's value, so a spurious wake-up goes on waiting and the negated
    // result is true when the full time passed without a stop.
    return !m_wake.wait_for(lock, time, [this] { return m_stopped; });
}

void WorkerStop::setSocket(CcxSocketImap *socket)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_socket = socket;
    if (m_socket && m_stopped)
        m_socket->Abort();
}

void RunWorkerBody(const char *kind, const std::function<void(WorkerStop &)> &body, WorkerStop &stop)
{
    try {
        body(stop);
    } catch (const std::exception &e) {
        KelvaneLog().error("%s: a worker ended early: %s", kind, e.what());
    } catch (...) {
        KelvaneLog().error("%s: a worker ended early by an unknown exception", kind);
    }
}
