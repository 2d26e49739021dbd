#pragma once
// A function (or a set of them) that a higher floor of the core registers
// once while the library loads and a lower floor calls on any thread: the
// lower floor reads a copy under the lock, so the call never runs inside it.
// Keep one in a function-local static, so that a registration made while
// the library loads finds it made:
//
//     Registered<Hooks> &hooks() { static Registered<Hooks> slot; return slot; }

#include <mutex>
#include <utility>

template <class T>
class Registered {
public:
    void set(T value)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_value = std::move(value);
    }

    T get() const
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_value;
    }

private:
    mutable std::mutex m_mutex;
    T m_value{};
};
