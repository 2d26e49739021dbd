// The registry of running passes.

#include "transport/imap/ReceivePassRegistry.h"

#include "util/WorkerStop.h"

// Hands the keyed registry a factory whose inner function runs the pass; true only for Started, so
// a refused start gives false.
bool ReceivePassRegistry::start(int accountId, ImapPassKind kind)
{
    return m_passes.startStoppable(accountId, [accountId, kind]() -> std::function<void(WorkerStop &)> {
               return [accountId, kind](WorkerStop &stop) { RunImapPass(accountId, kind, stop); };
           }) == KeyedWorkers::Start::Started;
}
