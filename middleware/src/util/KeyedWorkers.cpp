// Worker threads, at most one per key.

#include "util/KeyedWorkers.h"

#include "util/WorkerStop.h"

#include <system_error>

struct KeyedWorkers::Worker {
    WorkerStop stop;
    std::thread thread;
};

KeyedWorkers::Start KeyedWorkers::start(int key, const std::function<std::function<void()>()> &prepare)
{
    return startStoppable(key, [&prepare]() -> std::function<void(WorkerStop &)> {
        return [body = prepare()](WorkerStop &) { body(); };
    });
}

KeyedWorkers::Start KeyedWorkers::startStoppable(int key,
                                                 const std::function<std::function<void(WorkerStop &)>()> &prepare)
{
    joinFinished();
    std::unique_lock<std::timed_mutex> lock(m_mutex, std::chrono::milliseconds(10));
    if (!lock.owns_lock() || m_stopping || m_running.count(key))
        return Start::Dropped;
    std::function<void(WorkerStop &)> body = prepare();
    auto worker = std::make_shared<Worker>();
    try {
        // The entry is in place before the worker can end: its end waits
        // for this lock.
        worker->thread = std::thread([this, key, worker, body = std::move(body)] {
            body(worker->stop);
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

void KeyedWorkers::stopAll()
{
    std::vector<std::shared_ptr<Worker>> running;
    {
        std::lock_guard<std::timed_mutex> lock(m_mutex);
        m_stopping = true;
        for (auto &entry : m_running)
            running.push_back(entry.second);
    }
    for (auto &worker : running)
        worker->stop.stop();
    waitAll();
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
