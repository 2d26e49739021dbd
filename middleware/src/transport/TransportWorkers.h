#pragma once
// The transport's short-lived background workers (the body downloads after a
// receive pass, the start-up body fetch, the older-mail body workers): each
// runs on a thread of its own with a WorkerStop, so the core's shut-down can
// ask them all to stop and wait for them. Finished threads are joined by the
// next start and by stopAll.
//
//     TransportWorkers::instance().start([=](WorkerStop &stop) { ... });

#include <chrono>
#include <functional>

class WorkerStop;

class TransportWorkers {
public:
    static TransportWorkers &instance();

    // Runs the job on a new thread; false when the thread cannot be made.
    bool start(std::function<void(WorkerStop &)> job);
    // Asks every running worker to stop and waits for them up to `limit`;
    // true when all have ended (those that have not are left to end alone).
    bool stopAll(std::chrono::milliseconds limit);
    // Waits until no worker runs (tests); true when none runs within `limit`.
    bool waitIdle(std::chrono::milliseconds limit);
    int running();

private:
    TransportWorkers() = default;
    struct Impl;
    Impl &impl();
};
