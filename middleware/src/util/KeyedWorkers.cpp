// Worker threads, at most one per key.

#include "util/KeyedWorkers.h"

#include <system_error>

KeyedWorkers::Start KeyedWorkers::start(int key, const std::function<std::function<void()>()> &prepare)
{
    joinFinished();
    std::unique_lock<std::timed_mutex> lock(m_mutex, std::chrono::milliseconds(10));
    if (!lock.owns_lock() || m_running.count(key))
        return Start::Dropped;
    std::function<void()> body = prepare();
    auto worker = std::make_shared<Worker>();
    try {
        // The entry is in place before the worker can end: its end waits
        // for this lock.
        worker->thread = std::thread([this, key, worker, body = std::move(body)] {
            body();
            finish(key, worker);
        });
    } catch (const std::system_error &) {
        return Start::NoThread;
    }
    m_running.emplace(key, worker);
    return Start::Started;
}

void KeyedWorkers::finish(int key, const std::shared_ptr<Worker> &worker)
{
    std::lock_guard<std::timed_mutex> lock(m_mutex);
    auto it = m_running.find(key);
    if (it != m_running.end() && it->second == worker)
        m_running.erase(it);
    // Its own handle: joined by the next start or by waitAll once it returns.
    if (worker->thread.joinable())
        m_finished.push_back(std::move(worker->thread));
}

bool KeyedWorkers::running(int key)
{
    std::lock_guard<std::timed_mutex> lock(m_mutex);
    return m_running.count(key) > 0;
}

void KeyedWorkers::joinFinished()
{
    std::vector<std::thread> finished;
    {
        std::lock_guard<std::timed_mutex> lock(m_mutex);
        finished.swap(m_finished);
    }
    for (std::thread &t : finished)
        t.join();
}

void KeyedWorkers::waitAll()
{
    for (;;) {
        joinFinished();
        {
            std::lock_guard<std::timed_mutex> lock(m_mutex);
            if (m_running.empty() && m_finished.empty())
                return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
