#pragma once
// The millisecond time base: a monotonic high-resolution counter divided by
// its ticks per millisecond.

#include <cstdint>

namespace quendrel {

void initClock();
int64_t nowMs();
// The same clock in microseconds: budgets of a few milliseconds, on an almost
// empty clock, need finer steps than whole milliseconds.
int64_t nowUs();

}  // namespace quendrel
