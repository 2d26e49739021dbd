#pragma once
// The hand-off of a POP3 mail count between the POP3 receiver's callback
// and the caller waiting for it (the USB-disk space estimate). Every request
// carries a number: the POP3 side tags its answer with the number pending
// when it was asked (pending()), and a waiter takes only the answer to its
// own request. So a failed STAT, or an answer that comes after the waiter
// gave up, is never read as the count of a later request.

#include <condition_variable>
#include <cstdint>
#include <mutex>

class CPop3StatEvent {
public:
    static CPop3StatEvent &instance();

    // Starts a request; its number.
    int begin();
    // The number of the request asked last (0 before the first).
    int pending();
    // The POP3 side's answer: a STAT or LIST answer (ok, count, size), or a
    // failure. An answer to another number than the pending one is dropped.
    void answer(int number, bool ok, int count, int64_t size);
    // Waits up to `timeoutMs` for the answer to `number`; true only for a
    // successful one, with its values.
    bool wait(int number, int timeoutMs, int &count, int64_t &size);

private:
    CPop3StatEvent() = default;

    std::mutex m_mutex;
    std::condition_variable m_answered;
    int m_pending = 0;
    int m_answeredNumber = 0;
    bool m_ok = false;
    int m_count = 0;
    int64_t m_size = 0;
};
