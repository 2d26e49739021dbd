#pragma once
// Worker threads of one kind, at most one per key (an account, a folder): the
// folder facade's create/rename/delete workers and its .eml imports, the
// receive passes. A starter waits at most 10 ms for the registry and drops
// its request when the registry is busy, stopping, or the key has a worker;
// the entry goes when the worker's body returns, whichever way it ends.
// Every thread is joined: finished ones by the next start, the rest by
// waitAll or stopAll. Each worker has a stop token, which stopAll sets.
//
//     workers.start(account, [&] { ...make the work item...; return [job] { run(job); }; });
//     passes.startStoppable(account, [&] { return [=](WorkerStop &stop) { pass(account, stop); }; });

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class WorkerStop;

class KeyedWorkers {
public:
    enum class Start {
        Started,
        Dropped,   // registry busy for 10 ms, or the key has a worker
        NoThread,  // the thread could not be made; the body was prepared and not run
    };

    KeyedWorkers() = default;
    ~KeyedWorkers() { waitAll(); }
    KeyedWorkers(const KeyedWorkers &) = delete;
    KeyedWorkers &operator=(const KeyedWorkers &) = delete;

    // `prepare` runs under the registry's lock once the key is known to be
    // free and gives the worker's body, which then runs on a new thread.
    Start start(int key, const std::function<std::function<void()>()> &prepare);
    // The same for a body that watches its stop token.
    Start startStoppable(int key, const std::function<std::function<void(WorkerStop &)>()> &prepare);
    bool running(int key);
    // Waits until no worker runs and joins them all.
    void waitAll();
    // Stops every worker, waits for them and joins them all; later starts
    // are dropped.
    void stopAll();

private:
    struct Worker;
    void finish(int key, const std::shared_ptr<Worker> &worker);
    void joinFinished();

    std::timed_mutex m_mutex;
    std::map<int, std::shared_ptr<Worker>> m_running;
    std::vector<std::thread> m_finished;
    bool m_stopping = false;
};
