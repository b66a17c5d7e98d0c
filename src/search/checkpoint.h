#pragma once
// Checkpoints: once every CheckpointInterval nodes the front end may read
// its input (and stop the search), the time budget is tested and, on a long
// search, a progress line is written. The main search and the quiescence
// searches each count their own nodes, so a long run of quiescence nodes
// cannot carry the search past its budget. The node budget is tested at
// every node, so that the same "go nodes" limit always ends the search at
// the same node, and so is the stop signal, so that a thread of a parallel
// search stops at its next node once another thread has ended the search.

#include "search/context.h"
#include "search/threads.h"

namespace quendrel {

constexpr uint64_t CheckpointInterval = DefaultCheckpointMask + 1;
// The main thread while it leads helpers: they may leave it little processor
// time, and "stop" and the clock are read only here.
constexpr uint64_t LeaderCheckpointInterval = 128;

// The slow part of a checkpoint: input, time and the progress line.
bool stopAtCheckpointSlow(Worker& ctx);

// Called with a node counter before it counts the current node. True when
// the search has to stop (ctx.searching is then 0).
inline bool stopAtCheckpoint(Worker& ctx, uint64_t nodeCounter) {
    if (ctx.stopSignal->load(std::memory_order_relaxed)) {
        ctx.searching = 0;
        return true;
    }
    if (ctx.searchNodes + ctx.quiesceNodes >= ctx.nodeBudget) {
        if (!ctx.sharesNodeLimit || !extendNodeBudget(ctx)) {
            ctx.searching = 0;
            return true;
        }
    }
    if ((nodeCounter & ctx.checkpointMask) != ctx.checkpointMask) return false;
    return stopAtCheckpointSlow(ctx);
}

}  // namespace quendrel
