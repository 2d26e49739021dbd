// The registry of the transport's background workers.

#include "transport/TransportWorkers.h"

#include "util/WorkerStop.h"

#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

// Keeps a list of background threads, each with its own stop object and done mark, that can be
// stopped and awaited together. A worker's thread runs the job, then sets done under the mutex and
// signals the condition that waitIdle() waits on. As a thread cannot join itself, a finished
// worker stays listed until start() or waitIdle() calls reap(). stopAll() signals the workers from
// a copy of the list, then leaves the waiting to waitIdle().
struct TransportWorkers::Impl {
    struct Worker {
        WorkerStop stop;
        std::thread thread;
        bool done = false;
    };

    std::mutex mutex;
    std::condition_variable changed;
    std::list<std::shared_ptr<Worker>> workers;

    // Joins the finished workers; called without the lock held.
    void reap()
    {
        std::vector<std::shared_ptr<Worker>> finished;
        {
            std::lock_guard<std::mutex> lock(mutex);
            for (auto it = workers.begin(); it != workers.end();) {
                if ((*it)->done) {
                    finished.push_back(*it);
                    it = workers.erase(it);
                } else {
                    ++it;
                }
            }
        }
        // A std::thread destroyed while still joinable ends the program, so each is joined before
        // its worker is dropped. One that stopAll() detached is no longer joinable and is just
        // released.
        for (auto &worker : finished)
            if (worker->thread.joinable())
                worker->thread.join();
    }
};

TransportWorkers &TransportWorkers::instance()
{
    static TransportWorkers workers;
    return workers;
}

TransportWorkers::Impl &TransportWorkers::impl()
{
    // Never destroyed: a worker left running at exit still finds it.
    static Impl *impl = new Impl;
    return *impl;
}

bool TransportWorkers::start(std::function<void(WorkerStop &)> job)
{
    Impl &d = impl();
    d.reap();
    auto worker = std::make_shared<Impl::Worker>();
    // Held while the thread is made and listed: even a job that returns at once cannot set done
    // before its worker is in the list.
    std::lock_guard<std::mutex> lock(d.mutex);
    try {
        // The thread holds its own share of the worker, so the stop object lives as long as the
        // job uses it.
        worker->thread = std::thread([&d, worker, job = std::move(job)] {
            RunWorkerBody("transport worker", job, worker->stop);
            std::lock_guard<std::mutex> done(d.mutex);
            worker->done = true;
            d.changed.notify_all();
        });
    } catch (const std::system_error &) {
        return false;
    }
    d.workers.push_back(worker);
    return true;
}

bool TransportWorkers::stopAll(std::chrono::milliseconds limit)
{
    Impl &d = impl();
    std::vector<std::shared_ptr<Impl::Worker>> all;
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        all.assign(d.workers.begin(), d.workers.end());
    }
    for (auto &worker : all)
        worker->stop.stop();
    const bool ended = waitIdle(limit);
    if (!ended) {
        // Bounded: what has not ended by now ends alone, its thread detached.
        std::lock_guard<std::mutex> lock(d.mutex);
        for (auto &worker : d.workers)
            if (!worker->done && worker->thread.joinable())
                worker->thread.detach();
    }
    return ended;
}

bool TransportWorkers::waitIdle(std::chrono::milliseconds limit)
{
    Impl &d = impl();
    bool idle = false;
    {
        std::unique_lock<std::mutex> lock(d.mutex);
        // The condition is tested before the first wait, so an empty list returns true at once.
        idle = d.changed.wait_for(lock, limit, [&d] {
            for (auto &worker : d.workers)
                if (!worker->done)
                    return false;
            return true;
        });
    }
    d.reap();
    return idle;
}

int TransportWorkers::running()
{
    Impl &d = impl();
    std::lock_guard<std::mutex> lock(d.mutex);
    int n = 0;
    for (auto &worker : d.workers)
        n += worker->done ? 0 : 1;
    return n;
}
