#pragma once
// Export mark of the core library's public classes and functions.

#define KELVANE_EXPORT __attribute__((visibility("default")))
