#pragma once
// Symbols of the address-book library that its callers may use; everything
// else of the library stays hidden.

#if defined(RIBBONET_LIBRARY)
#define RIBBONET_EXPORT __attribute__((visibility("default")))
#else
#define RIBBONET_EXPORT
#endif
