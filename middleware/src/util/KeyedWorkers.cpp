// Worker threads, at most one per key.

#include "util/KeyedWorkers.h"

#include "util/WorkerStop.h"

#include <system_error>

KeyedWorkers::Worker::Worker() : m_stop(std::make_unique<WorkerStop>())
{
}

KeyedWorkers::Worker::~Worker() = default;

bool KeyedWorkers::Worker::isRunning() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_running;
}

// The condition is tested before waiting, so a worker that never ran gives true at once.
bool KeyedWorkers::Worker::wait(unsigned long ms) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_ended.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !m_running; });
}

// Only sets the token and returns; the run ends when its body notices.
void KeyedWorkers::Worker::stop()
{
    m_stop->stop();
}

void KeyedWorkers::Worker::setRunning(bool running)
{
    {
        // The flag changes under the lock that wait() holds while testing it, so the wake-up
        // cannot be missed.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = running;
    }
    if (!running)
        m_ended.notify_all();
}

KeyedWorkers::Start KeyedWorkers::start(int key, const std::function<std::function<void()>()> &prepare)
{
    // Capturing `prepare` by reference is fine because startStoppable calls it before returning;
    // the body itself is moved into the new thread.
    return startStoppable(key, [&prepare]() -> std::function<void(WorkerStop &)> {
        return [body = prepare()](WorkerStop &) { body(); };
    });
}

KeyedWorkers::Start KeyedWorkers::startStoppable(int key,
                                                 const std::function<std::function<void(WorkerStop &)>()> &prepare)
{
    // Has to come before the lock below, since it takes the same non-recursive mutex.
    joinFinished();
    std::unique_lock<std::timed_mutex> lock(m_mutex, std::defer_lock);
    if (m_ended == Ended::Kept)
        lock.lock();
    else if (!lock.try_lock_for(std::chrono::milliseconds(10)))
        return Start::Dropped;
    auto found = m_workers.find(key);
    if (m_stopping || (found != m_workers.end() && found->second->isRunning()))
        return Start::Dropped;
    // Runs under the registry's lock, so `prepare` must not call back into this registry.
    std::function<void(WorkerStop &)> body = prepare();
    const std::shared_ptr<Worker> worker =
        found != m_workers.end() ? found->second : std::shared_ptr<Worker>(new Worker);
    // Marked running before the thread exists; its end waits for this lock,
    // so the mark cannot be cleared first.
    worker->setRunning(true);
    try {
        worker->m_thread = std::thread([this, key, worker, body = std::move(body)] {
            RunWorkerBody("worker", body, *worker->m_stop);
            finish(key, worker);
        });
    } catch (const std::system_error &) {
        // The worker is free again, and a new one has not been entered in the map.
        worker->setRunning(false);
        return Start::NoThread;
    }
    // Does nothing when a Kept worker already sits under the key.
    m_workers.emplace(key, worker);
    return Start::Started;
}

// Last step of each worker thread. A thread cannot join itself, so it hands its handle over to
// m_finished.
void KeyedWorkers::finish(int key, const std::shared_ptr<Worker> &worker)
{
    std::lock_guard<std::timed_mutex> lock(m_mutex);
    if (m_ended == Ended::Forgotten) {
        auto it = m_workers.find(key);
        if (it != m_workers.end() && it->second == worker)
            m_workers.erase(it);
    }
    // Its own handle: joined by the next start or by waitAll once it returns.
    if (worker->m_thread.joinable())
        m_finished.push_back(std::move(worker->m_thread));
    // Cleared last and still under the lock, so waitAll cannot see an idle worker whose handle is
    // not yet queued.
    worker->setRunning(false);
}

bool KeyedWorkers::running(int key)
{
    std::lock_guard<std::timed_mutex> lock(m_mutex);
    auto it = m_workers.find(key);
    return it != m_workers.end() && it->second->isRunning();
}

KeyedWorkers::Worker *KeyedWorkers::worker(int key)
{
    std::lock_guard<std::timed_mutex> lock(m_mutex);
    auto it = m_workers.find(key);
    return it == m_workers.end() ? nullptr : it->second.get();
}

void KeyedWorkers::releaseFinished()
{
    std::lock_guard<std::timed_mutex> lock(m_mutex);
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        if (it->second->isRunning())
            ++it;
        else
            it = m_workers.erase(it);
    }
}

void KeyedWorkers::joinFinished()
{
    std::vector<std::thread> finished;
    {
        std::lock_guard<std::timed_mutex> lock(m_mutex);
        // The swap gives each handle to exactly one caller, and joining happens outside the lock
        // so that others are not held up.
        finished.swap(m_finished);
    }
    for (std::thread &t : finished)
        t.join();
}

void KeyedWorkers::stopAll()
{
    std::vector<std::shared_ptr<Worker>> workers;
    {
        std::lock_guard<std::timed_mutex> lock(m_mutex);
        // Set under the lock that starters check it with, so no worker can start after the list is
        // taken. The shared pointers keep workers alive if finish drops their entries meanwhile.
        m_stopping = true;
        for (auto &entry : m_workers)
            workers.push_back(entry.second);
    }
    for (auto &worker : workers)
        worker->stop();
    waitAll();
}

// Must not be called from one of the registry's own workers, which would wait for itself forever.
void KeyedWorkers::waitAll()
{
    for (;;) {
        joinFinished();
        {
            std::lock_guard<std::timed_mutex> lock(m_mutex);
            bool running = false;
            for (const auto &entry : m_workers)
                running = running || entry.second->isRunning();
            if (!running && m_finished.empty())
                return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
