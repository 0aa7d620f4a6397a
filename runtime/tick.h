#pragma once
// The millisecond tick every wait is built on.
#include <cstdint>
#include <limits>

namespace ringcall {

// Milliseconds on a monotonic clock; 64 bits, so it never wraps.
using Tick = std::int64_t;

// A start so far in the past that every timed wait measured from it is over at
// its next end test. Skip rules set a wait's start to this value; unlike a start
// of 0 it works however small the tick is (a virtual clock begins at 0).
inline constexpr Tick kLongAgo = std::numeric_limits<Tick>::min() / 4;

}  // namespace ringcall
