#pragma once
// The marked steps of a batch of arrivals (CCMIStorage::addNewMails), where
// the crash tests stop a child process to see what a kill at that point
// leaves behind. No hook is set outside those tests.

#include <cstddef>

// In the order addNewMails reaches them: each row, then the files, the sync,
// the stored mails' texts put in place, the commit. (storeBodies marks the
// same steps; it places its files after the commit.)
enum class ArrivalStep {
    Placed,       // one more row written, not committed, its file still to come (index)
    Staged,       // one more content file written, not yet durable (index)
    Durable,      // every content file on the disk, nothing committed (count)
    RowsWritten,  // every row written and file in place, not yet committed (count)
    Committed,    // committed, nothing announced yet (count)
};

using ArrivalStepHook = void (*)(ArrivalStep step, size_t n);

void SetArrivalStepHook(ArrivalStepHook hook);
void ArrivalStepReached(ArrivalStep step, size_t n);
