#pragma once
// How long a test waits for something that must happen. A wait ends as soon
// as what it waits for comes; this bound only ends a wait for something that
// never comes (a hang), so it lies far above what any machine needs, however
// busy or slow: no test is decided by how fast the machine is. Claims of
// speed belong in the benchmarks (bench/), never in a test.

#include <chrono>

namespace testsupport {

inline constexpr std::chrono::seconds kHangLimit{120};
inline constexpr int kHangLimitMs = int(std::chrono::milliseconds(kHangLimit).count());

} // namespace testsupport
