#pragma once
// "go" parameters and the time budget of the move.
//
// The budget is a fixed share of the mover's own clock plus the increment,
// less a fixed overhead: a sixtieth below 15 seconds, a twenty-first from 15
// seconds up, never under a small floor (itself at most a fortieth of a
// nearly empty clock). Every budget is then capped so that it leaves a
// safety margin of the remaining clock (capToClock), since a large
// increment can otherwise plan more time than is left.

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
};

constexpr int32_t DefaultMaxDepth = 100;

GoParameters parseGoParameters(const std::vector<std::string>& tokens);

// Sets timeBudgetMs, clockMs and maxDepth of the context. clockMs is the
// side to move's clock when the budget comes from it, else -1: a clock left
// from an earlier "go" must not stretch this search.
void setSearchLimits(EngineContext& ctx, const GoParameters& params);
void setSearchLimits(EngineContext& ctx, const std::vector<std::string>& tokens);

// The budget from a clock and an increment, before the cap.
int32_t clockBudgetMs(int32_t clockMs, int32_t incrementMs);

}  // namespace quendrel
