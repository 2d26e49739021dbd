// The numbered POP3 count hand-off.

#include "udisk/CPop3StatEvent.h"

#include <chrono>

// Passes one numbered result at a time under a single mutex: begin() hands out a number, the
// answering side reads it with pending() and gives it back to answer(), and wait() sleeps until
// that number is the one answered.
CPop3StatEvent &CPop3StatEvent::instance()
{
    static CPop3StatEvent event;
    return event;
}

int CPop3StatEvent::begin()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return ++m_pending;
}

int CPop3StatEvent::pending()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pending;
}

void CPop3StatEvent::answer(int number, bool ok, int count, int64_t size)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Zero is refused separately, because m_pending is also 0 before the first begin() and
        // would match.
        if (number != m_pending || number == 0)
            return;
        m_answeredNumber = number;
        m_ok = ok;
        m_count = count;
        m_size = size;
    }
    m_answered.notify_all();
}

bool CPop3StatEvent::wait(int number, int timeoutMs, int &count, int64_t &size)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate is tested before sleeping, so an answer given ahead of this call still counts.
    const bool arrived = m_answered.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                             [this, number] { return m_answeredNumber == number; });
    if (!arrived || !m_ok)
        return false;
    count = m_count;
    size = m_size;
    return true;
}
