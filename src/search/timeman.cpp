#include "search/timeman.h"

#include <algorithm>

#include "core/clock.h"

namespace quendrel {

namespace {

// Below this much time left the engine plays much faster.
constexpr int32_t ShortClockMs = 15000;
constexpr int32_t ShortClockDivisor = 60;
constexpr int32_t LongClockDivisor = 21;
// Time lost per move outside the search: the pipes, the GUI, the system.
constexpr int32_t MoveOverheadMs = 80;
constexpr int32_t ShortClockFloorMs = 10;
constexpr int32_t LongClockFloorMs = 50;
// On a nearly empty clock the floor itself would spend the clock within a
// few dozen moves: it never exceeds this share of what is left.
constexpr int32_t FloorClockDivisor = 40;
constexpr int32_t SafetyMarginMs = 30;
constexpr int32_t SafetyMarginDivisor = 20;
constexpr int64_t UsPerMs = 1000;

int32_t saturate(int64_t ms) { return static_cast<int32_t>(std::clamp<int64_t>(ms, 0, INT32_MAX)); }

bool spent(const TimeManager& tm, int32_t budgetMs) {
    return budgetMs != NoTime && nowUs() - tm.startUs > budgetMs * UsPerMs;
}

}  // namespace

int32_t clockSafetyMarginMs(int32_t clockMs) {
    const int32_t margin = SafetyMarginMs + clockMs / SafetyMarginDivisor;
    return margin < clockMs / 2 ? margin : clockMs / 2;
}

int32_t capToClock(int32_t budgetMs, int32_t clockMs) {
    if (clockMs < 0 || budgetMs < 0) return budgetMs;
    int32_t cap = clockMs - clockSafetyMarginMs(clockMs);
    if (cap < 0) cap = 0;
    return budgetMs < cap ? budgetMs : cap;
}

int32_t clockBudgetMs(int32_t clockMs, int32_t incrementMs) {
    // 64-bit so that absurd increments cannot overflow; the cap brings the
    // result back under the clock.
    const bool shortClock = clockMs < ShortClockMs;
    const int64_t share = clockMs / (shortClock ? ShortClockDivisor : LongClockDivisor);
    const int64_t floor = std::min(shortClock ? ShortClockFloorMs : LongClockFloorMs, clockMs / FloorClockDivisor);
    const int64_t budget = std::max(share + incrementMs - MoveOverheadMs, floor);
    return static_cast<int32_t>(std::min<int64_t>(budget, INT32_MAX));
}

int32_t movesToGoBudgetMs(int32_t clockMs, int32_t incrementMs, int32_t movesToGo) {
    // The safety margin is set aside first, so that even the last move
    // before the refill leaves it on the clock; each move then gets an
    // equal share of the rest. The clock is read afresh at every move, so
    // time lost in the pipes is absorbed by the next shares.
    const int64_t usable = clockMs - clockSafetyMarginMs(clockMs);
    return saturate(usable / std::max(movesToGo, 1) + incrementMs);
}

int32_t failLowBudgetMs(int32_t clockMs, int32_t normalBudgetMs) {
    const int32_t extended = (std::max(clockMs, FailLowReserveMs) - FailLowReserveMs) / FailLowBudgetDivisor;
    return capToClock(std::max(extended, normalBudgetMs), clockMs);
}

MoveBudget moveBudget(const SearchLimits& limits) {
    if (limits.infinite) return {NoTime, NoTime};
    // A fixed time per move is not stretched after a fail low, but it must
    // still fit in the clock when one is given.
    const int32_t clockMs = limits.clockMs.value_or(NoTime);
    if (limits.moveTimeMs) return {capToClock(*limits.moveTimeMs, clockMs), NoTime};
    if (!limits.clockMs) return {NoTime, NoTime};
    const int32_t budget = limits.movesToGo ? movesToGoBudgetMs(clockMs, limits.incrementMs, *limits.movesToGo)
                                            : clockBudgetMs(clockMs, limits.incrementMs);
    return {capToClock(budget, clockMs), clockMs};
}

int64_t searchStartUs(const SearchLimits& limits) { return limits.startUs != 0 ? limits.startUs : nowUs(); }

void startTimer(TimeManager& tm, const SearchLimits& limits) { startTimer(tm, limits, searchStartUs(limits)); }

void startTimer(TimeManager& tm, const SearchLimits& limits, int64_t startUs) {
    tm = TimeManager{};
    tm.startUs = startUs;
    tm.pondering = limits.ponder;
    if (tm.pondering) return;
    const MoveBudget budget = moveBudget(limits);
    tm.optimumMs = tm.timeBudgetMs = budget.budgetMs;
    tm.clockMs = budget.clockMs;
}

void switchToOwnTime(TimeManager& tm, const SearchLimits& limits) {
    if (!tm.pondering) return;
    SearchLimits own = limits;
    own.ponder = false;
    startTimer(tm, own, tm.startUs);
}

bool stopHard(const TimeManager& tm) { return spent(tm, tm.timeBudgetMs); }

bool stopSoft(TimeManager& tm) {
    if (tm.extended && spent(tm, tm.optimumMs)) return true;
    endExtension(tm);
    return false;
}

int64_t budgetEndUs(const TimeManager& tm) {
    return tm.timeBudgetMs == NoTime ? INT64_MAX : tm.startUs + tm.timeBudgetMs * UsPerMs;
}

bool deadlinePassed(int64_t endUs) { return nowUs() > endUs; }

void extendAfterFailLow(TimeManager& tm) {
    if (tm.clockMs == NoTime) return;
    tm.extended = true;
    tm.timeBudgetMs = failLowBudgetMs(tm.clockMs, tm.optimumMs);
}

void endExtension(TimeManager& tm) {
    tm.extended = false;
    tm.timeBudgetMs = tm.optimumMs;
}

}  // namespace quendrel
