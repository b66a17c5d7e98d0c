#include "search/checkpoint.h"

#include "search/report.h"

namespace quendrel {

bool stopAtCheckpointSlow(EngineContext& ctx) {
    if (ctx.nodesOut != nullptr) ctx.nodesOut->store(ctx.searchNodes + ctx.quiesceNodes, std::memory_order_relaxed);
    if (ctx.stopSignal != nullptr && ctx.stopSignal->load(std::memory_order_relaxed)) ctx.searching = 0;
    if (ctx.pollInput != nullptr) ctx.pollInput(ctx);
    if (ctx.searching && budgetSpent(ctx.time)) ctx.searching = 0;
    if (ctx.searching) reportProgress(ctx);
    return !ctx.searching;
}

}  // namespace quendrel
