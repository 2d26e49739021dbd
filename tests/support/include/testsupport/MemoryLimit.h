#pragma once
// Runs a piece of a test in a child process whose address space may grow by
// no more than a given number of bytes, so a test shows that hostile input
// keeps memory bounded. Under AddressSanitizer, which reserves terabytes of
// address space, the piece runs in the child without the limit.

#include "testsupport/HangLimit.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace testsupport {

// The text `piece` returned, or nothing when the child did not end normally
// (killed, crashed, out of memory outside of what the code handles) within
// `seconds` (left at its default, a bound that only catches a hang).
std::optional<std::string> runUnderMemoryLimit(uint64_t extraBytes, const std::function<std::string()> &piece,
                                               int seconds = int(kHangLimit.count()));

} // namespace testsupport
