// The POP3 statistics rendezvous.

#include "transport/pop3/CPop3StatEvent.h"

#include <algorithm>

// Hands a message count and a total size from the posting thread to a waiter, under one mutex and
// one condition variable. A plain event holds the last posted values, and beside it a queue holds
// numbered requests: begin() adds one, postAnswer() fills it and waitFor() takes it out. begin()
// must run before the job starts, or a quick answer finds no request to fill.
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
    // Widened before the shift, because shifting a 32-bit value by 32 bits is undefined.
    m_size = (static_cast<uint64_t>(high) << 32) | low;
}

void CPop3StatEvent::signal()
{
    {
        // Set under the lock, so a waiter can't miss it between testing the flag and going to
        // sleep.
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

int CPop3StatEvent::begin(int accountId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Requests given up long ago whose answers never came are forgotten.
    while (m_requests.size() >= 64 && m_requests.front().abandoned)
        m_requests.pop_front();
    m_requests.push_back(Request{++m_lastRequest, accountId});
    return m_lastRequest;
}

void CPop3StatEvent::postAnswer(int accountId, bool ok, int count, uint64_t size)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_count = count;
        m_size = size;
        m_signalled = true;
        // If account 7 has requests 1 (abandoned) and 2, its first answer only removes request 1
        // and the next one fills request 2.
        auto owed = std::find_if(m_requests.begin(), m_requests.end(), [accountId](const Request &r) {
            return r.accountId == accountId && !r.answered;
        });
        if (owed != m_requests.end()) {
            if (owed->abandoned) {
                m_requests.erase(owed);
            } else {
                owed->answered = true;
                owed->ok = ok;
                owed->count = count;
                owed->size = size;
            }
        }
    }
    m_set.notify_all();
}

bool CPop3StatEvent::waitFor(int request, std::chrono::milliseconds timeout, int &count, uint64_t &size)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    auto find = [this, request] {
        return std::find_if(m_requests.begin(), m_requests.end(),
                            [request](const Request &r) { return r.number == request; });
    };
    // The request is searched anew on each wake-up, since other threads may change the queue
    // meanwhile. A forgotten request ends the wait too.
    const bool answered = m_set.wait_for(lock, timeout, [&] {
        auto it = find();
        return it == m_requests.end() || it->answered;
    });
    auto it = find();
    if (it == m_requests.end())
        return false;
    if (!answered) {
        // The entry stays queued to absorb its late answer, which would otherwise go to the
        // account's next request.
        it->abandoned = true;
        return false;
    }
    const bool ok = it->ok;
    // After a failed answer the caller's count and size stay untouched.
    if (ok) {
        count = it->count;
        size = it->size;
    }
    m_requests.erase(it);
    return ok;
}

void CPop3StatEvent::forget(int request)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.erase(std::remove_if(m_requests.begin(), m_requests.end(),
                                    [request](const Request &r) { return r.number == request; }),
                     m_requests.end());
}
