#pragma once
// Worker threads of one kind, at most one per key (an account, a folder, a
// mail): the folder facade's create/rename/delete workers and its .eml
// imports, the receive passes, the refresh of the folder the user opens and
// the body fetch of the mail being read. Every thread is joined: finished ones
// by the next start, the rest by waitAll or stopAll. Each worker has a stop
// token, which stopAll sets.
//
// What happens to a key's worker when its body returns is the registry's
// kind, chosen once:
// - Forgotten: the entry goes. A starter waits at most 10 ms for the
//   registry and drops its request when it is busy (timers and buttons
//   start these; the next tick or click asks again).
// - Kept: the worker stays under its key and runs the key's next start
//   again, until releaseFinished forgets it. A starter waits for the
//   registry: the start is what the user just asked for.
// Both drop a start while the key's worker runs or after stopAll.
//
//     workers.start(account, [&] { ...make the work item...; return [job] { run(job); }; });
//     passes.startStoppable(account, [&] { return [=](WorkerStop &stop) { pass(account, stop); }; });

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class WorkerStop;

class KeyedWorkers {
public:
    enum class Ended { Forgotten, Kept };

    enum class Start {
        Started,
        Dropped,   // the key's worker runs, stopping, or (Forgotten) registry busy for 10 ms
        NoThread,  // the thread could not be made; the body was prepared and not run
    };

    // One key's worker as its owner sees it. A Kept registry's workers live
    // until releaseFinished or the registry's end; the same object serves
    // every run of its key.
    class Worker {
    public:
        Worker(const Worker &) = delete;
        Worker &operator=(const Worker &) = delete;
        bool isRunning() const;
        // Waits up to `ms` for the current run to end; true when none runs.
        bool wait(unsigned long ms) const;
        // Asks the run to end (its stop token).
        void stop();

        Worker();
        ~Worker();

    private:
        friend class KeyedWorkers;
        void setRunning(bool running);

        std::unique_ptr<WorkerStop> m_stop;
        std::thread m_thread;
        mutable std::mutex m_mutex;
        mutable std::condition_variable m_ended;
        bool m_running = false;
    };

    explicit KeyedWorkers(Ended ended = Ended::Forgotten) : m_ended(ended) {}
    ~KeyedWorkers() { waitAll(); }
    KeyedWorkers(const KeyedWorkers &) = delete;
    KeyedWorkers &operator=(const KeyedWorkers &) = delete;

    // `prepare` runs under the registry's lock once the key is known to be
    // free and gives the worker's body, which then runs on a new thread.
    Start start(int key, const std::function<std::function<void()>()> &prepare);
    // The same for a body that watches its stop token.
    Start startStoppable(int key, const std::function<std::function<void(WorkerStop &)>()> &prepare);
    bool running(int key);
    // The key's worker, null when it has none. For a Kept registry: a
    // Forgotten one's worker goes when its body returns.
    Worker *worker(int key);
    // Forgets every worker that is not running (Kept).
    void releaseFinished();
    // Waits until no worker runs and joins them all.
    void waitAll();
    // Stops every worker, waits for them and joins them all; later starts
    // are dropped.
    void stopAll();

private:
    void finish(int key, const std::shared_ptr<Worker> &worker);
    void joinFinished();

    const Ended m_ended;
    std::timed_mutex m_mutex;
    std::map<int, std::shared_ptr<Worker>> m_workers;
    std::vector<std::thread> m_finished;
    bool m_stopping = false;
};
