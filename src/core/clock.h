#pragma once
// The millisecond time base: a monotonic high-resolution counter divided by
// its ticks per millisecond.

#include <cstdint>

namespace quendrel {

void initClock();
int64_t nowMs();

}  // namespace quendrel
