#pragma once
// The POP3 statistics rendezvous: a POP3 statistics or list job's answer
// (message count and total size) handed from the pop3 library's thread to
// one waiter, which asks for an account's message list and then waits here.
// A manual-reset event, clear at first; every member may be used from any
// thread.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class CPop3StatEvent {
public:
    // Made on the first call; never freed.
    static CPop3StatEvent *instance();

    void setCount(int count);
    // The total size in two 32-bit halves.
    void setSize(uint32_t low, uint32_t high);
    // Sets the event: the waiter wakes; later waits return at once until reset.
    void signal();
    void reset();
    // True when the event is (or becomes) set within the time.
    bool wait(std::chrono::milliseconds timeout);

    int count() const;
    uint64_t size() const;

    CPop3StatEvent() = default;
    CPop3StatEvent(const CPop3StatEvent &) = delete;
    CPop3StatEvent &operator=(const CPop3StatEvent &) = delete;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_set;
    bool m_signalled = false;
    int m_count = 0;
    uint64_t m_size = 0;
};
