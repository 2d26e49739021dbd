#pragma once
// The running receive and timer passes, at most one per account. A starter
// waits at most 10 ms for the registry and drops its request when it is busy;
// a pass removes its own entry when it ends. Every pass thread is joined:
// finished ones by the next start, the rest by stopAll (the owner's end).

#include "transport/imap/ImapPass.h"

#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class ReceivePassRegistry {
public:
    ~ReceivePassRegistry() { stopAll(); }

    // Starts a pass of the account unless it has one running; false when
    // nothing was started (registry busy, a pass running, stopping).
    bool start(int accountId, ImapPassKind kind);
    bool running(int accountId);
    // Asks every pass to stop and joins them all; later starts do nothing.
    void stopAll();

private:
    struct Pass;
    void finish(int accountId, const std::shared_ptr<Pass> &pass);
    void joinFinished();

    std::timed_mutex m_mutex;
    std::map<int, std::shared_ptr<Pass>> m_running;
    std::vector<std::thread> m_finished;
    bool m_stopping = false;
};
