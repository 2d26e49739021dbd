#pragma once
// The running receive and timer passes, at most one per account, on the
// core's keyed worker registry: a starter waits at most 10 ms for the
// registry and drops its request when it is busy; a pass removes its own
// entry when it ends. Every pass thread is joined: finished ones by the next
// start, the rest by stopAll (the owner's end).

#include "transport/imap/ImapPass.h"
#include "util/KeyedWorkers.h"

class ReceivePassRegistry {
public:
    ~ReceivePassRegistry() { stopAll(); }

    // Starts a pass of the account unless it has one running; false when
    // nothing was started (registry busy, a pass running, stopping).
    bool start(int accountId, ImapPassKind kind);
    bool running(int accountId) { return m_passes.running(accountId); }
    // Asks every pass to stop and joins them all; later starts do nothing.
    void stopAll() { m_passes.stopAll(); }

private:
    KeyedWorkers m_passes;
};
