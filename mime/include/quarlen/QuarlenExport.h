#pragma once
// Everything of the MIME library is hidden except its factory functions.

#define QUARLEN_EXPORT __attribute__((visibility("default")))
