#include "core/clock.h"

#include <chrono>

namespace quendrel {

namespace {
// Every time value is a whole-millisecond count of this monotonic clock.
using Ticks = std::chrono::steady_clock;
constexpr int64_t ticksPerMs = Ticks::period::den / Ticks::period::num / 1000;
}  // namespace

void initClock() { static_assert(ticksPerMs > 0, "the clock must resolve milliseconds"); }

int64_t nowMs() { return Ticks::now().time_since_epoch().count() / ticksPerMs; }

int64_t nowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Ticks::now().time_since_epoch()).count();
}

}  // namespace quendrel
