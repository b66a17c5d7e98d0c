#pragma once
// Checkpoints: once every CheckpointInterval nodes the front end may read
// its input (and stop the search), the time budget is tested and, on a long
// search, a progress line is written. The main search and the quiescence
// searches each count their own nodes, so a long run of quiescence nodes
// cannot carry the search past its budget. The node limit of "go nodes" is
// tested at every node, so that the same limit always ends the search at
// the same node.

#include "search/context.h"

namespace quendrel {

constexpr uint64_t CheckpointInterval = 2048;
constexpr uint64_t CheckpointMask = CheckpointInterval - 1;

// The slow part of a checkpoint: input, time and the progress line.
bool stopAtCheckpointSlow(EngineContext& ctx);

// Called with a node counter before it counts the current node. True when
// the search has to stop (ctx.searching is then 0).
inline bool stopAtCheckpoint(EngineContext& ctx, uint64_t nodeCounter) {
    if (ctx.searchNodes + ctx.quiesceNodes >= ctx.nodeBudget) {
        ctx.searching = 0;
        return true;
    }
    if ((nodeCounter & CheckpointMask) != CheckpointMask) return false;
    return stopAtCheckpointSlow(ctx);
}


}  // namespace quendrel
