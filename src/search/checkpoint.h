#pragma once
// Checkpoints: once every CheckpointInterval nodes the front end may read
// its input (and stop the search), and the time budget is tested. The main
// search and the quiescence searches each count their own nodes, so a long
// run of quiescence nodes cannot carry the search past its budget.

#include "search/context.h"

namespace quendrel {

constexpr uint64_t CheckpointInterval = 2048;

// Called with a node counter before it counts the current node. True when
// the search has to stop (ctx.searching is then 0).
bool stopAtCheckpoint(EngineContext& ctx, uint64_t nodeCounter);

// True when the search has used up its time budget (never without one).
bool budgetSpent(const EngineContext& ctx);

}  // namespace quendrel
