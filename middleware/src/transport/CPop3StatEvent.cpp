// The POP3 statistics rendezvous.

#include "transport/CPop3StatEvent.h"

// Holds one count, one size and one flag under a mutex, so a POP3 answer can cross threads. The
// answering side must store both values before it signals, and the flag must be reset before the
// next request, or wait returns at once on the old answer.
CPop3StatEvent *CPop3StatEvent::instance()
{
    static CPop3StatEvent *const event = new CPop3StatEvent;
    return event;
}

void CPop3StatEvent::setCount(int count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_count = count;
}

void CPop3StatEvent::setSize(uint32_t low, uint32_t high)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Widened before the shift: high 1 and low 5 give 4294967301.
    m_size = (static_cast<uint64_t>(high) << 32) | low;
}

void CPop3StatEvent::signal()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_signalled = true;
    }
    m_set.notify_all();
}

void CPop3StatEvent::reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_signalled = false;
}

bool CPop3StatEvent::wait(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_set.wait_for(lock, timeout, [this] { return m_signalled; });
}

int CPop3StatEvent::count() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_count;
}

uint64_t CPop3StatEvent::size() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_size;
}
