#pragma once
// The checks other parts of the core make while the client runs from a
// removable disk. Until the USB-disk code exists the client never counts as
// running from one.

#include "kelvane/KelvaneGlobal.h"

// True when the running program lies on a removable disk.
KELVANE_EXPORT bool IsRunningFromUDisk();
// When the program's removable disk has less than 500 MiB free: stops every
// background work and posts (6,9). The argument is not read.
KELVANE_EXPORT void CheckUDiskFreeSpace(int mib);
