#pragma once
// The POP3 statistics rendezvous: a POP3 statistics or list job's answer
// (message count and total size) handed from the pop3 library's thread to
// one waiter, which asks for an account's message list and then waits here.
// A manual-reset event, clear at first; every member may be used from any
// thread.
//
// Numbered requests (the USB-disk space estimate): a waiter begins a request
// for an account and takes only the answer to that request. The POP3 side
// answers with the account's id (postAnswer()); an account's answers come in the
// order of its requests, so each goes to the oldest request of its account
// still owed one. An answer owed to a request whose waiter gave up is
// dropped, and a failed STAT is no measurement: neither is ever read as the
// count of a later request.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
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

    // A new request for the account; its number.
    int begin(int accountId);
    // The POP3 side's answer for the account: a STAT or LIST answer (ok), or
    // a failed STAT. Also sets count, size and the event as above.
    void postAnswer(int accountId, bool ok, int count, uint64_t size);
    // Waits for the answer to `request`; true only for a successful one, with
    // its values. After a time-out the answer still owed is dropped when it
    // comes.
    bool waitFor(int request, std::chrono::milliseconds timeout, int &count, uint64_t &size);
    // A request that could not be asked after all: nothing is owed to it.
    void forget(int request);

    CPop3StatEvent() = default;
    CPop3StatEvent(const CPop3StatEvent &) = delete;
    CPop3StatEvent &operator=(const CPop3StatEvent &) = delete;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_set;
    bool m_signalled = false;
    int m_count = 0;
    uint64_t m_size = 0;

    struct Request {
        int number;
        int accountId;
        bool abandoned = false;
        bool answered = false;
        bool ok = false;
        int count = 0;
        uint64_t size = 0;
    };
    std::deque<Request> m_requests;  // owed an answer, oldest first
    int m_lastRequest = 0;
};
