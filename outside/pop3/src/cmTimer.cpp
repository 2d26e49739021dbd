#include "pop3/cmTimer.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

// The running state of one start(): shared by the timer and its thread, so a
// tick that stops its own timer can return safely into a finished loop.
struct cmTimer::Ticker {
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    std::thread thread;
};

cmTimer::cmTimer() = default;

cmTimer::cmTimer(const cmTimer &) {}

cmTimer &cmTimer::operator=(const cmTimer &other)
{
    if (this != &other)
        stop();
    return *this;
}

cmTimer::~cmTimer()
{
    stop();
}

void cmTimer::doMethod() {}

void cmTimer::start(unsigned int milliseconds)
{
    if (milliseconds == 0) {
        stop();
        return;
    }
    auto ticker = std::make_shared<Ticker>();
    const auto period = std::chrono::milliseconds(milliseconds);
    std::shared_ptr<Ticker> previous;
    {
        std::unique_lock<std::mutex> hold(ticker->mutex); // the thread waits until it is stored
        try {
            ticker->thread = std::thread([this, ticker, period] { tick(*ticker, period); });
        } catch (const std::system_error &) {
            hold.unlock();
            stop(); // out of threads: the timer stays stopped
            return;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        previous = std::exchange(m_ticker, ticker);
    }
    end(previous);
}

void cmTimer::tick(Ticker &ticker, std::chrono::milliseconds period)
{
    auto next = std::chrono::steady_clock::now() + period;
    std::unique_lock<std::mutex> lock(ticker.mutex);
    for (;;) {
        if (ticker.wake.wait_until(lock, next, [&] { return ticker.stop; }))
            return;
        lock.unlock();
        try {
            doMethod();
        } catch (...) {
            // A failing tick must not end the process; the next one comes as usual.
        }
        lock.lock();
        if (ticker.stop)
            return;
        next += period;
        const auto now = std::chrono::steady_clock::now();
        if (next < now)
            next = now + period; // a long tick: skip the missed ones
    }
}

void cmTimer::stop()
{
    std::shared_ptr<Ticker> ticker;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ticker = std::move(m_ticker);
        m_ticker.reset();
    }
    end(ticker);
}

void cmTimer::end(const std::shared_ptr<Ticker> &ticker)
{
    if (!ticker)
        return;
    {
        std::lock_guard<std::mutex> lock(ticker->mutex);
        ticker->stop = true;
    }
    ticker->wake.notify_all();
    if (ticker->thread.get_id() == std::this_thread::get_id())
        ticker->thread.detach(); // stopped from its own tick
    else if (ticker->thread.joinable())
        ticker->thread.join();
}

bool cmTimer::isRunning() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ticker != nullptr;
}
