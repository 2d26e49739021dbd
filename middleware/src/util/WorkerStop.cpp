// The stop token of the core's worker threads.

#include "util/WorkerStop.h"

#include "imap/CcxSocketImap.h"

#include <algorithm>

void WorkerStop::stop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopped = true;
    for (CcxSocketImap *socket : m_sockets)
        socket->Abort();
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
    return !m_wake.wait_for(lock, time, [this] { return m_stopped; });
}

void WorkerStop::addSocket(CcxSocketImap *socket)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sockets.push_back(socket);
    if (m_stopped)
        socket->Abort();
}

void WorkerStop::removeSocket(CcxSocketImap *socket)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sockets.erase(std::remove(m_sockets.begin(), m_sockets.end(), socket), m_sockets.end());
}
