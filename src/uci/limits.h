#pragma once
// "go" parameters and the time budget of the move.
//
// In sudden death the budget is a fixed share of the mover's own clock plus
// the increment, less a fixed overhead: a sixtieth below 15 seconds, a
// twenty-first from 15 seconds up, never under a small floor (itself at most
// a fortieth of a nearly empty clock). When the GUI says how many moves
// remain before the clock is refilled, the clock less its safety margin is
// shared evenly over those moves instead, plus the increment. Every budget
// is then capped so that it leaves a safety margin of the remaining clock
// (capToClock), since a large increment can otherwise plan more time than
// is left. The move overhead set by the user comes off the clock (and off a
// fixed move time) before any of this.

#include <string>
#include <vector>

#include "search/context.h"

namespace quendrel {

// A parameter given as -1 counts as not given.
struct GoParameters {
    int32_t wtime = -1, btime = -1, winc = 0, binc = 0, depth = -1, movetime = -1;
    int32_t movestogo = -1;  // moves until the clock is refilled
    int32_t mate = -1;       // stop once a mate in this many moves is proven
    uint64_t nodes = 0;      // stop after this many nodes; 0: no limit
    bool infinite = false;   // search until "stop"
    bool ponder = false;     // thinking on the opponent's time until "ponderhit" or "stop"
    std::vector<std::string> searchMoves;  // the texts after "searchmoves", unchecked
    // Values that were refused, one line each for the GUI; the search goes
    // on as if the parameter had not been given.
    std::vector<std::string> warnings;
};

constexpr int32_t DefaultMaxDepth = 100;

// Pure: reads the words of a "go" line (tokens[0] is "go"), prints nothing.
GoParameters parseGoParameters(const std::vector<std::string>& tokens);

// Sets timeBudgetMs, clockMs and maxDepth of the context. clockMs is the
// side to move's clock less the move overhead when the budget comes from
// it, else -1: a clock left from an earlier "go" must not stretch this
// search.
void setSearchLimits(EngineContext& ctx, const GoParameters& params);
void setSearchLimits(EngineContext& ctx, const std::vector<std::string>& tokens);

// The sudden-death budget from a clock and an increment, before the cap.
int32_t clockBudgetMs(int32_t clockMs, int32_t incrementMs);

// The budget when movesToGo moves (at least 1) remain before the clock is
// refilled, before the cap.
int32_t movesToGoBudgetMs(int32_t clockMs, int32_t incrementMs, int32_t movesToGo);

}  // namespace quendrel
