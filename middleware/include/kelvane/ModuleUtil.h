#pragma once
// Error texts and the program folder as C strings, for callers that report a
// failure's reason (the USB-disk export) without holding C++ strings.

#include "kelvane/KelvaneGlobal.h"

extern "C" {

// The core's custom error text; nothing sets it, so it is always "" (never null).
KELVANE_EXPORT const char *GetCustomError();

// The folder of the running program (not of this library), without a trailing
// "/"; "" when it cannot be read. Valid until the thread's next call.
KELVANE_EXPORT const char *GetModulePath();

// The text of the calling thread's last system error: a libcurl failure the
// core recorded on this thread (reported once), else errno. Null when there is
// no text. The buffer belongs to the thread and is valid until its next call.
KELVANE_EXPORT const char *GetSystemError();

}
