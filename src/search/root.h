#pragma once
// Iterative deepening with aspiration windows over the legal root moves.

#include "movegen/generators.h"
#include "search/context.h"

namespace quendrel {

// The move to announce; NoMove when there is no legal move or maxDepth < 1.
Move findBestMove(EngineContext& ctx);

int32_t searchRoot(EngineContext& ctx, ScoredMove* list, int32_t n, int32_t depth, int32_t alpha, int32_t beta);

}  // namespace quendrel
