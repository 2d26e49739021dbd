#pragma once
// Whether the running program lies on a removable disk, for every floor of
// the core: the removable-disk edition registers the answer when the library
// loads (it stands above the store, the facades and the transport that ask);
// without one the answer is false.

#include "kelvane/KelvaneGlobal.h"

#include <functional>

KELVANE_EXPORT bool IsRunningFromUDisk();

void SetProgramDiskQuery(std::function<bool()> query);
