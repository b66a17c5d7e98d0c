#pragma once
// "go" parameters and the time budget of the move.

#include <string>
#include <vector>

#include "search/context.h"

namespace quendrel {

struct GoParameters {
    int32_t wtime = -1, btime = -1, winc = 0, binc = 0, depth = -1, movetime = -1;
    bool infinite = false;
};

GoParameters parseGoParameters(const std::vector<std::string>& tokens);

// Sets timeBudgetMs, clockMs and maxDepth of the context.
void setSearchLimits(EngineContext& ctx, const GoParameters& params);
void setSearchLimits(EngineContext& ctx, const std::vector<std::string>& tokens);

}  // namespace quendrel
