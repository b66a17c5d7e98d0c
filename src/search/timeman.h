#pragma once
// The time manager: how long this move may take, and whether it has taken
// it. It owns the start of the clock, the move's planned budget (the
// optimum), the budget in force (more than the optimum after a root fail
// low, when a clock is known) and the switch from pondering to the engine's
// own time at "ponderhit". The search asks it whether to stop (stopHard,
// stopSoft); only the main thread has one that limits anything, and the
// helpers stop by its deadline.
//
// Every budget counts from the "go" line, pondering included: the clock a
// "go ponder" gives is the engine's own as it stands at that line, and it
// has not run while the opponent thought, so time spent pondering on the
// move then played is time already spent on this move.
//
// In sudden death the budget is a fixed share of the mover's own clock plus
// the increment, less a fixed overhead: a sixtieth below 15 seconds, a
// twenty-first from 15 seconds up, never under a small floor (itself at most
// a fortieth of a nearly empty clock). When the GUI says how many moves
// remain before the clock is refilled, the clock less its safety margin is
// shared evenly over those moves instead, plus the increment. Every budget
// is capped so that it leaves a safety margin of the remaining clock, since
// a large increment can otherwise plan more time than is left.

#include <cstdint>

#include "search/limits.h"

namespace quendrel {

// A time the time manager does not have: no budget, or no clock.
constexpr int32_t NoTime = -1;

struct TimeManager {
    int64_t startUs = 0;            // where the budget counts from: the "go" line
    int32_t optimumMs = NoTime;     // the move's planned budget; NoTime: none
    int32_t timeBudgetMs = NoTime;  // the budget in force: the optimum, or more after a fail low
    int32_t clockMs = NoTime;       // the clock a fail low may draw on; NoTime: no extension
    bool extended = false;          // a fail low has raised the budget above the optimum
    bool pondering = false;         // no budget until "ponderhit"
};

// After a failed-low iteration with a known clock the budget becomes
// (clock - reserve) / divisor when that is more than the move's normal
// budget, capped by the clock's safety margin: a move in trouble never gets
// less time than a quiet one.
constexpr int32_t FailLowReserveMs = 1000;
constexpr int32_t FailLowBudgetDivisor = 8;

// Where a search's clock counts from: the "go" line when the limits say when
// it was read, else now.
int64_t searchStartUs(const SearchLimits& limits);
// The clock starts at searchStartUs(limits), or at startUs when given, with
// the budget the limits give (none while pondering).
void startTimer(TimeManager& tm, const SearchLimits& limits);
void startTimer(TimeManager& tm, const SearchLimits& limits, int64_t startUs);
// "ponderhit": the search goes on as the engine's own, under the limits'
// budget counted from the start of the pondering, so a long ponder on the
// move played leaves little or nothing of it.
void switchToOwnTime(TimeManager& tm, const SearchLimits& limits);

// The search's decisions to stop or go on, all asked here.
//
// stopHard: the budget in force is used up (never without one). Asked at
// every checkpoint, and after every iteration, since the next one would be
// stopped at its first checkpoint anyway: on a nearly empty clock those
// spare moments are what keep the engine from losing on time.
bool stopHard(const TimeManager& tm);
// stopSoft: after an iteration whose score fell inside its window. True
// when a fail low had raised the budget and the planned one is used up:
// the move is sound again and has had its time. Otherwise the budget goes
// back to the planned one and the search goes on.
bool stopSoft(TimeManager& tm);
// A root fail low: more time when a clock is known.
void extendAfterFailLow(TimeManager& tm);
// A root fail high: the move is good enough, back to the planned budget.
void endExtension(TimeManager& tm);
// The moment (nowUs) the budget in force runs out; INT64_MAX without one:
// the deadline the helper threads stop by.
int64_t budgetEndUs(const TimeManager& tm);
// True once nowUs() is past a deadline budgetEndUs gave.
bool deadlinePassed(int64_t endUs);

// The limits' budget and the clock a fail low may draw on.
struct MoveBudget {
    int32_t budgetMs;
    int32_t clockMs;
};
MoveBudget moveBudget(const SearchLimits& limits);

// Never plan to use the whole clock: pipes, the GUI and the operating system
// need a share of it too.
int32_t clockSafetyMarginMs(int32_t clockMs);
// A time budget never exceeds the remaining clock less the safety margin.
// A budget of 0 still searches to the first node checkpoint and answers
// with the best root move it has by then. NoTime: no clock.
int32_t capToClock(int32_t budgetMs, int32_t clockMs);
// The sudden-death budget from a clock and an increment, before the cap.
int32_t clockBudgetMs(int32_t clockMs, int32_t incrementMs);
// The budget when movesToGo moves (at least 1) remain before the clock is
// refilled, before the cap.
int32_t movesToGoBudgetMs(int32_t clockMs, int32_t incrementMs, int32_t movesToGo);
// The budget granted after a failed-low iteration, for a known clock and
// the budget the move had before it failed low.
int32_t failLowBudgetMs(int32_t clockMs, int32_t normalBudgetMs);

}  // namespace quendrel
