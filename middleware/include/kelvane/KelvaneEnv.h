#pragma once
// The core's life cycle as its host program drives it: StartupKelvaneEnv
// once before the first window (read/star marking, the mail agent with the
// core's callback, the start-up fetch of missing IMAP bodies),
// ShutdownKelvaneEnv once on every way out (stops the core's workers, writes
// the older-mail counts, takes the mail agent down, frees the address book's
// factory), and RegisterKelvaneEnv to put a callback into the core's table
// (the first registration of a key wins). All three return 0.

#include "kelvane/KelvaneGlobal.h"

#include "base/Notify.h"

extern "C" {
KELVANE_EXPORT int StartupKelvaneEnv();
KELVANE_EXPORT int ShutdownKelvaneEnv();
KELVANE_EXPORT int RegisterKelvaneEnv(int key, NotifyCallback callback, void *context);
}
