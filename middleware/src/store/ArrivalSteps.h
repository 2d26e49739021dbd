#pragma once
// The marked steps of a batch of arrivals (CCMIStorage::addNewMails), where
// the crash tests stop a child process to see what a kill at that point
// leaves behind. No hook is set outside those tests.

#include <cstddef>

enum class ArrivalStep {
    Staged,       // one more content file written, not yet durable (index)
    Durable,      // every content file on the disk, no row written (count)
    Placed,       // one more row written and its file in place (index)
    RowsWritten,  // every row written, the transaction not yet committed (count)
    Committed,    // committed, nothing announced yet (count)
};

using ArrivalStepHook = void (*)(ArrivalStep step, size_t n);

void SetArrivalStepHook(ArrivalStepHook hook);
void ArrivalStepReached(ArrivalStep step, size_t n);
